// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alarm's loudness: the volume slider's eleven positions as player levels, and what a level
// means. A level is hundredths of a decibel below full loudness.

#include <optional>

namespace quorvane {

inline constexpr int kVolumeSliderMax = 10;

// The level for a slider value 0..10; nullopt outside the slider's range.
std::optional<int> volumeLevel(int sliderValue);

// Linear gain of a level: 10^(level / 2000), so -2400 is 24 dB below -0.
double gainForLevel(int level);

} // namespace quorvane
