// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our layer over the operating system. Windows never talk to Linux, X11, D-Bus or the sound
// server directly: they ask these small interfaces, which `linuxPlatform()` implements for real
// and tests replace with fakes (tests/support/fakeplatform.h).

#include "core/powersupply.h"
#include "core/wavreader.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace quorvane {

class PowerSource {
public:
    virtual ~PowerSource() = default;
    virtual PowerState read() = 0;
};

// One looping sound on the default output. Calls return at once; the sound server may come
// and go underneath, and a sound that should be playing resumes when it returns.
class AlarmSound {
public:
    virtual ~AlarmSound() = default;
    // Plays from the start, over and over, until stop(); a sound already playing starts over.
    virtual void play(std::shared_ptr<const PcmSound> sound) = 0;
    // Silence at once: what the output has buffered is dropped, not played out.
    virtual void stop() = 0;
    // Gain in decibels, 0 for the samples as they are; holds for this and later plays.
    virtual void setVolume(double decibels) = 0;
};

class AudioOutputs {
public:
    virtual ~AudioOutputs() = default;
    // Number of sound output devices, not counting a stand-in that plays into nothing; 0 when
    // there is no sound server. May wait a moment for the server's answer: meant for start-up.
    virtual int count() = 0;
    virtual std::unique_ptr<AlarmSound> newAlarmSound() = 0;
};

// Whether a screen saver runs, told as it changes: nothing asks on a timer.
class ScreenSaverWatch : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenSaverWatch)

public:
    ScreenSaverWatch() = default;
    virtual bool isActive() const = 0;

signals:
    void activeChanged(bool active);
};

// Keeps the screen from blanking or locking while held. Returns at once: whatever has to be asked
// of the desktop is asked in the background, and may fail, so the screen may still blank.
class ScreenAwake {
public:
    virtual ~ScreenAwake() = default;
    virtual void setHeld(bool held) = 0;
};

class Beeper {
public:
    virtual ~Beeper() = default;
    // A short audible tone through the sound output; returns at once.
    virtual void beep() = 0;
};

enum class MessageIcon { Error, Information };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Modal, one OK button; returns when the user has closed it.
    virtual void show(const QString& text, const QString& title, MessageIcon icon) = 0;
};

class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    // Ends the program at once; no window's close handler runs.
    virtual void exitNow() = 0;
};

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // True when this is the only running copy for this user (the claim is held until exit).
    virtual bool claim() = 0;
};

// Time since boot, counting through suspend and deaf to wall-clock changes.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::milliseconds now() const = 0;
};

// Desktop notifications (org.freedesktop.Notifications). Each has a key of the caller's choosing;
// every call returns at once, and without a notification service nothing is shown.
class Notifications {
public:
    virtual ~Notifications() = default;
    // Shows a notification under key, or replaces the one shown under it.
    virtual void notify(const QString& key, const QString& summary, const QString& body) = 0;
    // Withdraws the notification shown under key, if any.
    virtual void withdraw(const QString& key) = 0;
};

struct Platform {
    PowerSource& power;
    AudioOutputs& audio;
    ScreenSaverWatch& screenSaver;
    ScreenAwake& awake;
    Beeper& beeper;
    MessageBoxes& messages;
    ProgramExit& exit;
    SingleInstance& instance;
    MonotonicClock& clock;
    Notifications& notifications;
};

// The real implementations, created on first call, living until the program ends.
Platform& linuxPlatform();

} // namespace quorvane
