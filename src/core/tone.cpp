// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tone.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane {

namespace {

// Widens to long long before multiplying so a long length at a high rate does not overflow int,
// then truncates: 250 ms at 44100 Hz gives 11025 samples.
int samplesFor(std::chrono::milliseconds length, int sampleRate) {
    return static_cast<int>(static_cast<long long>(length.count()) * sampleRate / 1000);
}

// 0 -> 1 along half a cosine.
double rise(double fraction) {
    // Clamping holds the curve flat outside 0..1, so rise(0) is 0, rise(0.5) is 0.5, and rise(1)
    // and anything beyond stay at 1.
    return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(fraction, 0.0, 1.0));
}

} // namespace

QByteArray synthesizeTone(const ToneShape& shape, int sampleRate) {
    const int sounding = samplesFor(shape.length, sampleRate);
    // At least one sample each, so the divisions in the envelope never divide by zero when a fade
    // of 0 ms is asked for.
    const int attack = std::max(1, samplesFor(shape.attack, sampleRate));
    const int release = std::max(1, samplesFor(shape.release, sampleRate));
    const int total = sounding + samplesFor(shape.silenceAfter, sampleRate);
    // Two bytes per sample, and the silence tail keeps these zero bytes because the loop writes
    // only the sounding samples.
    QByteArray bytes(total * 2, '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    const double w = 2.0 * std::numbers::pi * shape.frequencyHz / sampleRate;
    // Each sine peaks at 1, so dividing by 1 + overtone keeps the sum's peak at or below
    // amplitude.
    const double norm = shape.amplitude / (1.0 + shape.overtone);
    for (int i = 0; i < sounding; ++i) {
        // The envelope is the lower of the fade-in and fade-out curves, so a tone shorter than
        // attack plus release never reaches full amplitude.
        const double envelope = std::min(rise(static_cast<double>(i) / attack),
                                         rise(static_cast<double>(sounding - i) / release));
        const double value = norm * envelope * (std::sin(w * i) + shape.overtone * std::sin(2.0 * w * i));
        const auto sample = static_cast<qint16>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
        qToLittleEndian(sample, out + 2 * i);
    }
    return bytes;
}

} // namespace quorvane
