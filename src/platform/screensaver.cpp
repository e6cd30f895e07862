#include "platform/screensaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>

namespace quorvane {

namespace {
// A hung service must not freeze the one-second watch for long.
constexpr int kCallTimeoutMs = 250;
} // namespace

SystemScreenSaver::SystemScreenSaver(std::optional<QString> busAddress)
    : busAddress_(std::move(busAddress)),
      connectionName_(QStringLiteral("quorvane-screensaver-%1").arg(reinterpret_cast<quintptr>(this))) {}

SystemScreenSaver::~SystemScreenSaver() {
    if (connected_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

std::optional<QString> SystemScreenSaver::sessionBusAddress() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        if (address.startsWith(QLatin1String("disabled:")))
            return std::nullopt;
        return address;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo::exists(socket))
        return QStringLiteral("unix:path=") + socket;
    return std::nullopt;
}

std::optional<bool> SystemScreenSaver::askDBus() {
    if (!busAddress_)
        return std::nullopt;
    if (!connected_) {
        connected_ = true;
        if (!QDBusConnection::connectToBus(*busAddress_, connectionName_).isConnected()) {
            busAddress_.reset(); // no bus now, none later
            return std::nullopt;
        }
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetActive"));
    const QDBusMessage reply = QDBusConnection(connectionName_).call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().toBool();
}

bool SystemScreenSaver::isRunning() {
    // A desktop's locker may run without the X server's own saver, and the reverse.
    return askDBus().value_or(false) || x11ScreenSaverOn();
}

} // namespace quorvane
