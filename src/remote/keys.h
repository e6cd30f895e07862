// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two pairing keys: the control key allows every command, the view key only the state. Each
// is 128 random bits written as 32 lower-case hex digits. Keys are compared in constant time and
// never written to a log.

#include <QByteArray>
#include <QString>

namespace quorvane::remote {

enum class Role { None, View, Control };

struct Keys {
    QByteArray control;
    QByteArray view;

    // Two fresh keys from the system's random source.
    static Keys generate();
    // Whether both keys are well formed (32 lower-case hex digits, not equal).
    bool valid() const;
    // The role a given key grants; None for a wrong, empty or malformed one.
    Role roleOf(QByteArrayView given) const;
};

// Compares the whole length whatever the contents, so the time taken tells nothing about where
// a guess went wrong.
bool sameKey(QByteArrayView a, QByteArrayView b);

QString roleName(Role role);

} // namespace quorvane::remote
