// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours of our tables are written 0x00BBGGRR: 0x0000FF is red.

#include "core/colours.h"

#include <QColor>
#include <cstdint>

namespace quorvane {

constexpr QRgb bgrToRgb(std::uint32_t bgr) {
    return qRgb(redOf(bgr), greenOf(bgr), blueOf(bgr));
}

inline QColor bgrColor(std::uint32_t bgr) {
    return QColor(bgrToRgb(bgr));
}

} // namespace quorvane

namespace quorvane::bgr {
inline constexpr std::uint32_t black = 0x000000;
inline constexpr std::uint32_t white = 0xFFFFFF;
inline constexpr std::uint32_t red = 0x0000FF;
inline constexpr std::uint32_t blue = 0xFF0000;
inline constexpr std::uint32_t grey = 0x808080;
inline constexpr std::uint32_t green = 0x008000;
} // namespace quorvane::bgr
