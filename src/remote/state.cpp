// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/state.h"

#include "core/count.h"
#include "core/timercount.h"
#include "remote/command.h"

#include <chrono>

namespace quorvane::remote {

// Microseconds from the system clock are divided by 1000, so the result keeps a fraction of a
// millisecond. For example, 5,123,456 µs gives 5,123.456.
double wallMs() {
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

QJsonObject Snapshot::of(const QString& timer) const {
    // A timer that is not in the map gets a fresh {"timer": null} rather than an empty object.
    return timers.value(timer, {{QStringLiteral("timer"), QJsonValue::Null}});
}

// Ringing is checked before running, so a count that is both reports "ringing".
QString statusOf(const TimerCount& c) {
    if (c.isRinging())
        return QStringLiteral("ringing");
    if (c.isRunning())
        return QStringLiteral("running");
    // A stopped count counts as set, and so reports "paused" rather than "idle", when its value is
    // not zero. Counting up, it also counts as set when it watches a stop time that reads as a
    // time of day.
    const bool timeSet = c.countValue() != 0 ||
                         (c.mode() == CountMode::Up && c.watchesStopTime() && readTimeOfDay(c.stopTime()));
    return timeSet ? QStringLiteral("paused") : QStringLiteral("idle");
}

std::optional<int> remainingOf(const TimerCount& c) {
    if (c.mode() == CountMode::Down)
        return c.countValue();
    // Counting up, the count is taken within one day (modulo 86400) and subtracted from the stop
    // time, with zero as the least. For example, stop 3600 and count 88200 give 3600 − 1800 =
    // 1800.
    const auto stop = c.watchesStopTime() ? readTimeOfDay(c.stopTime()) : std::nullopt;
    if (!stop)
        return std::nullopt;
    return std::max(0, *stop - c.countValue() % 86400);
}

QJsonObject stateOf(const TimerRef& timer, std::optional<double> blinkSince, double now) {
    // A ref with no count gives the same {"timer": null} that Snapshot::of gives for a closed
    // timer, so changesBetween sees the timer field change.
    if (!timer)
        return {{QStringLiteral("timer"), QJsonValue::Null}};
    const TimerCount& c = *timer.count;
    const auto remaining = remainingOf(c);
    const bool up = c.mode() == CountMode::Up;
    // blinkSince is set only while the count blinks. nextTick is an absolute wall time (now plus
    // the wait to the next tick) and is set only while the count runs. An empty caption falls back
    // to one chosen by the direction.
    QJsonObject s{
        {QStringLiteral("timer"), timer.name},
        {QStringLiteral("digits"), static_cast<int>(c.digits())},
        {QStringLiteral("mode"), up ? QStringLiteral("up") : QStringLiteral("down")},
        {QStringLiteral("time"), c.timeText()},
        {QStringLiteral("value"), c.countValue()},
        {QStringLiteral("remaining"), remaining ? QJsonValue(*remaining) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("status"), statusOf(c)},
        {QStringLiteral("running"), c.isRunning()},
        {QStringLiteral("ringing"), c.isRinging()},
        {QStringLiteral("blinking"), c.isBlinking()},
        {QStringLiteral("blinkSince"),
         c.isBlinking() && blinkSince ? QJsonValue(*blinkSince) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("blinkPeriod"), kBlinkPeriodMs},
        {QStringLiteral("nextTick"),
         c.isRunning() ? QJsonValue(now + double(c.nextTickIn().count())) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("brightness"), levelName(c.brightness()).toString()},
        {QStringLiteral("caption"), c.directionCaption().isEmpty() ? (up ? QStringLiteral("Time Counted")
                                                                         : QStringLiteral("Time Remaining"))
                                                                   : c.directionCaption()},
        {QStringLiteral("captionShown"), c.directionCaptionShown().value_or(true)},
        {QStringLiteral("stopTime"), up && c.watchesStopTime() ? c.stopTime() : QString()},
        {QStringLiteral("preFlash"), c.preFlashTime()},
        {QStringLiteral("overtime"), c.overtime()},
        {QStringLiteral("message"), c.message()},
        {QStringLiteral("messageFlash"), c.messageFlashes()},
        {QStringLiteral("blackout"), c.isBlackout()},
    };
    return s;
}

QJsonObject changesBetween(const QJsonObject& before, const QJsonObject& now) {
    // When the timer field differs, to or from null included, the whole new state goes out instead
    // of a diff.
    if (before.value(QLatin1String("timer")) != now.value(QLatin1String("timer")))
        return now;
    QJsonObject changes;
    // Keys present only in before are not reported. Two states that stateOf made for timers carry
    // the same keys, so between them only values differ.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (before.value(it.key()) != it.value())
            changes.insert(it.key(), it.value());
    return changes;
}

} // namespace quorvane::remote
