// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alarm sound is ours: a two-note chime synthesized here. The build writes it out as
// alarm.wav (tools/makealarm.cpp) and the player keeps this same sound as its built-in copy.

#include <QByteArray>

namespace quorvane {

inline constexpr int kAlarmSampleRate = 44100;

// One period of the chime, ending in silence so a player looping it leaves a pause between
// chimes and may drop the last tenth of a second unheard. A complete RIFF/WAVE file, 16-bit mono.
QByteArray alarmWav();

} // namespace quorvane
