// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One OSC message's address and arguments (oscpacket.h) read into a request: /quorvane/<command>
// [argument] with an int, a float or a string (or /quorvane/<panel's name>/<command> for a named
// timer), or /quorvane/subscribe and /quorvane/unsubscribe. The address is a plain one here:
// patterns are matched against the plain ones first (oscpattern.h). OSC carries no key.

#include "remote/command.h"

#include <QByteArrayView>
#include <QList>

namespace quorvane::remote {

struct OscRequest {
    enum class Kind { Command, Subscribe, Unsubscribe };
    Kind kind = Kind::Command;
    Command command;
    // (Un)subscribe: the port to send to on the sender's host; 0: the sender's own port, also
    // for a button's value (1, 1.0, T) or anything else that is no port of 1024 to 65535.
    quint16 replyPort = 0;
};

using OscReading = std::variant<OscRequest, Refusal>;

inline constexpr QByteArrayView kOscPrefix = "/quorvane/";

OscReading readOscMessage(QByteArrayView path, const QList<Value>& arguments);

} // namespace quorvane::remote
