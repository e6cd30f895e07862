// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our own reader of RIFF/WAVE sound files. It trusts nothing in the file: every size is checked
// against the bytes present, and what it cannot read is refused with a reason in one line.

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <vector>

namespace quorvane {

// Samples as the sound output plays them: 32-bit float in -1..1, channels interleaved.
struct PcmSound {
    std::vector<float> samples;
    int rate = 0;
    int channels = 0;

    std::size_t frames() const { return channels > 0 ? samples.size() / std::size_t(channels) : 0; }
};

struct WavReading {
    PcmSound sound;
    QString error; // empty when the file was read
};

// PCM of 8, 16, 24 or 32 bits and float of 32 or 64 bits (also in the extensible format), one or
// two channels, 8000 to 192000 frames a second.
WavReading readWav(QByteArrayView file);

// 16-bit little-endian samples made in memory, for sounds the program synthesizes itself.
PcmSound pcmFromS16(QByteArrayView samples, int rate, int channels);

} // namespace quorvane
