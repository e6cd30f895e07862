// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/volume.h"

#include <array>
#include <cmath>

namespace quorvane {

namespace {
// Uneven steps: the quiet end is finer than the loud one.
constexpr std::array<int, kVolumeSliderMax + 1> kLevels{-2400, -2200, -2000, -1800, -1500, -1000,
                                                        -700,  -400,  -200,  -100,  -10};
static_assert(kLevels.front() == -2400 && kLevels.back() == -10);
} // namespace

std::optional<int> volumeLevel(int sliderValue) {
    if (sliderValue < 0 || sliderValue > kVolumeSliderMax)
        return std::nullopt;
    return kLevels[static_cast<std::size_t>(sliderValue)];
}

double gainForLevel(int level) {
    return std::pow(10.0, level / 2000.0);
}

} // namespace quorvane
