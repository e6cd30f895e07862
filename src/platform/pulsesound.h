// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our sound output: a connection to the desktop's sound server (PulseAudio, or PipeWire's pulse
// server) through libpulse's threaded main loop. The connection is retried in the background
// while a sound waits for it, and one that the server never completes is given up; looping sounds
// are fed from memory with a large buffer, and the beep is a short sound on the same connection.
// The alarm is a stream of its own role, started unmuted at its own level, so that settings the
// desktop keeps for event sounds, or for an earlier alarm, do not silence it.

#include "platform/platform.h"

#include <memory>

namespace quorvane {

class PulseEngine;
class PulseVoice;

class PulseSound final : public AudioOutputs, public Beeper {
    Q_DISABLE_COPY_MOVE(PulseSound)

public:
    PulseSound();
    ~PulseSound() override;

    // The sinks the server reports, waiting up to two seconds for it; 0 when there is none. The
    // server's stand-in for a machine without output hardware is not counted.
    int count() override;
    std::unique_ptr<AlarmSound> newAlarmSound() override;
    // A soft tone; a beep while one sounds starts it again, so beeps never pile up.
    void beep() override;

private:
    std::shared_ptr<PulseEngine> engine_;
    std::shared_ptr<const PcmSound> tone_;
    std::unique_ptr<PulseVoice> beep_;
};

} // namespace quorvane
