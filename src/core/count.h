// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pieces of a count, free of widgets and state: the value built from the entry fields, its
// time text, the end test and limits of each digit count, the stop-time and pre-flash
// comparisons, and the schedule of the one-second tick. TimerCount (timercount.h) and the panel's
// clamps use these; tests drive them with tables.

#include "core/countmode.h"
#include "core/variant.h"

#include <QString>
#include <QStringView>
#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvane {

// The numbers last read from the hours, minutes and seconds fields.
struct EntryNumbers {
    std::int16_t hours = 0;
    std::int16_t minutes = 0;
    std::int16_t seconds = 0;
};

// Whole seconds; parts carry into larger units (75 s is 00:01:15) and a negative total is zero.
int countValueOf(EntryNumbers entry);

// hh:nn:ss of the value's time of day: a full day shows 00:00:00.
QString timeTextOf(int countValue);

// One step of the count tick in the given direction.
int stepCount(int countValue, CountMode mode);

// The end test, made on the value before it is stepped: two- and four-digit panels show only
// minutes and seconds, so they end on every whole hour; six-digit panels on every whole day.
bool countEnded(DigitCount digits, int countValue);

enum class EntryField { Hours, Minutes, Seconds };

// What each digit count allows: the entry watch (count-down) and the stop-time watch (count-up).
struct DigitLimits {
    EntryField limitedField; // the entry watch trips when this number reaches `entryLimit`
    int entryLimit;
    QStringView clampHours; // texts written into Text1..Text3; empty: left alone
    QStringView clampMinutes;
    QStringView clampSeconds;
    QStringView entryMessage;
    QStringView stopLimit; // the stop-time watch trips at texts >= this
    QStringView stopClamp;
    QStringView stopMessage;
    int colonDotsHiddenInUp; // Shape1 .. ShapeN hidden while counting up
};

const DigitLimits& limitsFor(DigitCount digits);

// Texts compared by character code, a text that runs out first being the smaller.
bool stopTimeAtLimit(QStringView stopTime, QStringView limit);

// Seconds of the day for "h:m:s" with one or two digits a field; nullopt for anything else
// (a partly typed entry, "", "24:00:00", "00:00:60").
std::optional<int> readTimeOfDay(QStringView text);

// The pre-flash watch's test: both texts the same time of day.
bool preFlashMatches(QStringView timeText, QStringView preFlashText);

// The count tick falls on a clock: the n-th tick of a series is due n seconds after its start,
// so a late tick does not make later ones late.
struct TickPlan {
    int due;                        // ticks to step now (several after a suspend or a stall)
    std::chrono::milliseconds wait; // until the next tick, rounded up, at least 1 ms
};
TickPlan planTicks(std::chrono::milliseconds seriesStart, std::chrono::milliseconds now,
                   std::int64_t ticksDone);

} // namespace quorvane
