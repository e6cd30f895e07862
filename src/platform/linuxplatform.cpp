// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/powersupply.h"
#include "platform/notifications.h"
#include "platform/platform.h"
#include "platform/pulsesound.h"
#include "platform/screensaver.h"
#include "platform/sessionbus.h"
#include "platform/singleinstance.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quorvane {

namespace {

class SysfsPowerSource final : public PowerSource {
public:
    PowerState read() override { return readPowerSupplies(QString::fromLatin1(kSysPowerSupplyFolder)); }
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(const QString& text, const QString& title, MessageIcon icon) override {
        // MessageIcon::Error gets the critical icon; every other value gets the information icon.
        QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information, title,
                        text, QMessageBox::Ok);
        box.setObjectName(QStringLiteral("MessageBox"));
        // The X window role is set to the same name as the object.
        box.setWindowRole(box.objectName());
        box.exec();
    }
};

class ImmediateExit final : public ProgramExit {
public:
    // Straight out, even from a message box's own event loop: no close handler and no destructor
    // may run, only what was written so far reaches its reader.
    [[noreturn]] void exitNow() override {
        // std::_Exit skips the flushing a normal exit does, so every C output stream is flushed by
        // hand first.
        std::fflush(nullptr);
        std::_Exit(0);
    }
};

class BootClock final : public MonotonicClock {
public:
    std::chrono::milliseconds now() const override {
        timespec ts{};
        // CLOCK_BOOTTIME keeps counting while the machine is suspended, which CLOCK_MONOTONIC does
        // not, as the interface requires.
        clock_gettime(CLOCK_BOOTTIME, &ts);
        // Nanoseconds are truncated to whole milliseconds: tv_sec 12 and tv_nsec 345678901 give
        // 12000 + 345 = 12345 ms.
        return std::chrono::seconds(ts.tv_sec) +
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ts.tv_nsec));
    }
};

} // namespace

// Function-local statics are built once, on the first call, and destroyed in reverse order at
// exit.
Platform& linuxPlatform() {
    static SysfsPowerSource power;
    static PulseSound sound;
    static SystemScreenSaverWatch screenSaver(sessionBusAddress());
    static SystemScreenAwake awake(sessionBusAddress());
    static QtMessageBoxes messages;
    static ImmediateExit exit;
    static FlockInstance instance(FlockInstance::defaultPath());
    static BootClock clock;
    static DesktopNotifications notifications(sessionBusAddress());
    // The single PulseSound fills both the audio slot and the beeper slot.
    static Platform platform{power,    sound, screenSaver, awake, sound,
                             messages, exit,  instance,    clock, notifications};
    return platform;
}

} // namespace quorvane
