// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// OSC 1.0 packets as they come off the wire: a message, or a bundle of messages and bundles, each
// bundle with the time at which its messages are due. Read without trusting a byte of it: every
// length is checked against what is left, nesting and counts are bounded, and a message without
// a type-tag string (older senders) is read as one without arguments. Also the few messages the
// program sends.

#include "remote/command.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace quorvane::remote {

// OSC's "immediately" time tag.
inline constexpr quint64 kOscNow = 1;

struct OscMessage {
    QByteArray address;
    // i, h, f, d, s, S, c, T (1) and F (0) as values; blobs, nil, impulses, time tags, MIDI and
    // colours as monostate, which a command refuses where it needs a value.
    QList<Value> arguments;
};

struct OscTimed {
    quint64 timeTag = kOscNow; // of the innermost bundle around the message
    OscMessage message;
};

inline constexpr int kMaxOscMessages = 64; // in one packet
inline constexpr int kMaxOscDepth = 8;     // bundles within bundles
inline constexpr int kMaxOscArguments = 64;

// The messages of a packet in order; empty with a reason where the packet is malformed (then
// nothing of it runs).
QList<OscTimed> readOscPacket(QByteArrayView packet, QString* why = nullptr);

// A time tag as the wall clock's milliseconds since the Unix epoch.
double oscTimeToEpochMs(quint64 timeTag);
quint64 epochMsToOscTime(double ms);

// One message with int and string arguments.
QByteArray writeOscMessage(QByteArrayView address, const QList<Value>& arguments = {});

} // namespace quorvane::remote
