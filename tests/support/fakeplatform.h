// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A platform whose every answer a test sets, and which records what the program asked of it:
// message boxes return at once, the exit is only noted, time moves when the test moves it.

#include "platform/platform.h"

#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <memory>

namespace quorvane::test {

// A screen saver the test turns on and off.
class FakeScreenSaver final : public ScreenSaverWatch {
public:
    bool isActive() const override { return active_; }
    void setActive(bool active) {
        if (active != active_) {
            active_ = active;
            emit activeChanged(active);
        }
    }

private:
    bool active_ = false;
};

// Records each change of the hold on the screen.
class FakeScreenAwake final : public ScreenAwake {
public:
    bool held = false;
    QList<bool> changes;

private:
    void setHeld(bool on) override {
        if (on != held)
            changes.append(on);
        held = on;
    }
};

// What the program last asked of one alarm sound.
struct FakeAlarmState {
    bool playing = false;
    int plays = 0;
    double decibels = 0.0;
    std::shared_ptr<const PcmSound> sound;
};

struct ShownMessage {
    QString text;
    QString title;
    MessageIcon icon;
    friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

struct ShownNotification {
    QString summary;
    QString body;
    friend bool operator==(const ShownNotification&, const ShownNotification&) = default;
};

class FakePlatform final : PowerSource,
                           AudioOutputs,
                           Beeper,
                           MessageBoxes,
                           ProgramExit,
                           SingleInstance,
                           MonotonicClock,
                           Notifications {
public:
    FakePlatform();
    // Fakes everywhere but the sound output, which is real.
    explicit FakePlatform(AudioOutputs& realAudio);

    Platform& platform() { return platform_; }

    // Answers.
    PowerState powerState = PowerState::Mains;
    int audioOutputs = 1;
    bool otherCopyRunning = false;

    FakeScreenSaver screenSaver;
    FakeScreenAwake awake;

    // Records.
    QList<ShownMessage> messages;
    QList<std::shared_ptr<FakeAlarmState>> alarmSounds; // in the order they were made
    int beeps = 0;
    int exits = 0;
    int powerReads = 0;
    // The notifications on the desktop now, by key.
    QMap<QString, ShownNotification> notifications;

    // Time.
    void advance(std::chrono::milliseconds by) { now_ += by; }

private:
    PowerState read() override;
    int count() override { return audioOutputs; }
    std::unique_ptr<AlarmSound> newAlarmSound() override;
    void beep() override { ++beeps; }
    void show(const QString& text, const QString& title, MessageIcon icon) override;
    void exitNow() override { ++exits; }
    bool claim() override { return !otherCopyRunning; }
    std::chrono::milliseconds now() const override { return now_; }
    void notify(const QString& key, const QString& summary, const QString& body) override {
        notifications.insert(key, {summary, body});
    }
    void withdraw(const QString& key) override { notifications.remove(key); }

    std::chrono::milliseconds now_{1'000'000};
    Platform platform_;
};

} // namespace quorvane::test
