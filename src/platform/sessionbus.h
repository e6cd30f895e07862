// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's session bus, for the platform layer's own use.

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace quorvane {

// The session bus address, or nullopt when there is none to reach: an unset address would make
// libdbus start a bus of its own (dbus-launch), and "disabled:" means none is wanted.
std::optional<QString> sessionBusAddress();

// A connection of its own to the bus at `address` under `name`; nullopt when it cannot be had.
// Connecting waits for the bus daemon's greeting (it answers at once); every call after that is
// asynchronous.
std::optional<QDBusConnection> connectToBus(const std::optional<QString>& address, const QString& name);

} // namespace quorvane
