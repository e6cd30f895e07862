// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer's state as the remote control sends it (docs/remote-protocol.md), and what changed
// between two states.

#include "remote/timerlookup.h"

#include <QJsonObject>
#include <optional>

namespace quorvane::remote {

inline constexpr int kBlinkPeriodMs = 200;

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
