// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One variant's count, free of widgets: what the panel edits and both windows show. The panel
// feeds it the entry numbers, the stop time, the pre-flash time and the options, and calls
// start(), pause(), stop() ...; the display window follows its signals. It owns the one-second
// tick and decides, on every change of the count itself, whether the count ended, reached its
// stop time or reached the pre-flash time: nothing here polls.

#include "core/colours.h"
#include "core/count.h"
#include "core/countmode.h"
#include "core/variant.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace quorvane {

// How a count came to an end: the end test, or a count-up arriving at its stop time.
enum class CountEnd { EndOfCount, StopTime };

// What another controller (the remote control) may ask of the panel's buttons.
enum class CountRequest { Start, Pause, Stop, Reset };

class TimerCount final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerCount)

public:
    // Time since boot; tests pass a clock they move by hand.
    using Clock = std::function<std::chrono::milliseconds()>;

    TimerCount(DigitCount digits, CountMode mode, Clock clock, QObject* parent = nullptr);

    DigitCount digits() const { return digits_; }
    CountMode mode() const { return mode_; }
    EntryNumbers entry() const { return entry_; }
    int countValue() const { return countValue_; }
    const QString& timeText() const { return timeText_; }
    bool isRunning() const { return running_; }
    bool isRinging() const { return ringing_; }
    bool isBlinking() const { return blinking_; }
    bool watchesStopTime() const { return watchingStopTime_; }
    const QString& stopTime() const { return stopTime_; }
    bool isPreFlashArmed() const { return preFlashArmed_; }
    const QString& preFlashTime() const { return preFlashTime_; }
    bool noFlash() const { return noFlash_; }
    // "Time Counted" or "Time Remaining" as of the last tick; empty before the first.
    const QString& directionCaption() const { return directionCaption_; }
    // Whether the display shows that caption; unset until a panel says.
    std::optional<bool> directionCaptionShown() const { return directionCaptionShown_; }
    // The level last asked for, by the display's buttons or anyone else; Bright at first. The
    // display owns the colours, so a blink may cover it for a while.
    BrightnessLevel brightness() const { return brightness_; }
    // Until the next tick is due; meaningful while running.
    std::chrono::milliseconds nextTickIn() const;

    // Whole seconds since a count-down ended at zero; 0 before that and again after a Start, a
    // Reset or a new time. It runs on after the alarm is stopped.
    int overtime() const { return overtime_; }
    // What a stage crew puts beside the count from the remote: a line for the speaker (plain
    // text; empty: none), how often it was asked to blink, and the blackout of the pages.
    const QString& message() const { return message_; }
    int messageFlashes() const { return messageFlashes_; }
    bool isBlackout() const { return blackout_; }
    void setMessage(const QString& text, bool flash);
    void setBlackout(bool on);
    // Whether the display window shows the overtime and the message too; the user's choice in
    // the Remote window, off until then.
    bool displaysOvertime() const { return displaysOvertime_; }
    bool displaysMessage() const { return displaysMessage_; }
    void setDisplayExtras(bool overtime, bool message);

    // Editing. Every change of what is shown is tested at once against the stop time and the
    // pre-flash time.
    void setMode(CountMode mode);
    void setEntry(EntryNumbers entry);
    void setStopTime(const QString& text); // also starts watching for it
    void setPreFlashTime(const QString& text);
    void setNoFlash(bool selected);
    void setDirectionCaptionShown(bool shown);
    // Every request is passed on, the same level again included: a click on a level button
    // repaints even where the colours already match.
    void requestBrightness(BrightnessLevel level);
    // Asks from another controller than the panel: the panel carries each out as its own buttons
    // and fields would, so that a Start from elsewhere is a click on Start and the panel's fields
    // and buttons follow. Nothing happens without a panel.
    // Whether the panel carried it out: false where it declined, as for a button that cannot be
    // clicked now.
    bool request(CountRequest what) {
        declined_ = false;
        emit requested(what);
        return !declined_;
    }
    // Called by the panel, while it handles requested(), for a request it does not carry out.
    void declineRequest() { declined_ = true; }
    // The count-down's time as if typed into the entry fields; the count-up's stop time as if
    // typed into its field.
    void requestEntry(EntryNumbers entry) { emit entryRequested(entry); }
    void requestStopTime(const QString& text) { emit stopTimeRequested(text); }

    // A new series of ticks, due at Start + n s; a running series keeps its pending tick. The
    // pre-flash watch is armed when there is a pre-flash time.
    void start();
    void pause();
    // The stop core: silent, paused, not blinking, pre-flash watch off.
    void stop();
    // The silence key: silent, paused, not blinking, no longer watching the stop time.
    void silence();
    // Reset: paused, entries zero.
    void reset();
    // The digits lit again; a pre-flash time still shown starts the blinking afresh.
    void endBlinking();

    // The tick, public so that tests run it after moving their clock.
    void onCountTick();

signals:
    void timeTextChanged(const QString& text);
    void runningChanged(bool running);
    void alarmChanged(bool ringing);
    void blinkingChanged(bool blinking);
    void ended(quorvane::CountEnd how);
    void modeChanged(quorvane::CountMode mode);
    void directionCaptionChanged(const QString& caption);
    void directionCaptionShownChanged(bool shown);
    void brightnessRequested(quorvane::BrightnessLevel level);
    void requested(quorvane::CountRequest what);
    void entryRequested(quorvane::EntryNumbers entry);
    void stopTimeRequested(const QString& text);
    // The stop time or the pre-flash time changed.
    void watchTimesChanged();
    void overtimeChanged(int seconds);
    void messageChanged();
    void blackoutChanged(bool on);
    void displayExtrasChanged();

private:
    void setCountValue(int value);
    void setRunning(bool running);
    void setRinging(bool ringing);
    void setBlinking(bool blinking);
    void endCount();
    void checkStopTime();
    void checkPreFlash();
    void onOvertimeTick();
    void endOvertime();

    DigitCount digits_;
    CountMode mode_;
    Clock clock_;
    QTimer tick_;

    EntryNumbers entry_;
    int countValue_ = 0;
    QString timeText_;
    bool running_ = false;
    bool ringing_ = false;
    bool blinking_ = false;
    // The n-th tick after a Start is due n seconds after it.
    std::chrono::milliseconds seriesStart_{};
    std::int64_t ticksDone_ = 0;

    QString stopTime_;
    bool watchingStopTime_ = false;
    bool atStopTime_ = false; // the alarm sounds on arrival, not again while it stays there
    QString preFlashTime_;
    bool preFlashArmed_ = false;
    bool noFlash_ = false;
    QString directionCaption_;
    std::optional<bool> directionCaptionShown_;
    BrightnessLevel brightness_ = BrightnessLevel::Bright;
    bool declined_ = false;

    QTimer overtimeTick_; // runs only while in overtime
    std::chrono::milliseconds overtimeSince_{};
    bool inOvertime_ = false;
    int overtime_ = 0;
    QString message_;
    int messageFlashes_ = 0;
    bool blackout_ = false;
    bool displaysOvertime_ = false;
    bool displaysMessage_ = false;
};

} // namespace quorvane
