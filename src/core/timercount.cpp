// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timercount.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace quorvane {

// timeText_ starts as the text of 0, so a first setCountValue(0) emits nothing.
TimerCount::TimerCount(DigitCount digits, CountMode mode, Clock clock, QObject* parent)
    : QObject(parent), digits_(digits), mode_(mode), clock_(std::move(clock)), timeText_(timeTextOf(0)) {
    // Both timers are single-shot and restarted each time with a freshly computed wait, so
    // lateness does not pile up over a long count.
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &TimerCount::onCountTick);
    overtimeTick_.setSingleShot(true);
    overtimeTick_.setTimerType(Qt::PreciseTimer);
    connect(&overtimeTick_, &QTimer::timeout, this, &TimerCount::onOvertimeTick);
}

std::chrono::milliseconds TimerCount::nextTickIn() const {
    return tick_.isActive() ? tick_.remainingTimeAsDuration() : 0ms;
}

void TimerCount::setMode(CountMode mode) {
    if (mode_ == mode)
        return;
    mode_ = mode;
    emit modeChanged(mode);
}

// A zero entry leaves a running overtime alone; only a non-zero count value ends it.
void TimerCount::setEntry(EntryNumbers entry) {
    entry_ = entry;
    if (countValueOf(entry) != 0)
        endOvertime();
    setCountValue(countValueOf(entry));
}

// countValue_ is stored even when its text is unchanged, but the signal and the stop and pre-flash
// checks run only when the shown text changes.
void TimerCount::setCountValue(int value) {
    countValue_ = value;
    const QString text = timeTextOf(value);
    if (text == timeText_)
        return;
    timeText_ = text;
    emit timeTextChanged(timeText_);
    checkStopTime();
    checkPreFlash();
}

void TimerCount::setStopTime(const QString& text) {
    // The first call counts as a change even with the same text, since it also switches the watch
    // on again after silence() switched it off.
    const bool changed = !watchingStopTime_ || text != stopTime_;
    stopTime_ = text;
    watchingStopTime_ = true;
    if (changed) {
        checkStopTime();
        emit watchTimesChanged();
    }
}

void TimerCount::setPreFlashTime(const QString& text) {
    if (text == preFlashTime_)
        return;
    preFlashTime_ = text;
    checkPreFlash();
    emit watchTimesChanged();
}

void TimerCount::setNoFlash(bool selected) {
    if (noFlash_ == selected)
        return;
    noFlash_ = selected;
    checkPreFlash();
}

void TimerCount::setDirectionCaptionShown(bool shown) {
    if (directionCaptionShown_ == shown)
        return;
    directionCaptionShown_ = shown;
    emit directionCaptionShownChanged(shown);
}

void TimerCount::requestBrightness(BrightnessLevel level) {
    brightness_ = level;
    emit brightnessRequested(level);
}

void TimerCount::start() {
    endOvertime();
    // The watch is armed once per Start. If it is already armed, the check is left to the next
    // change of the time text.
    if (!preFlashTime_.isEmpty() && !preFlashArmed_) {
        preFlashArmed_ = true;
        checkPreFlash();
    }
    // A Start while running keeps seriesStart_ and the pending tick, so the seconds stay on their
    // grid. Overtime has still been ended above.
    if (running_)
        return;
    seriesStart_ = clock_();
    ticksDone_ = 0;
    tick_.start(1s);
    setRunning(true);
}

void TimerCount::pause() {
    tick_.stop();
    setRunning(false);
}

void TimerCount::stop() {
    setRinging(false);
    pause();
    // The watch goes before the blinking, or the frozen time would start it again.
    preFlashArmed_ = false;
    endBlinking();
}

void TimerCount::silence() {
    setRinging(false);
    pause();
    // Unlike stop(), the pre-flash watch stays armed, so endBlinking below starts the blinking
    // again when the pre-flash time is still shown.
    watchingStopTime_ = false;
    endBlinking();
}

// Overtime is ended directly because setEntry ends it only for an entry with a non-zero count
// value.
void TimerCount::reset() {
    endOvertime();
    pause();
    setEntry({});
}

void TimerCount::endBlinking() {
    setBlinking(false);
    checkPreFlash();
}

void TimerCount::onCountTick() {
    if (!running_)
        return;
    const QString caption =
        mode_ == CountMode::Up ? QStringLiteral("Time Counted") : QStringLiteral("Time Remaining");
    if (caption != directionCaption_) {
        directionCaption_ = caption;
        emit directionCaptionChanged(caption);
    }
    // Every second due is stepped with its own end test, so a count that ended while the
    // machine slept sounds at its end value instead of running past it.
    const TickPlan plan = planTicks(seriesStart_, clock_(), ticksDone_);
    // running_ is re-tested on each step because a step can reach the stop time, which pauses. The
    // seconds still due are then dropped.
    for (int i = 0; i < plan.due && running_; ++i) {
        // The end test comes before each step. A count already at its end with several seconds due
        // therefore ends at once instead of stepping past its end value.
        if (countEnded(digits_, countValue_)) {
            endCount();
            return;
        }
        ++ticksDone_;
        setCountValue(stepCount(countValue_, mode_));
    }
    if (running_)
        tick_.start(plan.wait);
}

void TimerCount::endCount() {
    setRinging(true);
    // With No-Flash selected a blinking left from before a Reset ends too.
    setBlinking(!noFlash_);
    pause();
    // Only a count-down runs into overtime. Its first overtime tick comes a second after the end.
    if (mode_ == CountMode::Down) {
        inOvertime_ = true;
        overtimeSince_ = clock_();
        overtimeTick_.start(1s);
    }
    emit ended(CountEnd::EndOfCount);
}

void TimerCount::onOvertimeTick() {
    if (!inOvertime_)
        return;
    // Overtime is taken from the clock rather than by counting ticks, so a late timer still shows
    // the real elapsed seconds.
    const auto past = clock_() - overtimeSince_;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(past).count();
    // A day past zero is no longer a speaker running over.
    overtime_ = int(std::min<std::int64_t>(seconds, 86399));
    emit overtimeChanged(overtime_);
    // At the cap the timer is not restarted, and the value stays until endOvertime.
    if (overtime_ == 86399)
        return;
    // Example: 5.3 s past the end, seconds is 5, so next = 6 s − 5.3 s = 700 ms, waking just after
    // the sixth second. The 1 ms floor keeps the wait positive.
    const auto next = overtimeSince_ + std::chrono::seconds(seconds + 1) - clock_();
    overtimeTick_.start(std::max(next, 1ms));
}

void TimerCount::endOvertime() {
    // The signal fires only when a non-zero overtime was shown, so ending one that never reached a
    // second stays quiet.
    const bool had = overtime_ != 0;
    inOvertime_ = false;
    overtime_ = 0;
    overtimeTick_.stop();
    if (had)
        emit overtimeChanged(0);
}

void TimerCount::setMessage(const QString& text, bool flash) {
    // A flash repeats even with the same text. An empty text is set but never counted as a flash.
    if (text == message_ && !flash)
        return;
    message_ = text;
    if (flash && !text.isEmpty())
        ++messageFlashes_;
    emit messageChanged();
}

void TimerCount::setBlackout(bool on) {
    if (blackout_ == on)
        return;
    blackout_ = on;
    emit blackoutChanged(on);
}

void TimerCount::setDisplayExtras(bool overtime, bool message) {
    if (displaysOvertime_ == overtime && displaysMessage_ == message)
        return;
    displaysOvertime_ = overtime;
    displaysMessage_ = message;
    emit displayExtrasChanged();
}

void TimerCount::checkStopTime() {
    // atStopTime_ is updated on every call, so leaving the stop time and coming back rings again,
    // while staying there does not.
    const bool shown = watchingStopTime_ && timeText_ == stopTime_;
    const bool arriving = shown && !atStopTime_;
    atStopTime_ = shown;
    if (!arriving)
        return;
    setRinging(true);
    pause();
    emit ended(CountEnd::StopTime);
}

void TimerCount::checkPreFlash() {
    // This only switches the blinking on. Switching it off is left to endBlinking and endCount.
    if (preFlashArmed_ && !noFlash_ && preFlashMatches(timeText_, preFlashTime_))
        setBlinking(true);
}

void TimerCount::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged(running);
}

void TimerCount::setRinging(bool ringing) {
    if (ringing_ == ringing)
        return;
    ringing_ = ringing;
    emit alarmChanged(ringing);
}

void TimerCount::setBlinking(bool blinking) {
    if (blinking_ == blinking)
        return;
    blinking_ = blinking;
    emit blinkingChanged(blinking);
}

} // namespace quorvane
