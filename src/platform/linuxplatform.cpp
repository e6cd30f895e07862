// Placeholder until the Linux implementations land.
#include "platform/platform.h"

#include <QCoreApplication>

namespace quorvane {

namespace {
struct Stub final : PowerSource,
                    AudioOutputs,
                    ScreenSaver,
                    Beeper,
                    MessageBoxes,
                    ProgramExit,
                    SingleInstance,
                    MonotonicClock {
    PowerState read() override { return PowerState::Unknown; }
    int count() override { return 0; }
    bool isRunning() override { return false; }
    void beep() override {}
    void show(const QString&, const QString&, MessageIcon) override {}
    void exitNow() override { QCoreApplication::exit(0); }
    bool claim() override { return true; }
    std::chrono::milliseconds now() const override { return {}; }
};
} // namespace

Platform& linuxPlatform() {
    static Stub stub;
    static Platform platform{stub, stub, stub, stub, stub, stub, stub, stub};
    return platform;
}

} // namespace quorvane
