// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer's state as the remote control sends it (docs/remote-protocol.md), and what changed
// between two states.

#include "remote/timerlookup.h"

#include <QJsonObject>
#include <QMap>
#include <optional>

namespace quorvane::remote {

inline constexpr int kBlinkPeriodMs = 200;

// The states as the program published them, handed to the network threads. Never changed once
// made.
struct Snapshot {
    QJsonObject state;   // the current timer's, every field
    QJsonObject changes; // what changed of it since the last one; empty for none
    // Every open timer's state by name, and what changed of each ({"timer": null} for one that
    // closed).
    QMap<QString, QJsonObject> timers;
    QMap<QString, QJsonObject> timerChanges;
    // A timer's state, {"timer": null} when it is not open.
    QJsonObject of(const QString& timer) const;
};

// The wall clock in milliseconds since the epoch, with a fraction.
double wallMs();

// {"timer": null} without a timer.
QJsonObject stateOf(const TimerRef& timer, std::optional<double> blinkSince, double now);

// The fields of `now` that differ from `before`; all of `now` when the timer changed.
QJsonObject changesBetween(const QJsonObject& before, const QJsonObject& now);

// "running", "paused", "ringing" or "idle".
QString statusOf(const TimerCount& count);

// Seconds left: counting down the count, counting up to the stop time; nullopt counting up
// without one.
std::optional<int> remainingOf(const TimerCount& count);

} // namespace quorvane::remote
