// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionbus.h"

#include <QFileInfo>

namespace quorvane {

std::optional<QString> sessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // A set address is used as given, unless it starts with "disabled:".
    if (!address.isEmpty()) {
        if (address.startsWith(QLatin1String("disabled:")))
            return std::nullopt;
        return address;
    }
    // Otherwise the usual per-user socket, e.g. /run/user/1000 gives unix:path=/run/user/1000/bus,
    // but only if that socket exists.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo::exists(socket))
        return QStringLiteral("unix:path=") + socket;
    return std::nullopt;
}

std::optional<QDBusConnection> connectToBus(const std::optional<QString>& address, const QString& name) {
    if (!address)
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::connectToBus(*address, name);
    if (!bus.isConnected()) {
        // A failed connection stays registered under `name`; dropping it lets a later call with
        // the same name try afresh.
        QDBusConnection::disconnectFromBus(name);
        return std::nullopt;
    }
    return bus;
}

} // namespace quorvane
