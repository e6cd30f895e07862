// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/alarmtone.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorvane {

namespace {

struct Note {
    double start;     // seconds into the period
    double frequency; // Hz
    double decay;     // seconds for the note to fall to 1/e
};

// A falling fifth, C6 then G5; soft partials make it a bell rather than a beep.
constexpr std::array<Note, 2> kNotes{{{0.0, 1046.5, 0.22}, {0.45, 784.0, 0.30}}};
constexpr std::array<double, 3> kPartials{1.0, 0.30, 0.10}; // amplitude of harmonic 1, 2, 3
constexpr double kPeriod = 1.25;                            // the last 0.25 s silent
constexpr double kNoteLength = 0.55;
constexpr double kAttack = 0.003; // short enough to be crisp, long enough not to click
constexpr double kRelease = 0.02;
constexpr double kPeak = 0.8; // of full scale

std::vector<double> synthesize() {
    const auto frames = static_cast<std::size_t>(kPeriod * kAlarmSampleRate);
    std::vector<double> out(frames, 0.0);
    for (const Note& note : kNotes) {
        const auto first = static_cast<std::size_t>(note.start * kAlarmSampleRate);
        const auto length = static_cast<std::size_t>(kNoteLength * kAlarmSampleRate);
        for (std::size_t i = 0; i < length && first + i < frames; ++i) {
            const double t = static_cast<double>(i) / kAlarmSampleRate;
            double envelope = std::exp(-t / note.decay);
            envelope *= std::min(1.0, t / kAttack);
            envelope *= std::min(1.0, (kNoteLength - t) / kRelease);
            double sample = 0.0;
            for (std::size_t h = 0; h < kPartials.size(); ++h)
                sample += kPartials[h] *
                          std::sin(2.0 * std::numbers::pi * note.frequency * static_cast<double>(h + 1) * t);
            out[first + i] += envelope * sample;
        }
    }
    double peak = 0.0;
    for (double s : out)
        peak = std::max(peak, std::abs(s));
    for (double& s : out)
        s *= kPeak / peak;
    return out;
}

template <typename T>
void appendLe(QByteArray& b, T v) {
    char bytes[sizeof(T)];
    qToLittleEndian(v, bytes);
    b.append(bytes, sizeof(T));
}

} // namespace

QByteArray alarmWav() {
    const std::vector<double> samples = synthesize();
    const auto dataBytes = static_cast<quint32>(samples.size() * 2);
    QByteArray wav;
    wav.reserve(static_cast<qsizetype>(44 + dataBytes));
    wav.append("RIFF");
    appendLe<quint32>(wav, 36 + dataBytes);
    wav.append("WAVEfmt ");
    appendLe<quint32>(wav, 16);
    appendLe<quint16>(wav, 1); // PCM
    appendLe<quint16>(wav, 1); // mono
    appendLe<quint32>(wav, kAlarmSampleRate);
    appendLe<quint32>(wav, kAlarmSampleRate * 2);
    appendLe<quint16>(wav, 2);
    appendLe<quint16>(wav, 16);
    wav.append("data");
    appendLe<quint32>(wav, dataBytes);
    for (double s : samples)
        appendLe<quint16>(wav, static_cast<quint16>(static_cast<qint16>(std::lround(s * 32767.0))));
    return wav;
}

} // namespace quorvane
