// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeplatform.h"

namespace quorvane::test {

// Delegates with the fake itself as the audio outputs, so count() answers from the audioOutputs
// field a test sets.
FakePlatform::FakePlatform() : FakePlatform(static_cast<AudioOutputs&>(*this)) {}

// Every service but audio, the screen saver and the screen hold is this object's own base;
// screenSaver and awake are declared before platform_, so they already exist when it takes
// references to them.
FakePlatform::FakePlatform(AudioOutputs& audio)
    : platform_{*this, audio, screenSaver, awake, *this, *this, *this, *this, *this, *this} {}

namespace {
// Writes each call into a FakeAlarmState that the FakePlatform also holds, so a test can read it
// while the program owns the sound.
class FakeAlarm final : public AlarmSound {
public:
    explicit FakeAlarm(std::shared_ptr<FakeAlarmState> state) : state_(std::move(state)) {}
    void play(std::shared_ptr<const PcmSound> sound) override {
        state_->playing = true;
        ++state_->plays;
        state_->sound = std::move(sound);
    }
    void stop() override { state_->playing = false; }
    void setVolume(double decibels) override { state_->decibels = decibels; }

private:
    std::shared_ptr<FakeAlarmState> state_;
};
} // namespace

// One fresh state per sound, appended, so alarmSounds keeps creation order and outlives the
// returned sound.
std::unique_ptr<AlarmSound> FakePlatform::newAlarmSound() {
    alarmSounds.append(std::make_shared<FakeAlarmState>());
    return std::make_unique<FakeAlarm>(alarmSounds.back());
}

PowerState FakePlatform::read() {
    ++powerReads;
    return powerState;
}

void FakePlatform::show(const QString& text, const QString& title, MessageIcon icon) {
    messages.append({text, title, icon});
}

} // namespace quorvane::test
