// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Short sounds made in memory, so the program ships no sound files of its own.

#include <QByteArray>
#include <chrono>

namespace quorvane {

struct ToneShape {
    double frequencyHz;
    std::chrono::milliseconds length;
    double amplitude;                  // peak, 0..1 of full scale
    double overtone;                   // share of the octave above, 0..1
    std::chrono::milliseconds attack;  // raised-cosine fade in ...
    std::chrono::milliseconds release; // ... and out, so the tone starts and ends without a click
    std::chrono::milliseconds silenceAfter;
};

// Signed 16-bit little-endian mono samples at sampleRate.
QByteArray synthesizeTone(const ToneShape& shape, int sampleRate);

} // namespace quorvane
