// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours of the display window and the brightness levels. Values are 0x00BBGGRR, the way the
// layouts and colour tables are written: 0x0000FF is full red, not blue.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {

using BgrColour = std::uint32_t;

constexpr int redOf(BgrColour c) {
    return static_cast<int>(c & 0xFFu);
}
constexpr int greenOf(BgrColour c) {
    return static_cast<int>((c >> 8) & 0xFFu);
}
constexpr int blueOf(BgrColour c) {
    return static_cast<int>((c >> 16) & 0xFFu);
}

// Named colours of the display; a namespace of their own, since short names like kBlack are
// common in the windows that include the display's header.
namespace displaycolours {
inline constexpr BgrColour kBlack = 0x000000;
inline constexpr BgrColour kFullRed = 0x0000FF;
// Unit names are always full red; `Label6` a little darker so the counted words stay second.
inline constexpr BgrColour kUnitNameRed = 0x0000FF;
inline constexpr BgrColour kLabel6Red = 0x0000C0;
// The alarm cover is a very dark red: there, but not to be noticed on the black window.
inline constexpr BgrColour kCoverRed = 0x000040;
// Time past zero, where the remote's user asked for it: amber, never taken for a level's red.
inline constexpr BgrColour kOvertime = 0x00A0FF;
inline constexpr BgrColour kSelectedButton = 0x808080;
inline constexpr BgrColour kUnselectedButton = 0x404040;
} // namespace displaycolours

enum class BrightnessLevel { Bright, Medium, Dim };

struct LevelColours {
    BrightnessLevel level;
    BgrColour red;      // segments, colon dots and `Label1`
    BgrColour cyan;     // `Label2` and `nowtime`
    bool picture1Shown; // on the windows that have `Picture1`
};

// clang-format off
inline constexpr std::array<LevelColours, 3> kLevelColours{{
    {BrightnessLevel::Bright, 0x0000FF, 0xFFFF00, false},
    {BrightnessLevel::Medium, 0x0000C0, 0xC0C000, true},
    {BrightnessLevel::Dim,    0x000080, 0x808000, false},
}};
// clang-format on

constexpr std::size_t levelIndex(BrightnessLevel level) {
    return static_cast<std::size_t>(level);
}
constexpr const LevelColours& levelColours(BrightnessLevel level) {
    return kLevelColours[levelIndex(level)];
}

static_assert(kLevelColours[levelIndex(BrightnessLevel::Bright)].level == BrightnessLevel::Bright);
static_assert(kLevelColours[levelIndex(BrightnessLevel::Medium)].level == BrightnessLevel::Medium);
static_assert(kLevelColours[levelIndex(BrightnessLevel::Dim)].level == BrightnessLevel::Dim);
// The lit blink phase and the alarm reset paint the Bright red.
static_assert(levelColours(BrightnessLevel::Bright).red == displaycolours::kFullRed);

} // namespace quorvane
