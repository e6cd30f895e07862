// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV reader on any bytes: a file is either refused with a reason and nothing read, or read
// into whole frames of finite samples in -1..1 at a rate and channel count it supports.
#include "core/wavreader.h"
#include "fuzzing.h"

#include <cmath>

using namespace quorvane;
using namespace quorvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const WavReading read = readWav(QByteArrayView(data, qsizetype(size)));
    if (!read.error.isEmpty()) {
        check(read.sound.samples.empty(), "nothing read from a refused file", read.error);
        check(!read.error.contains(u'\n'), "the reason is one line", read.error);
        return 0;
    }
    const PcmSound& sound = read.sound;
    check(sound.channels == 1 || sound.channels == 2, "one or two channels");
    check(sound.rate >= 8000 && sound.rate <= 192000, "a supported rate");
    check(sound.samples.size() % std::size_t(sound.channels) == 0, "whole frames");
    for (const float sample : sound.samples)
        check(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f, "samples finite, in -1..1",
              QString::number(double(sample)));
    return 0;
}
