// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One OSC message, as liblo delivers it: /quorvane/<command> [argument] with an int, a float or
// a string (or /quorvane/<panel's name>/<command> for a named timer), or /quorvane/subscribe and
// /quorvane/unsubscribe. OSC carries no key.

#include "remote/command.h"

#include <QByteArrayView>
#include <QList>

typedef void* lo_message;

namespace quorvane::remote {

struct OscRequest {
    enum class Kind { Command, Subscribe, Unsubscribe };
    Kind kind = Kind::Command;
    Command command;
    // (Un)subscribe: the port to send to on the sender's host; 0: the sender's own port.
    quint16 replyPort = 0;
};

using OscReading = std::variant<OscRequest, Refusal>;

// The arguments of a message read into values: i, h, f, d, s, S, T and F; anything else (blobs,
// MIDI, nil …) as monostate, which a command refuses where it needs a value.
QList<Value> oscArguments(lo_message message);

OscReading readOscMessage(QByteArrayView path, const QList<Value>& arguments);

} // namespace quorvane::remote
