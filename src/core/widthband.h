// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which display width class a screen width opens. The bands are checked in order and do not
// overlap; a width in none of them (below 640, or between 1365 and 1366) opens nothing.

#include "core/variant.h"

#include <array>
#include <limits>
#include <optional>

namespace quorvane {

struct WidthBand {
    double from;        // lower end
    bool fromInclusive; // true for the single-width bands
    double to;          // upper end, inclusive
    WidthClass widthClass;
};

inline constexpr double kNoUpperEnd = std::numeric_limits<double>::infinity();

// clang-format off
inline constexpr std::array<WidthBand, 8> kWidthBands{{
    {1600, false, kNoUpperEnd, WidthClass::W1600},
    {1440, false, 1600,        WidthClass::W1600},
    {1366, false, 1440,        WidthClass::W1400},
    {1024, false, 1365,        WidthClass::W1280},
    { 800, false, 1024,        WidthClass::W1024},
    // 1366-wide laptop screens get the 1024 window: the 1280 one is too tall for their 768 rows.
    {1366, true,  1366,        WidthClass::W1024},
    { 640, false,  800,        WidthClass::W800},
    { 640, true,   640,        WidthClass::W640},
}};
// clang-format on

static_assert([] {
    for (const WidthBand& b : kWidthBands)
        if (b.to < b.from || (b.fromInclusive && b.to != b.from))
            return false;
    return true;
}());

constexpr std::optional<WidthClass> widthClassFor(double width) {
    for (const WidthBand& b : kWidthBands) {
        const bool aboveFrom = b.fromInclusive ? width >= b.from : width > b.from;
        if (aboveFrom && width <= b.to)
            return b.widthClass;
    }
    return std::nullopt;
}

} // namespace quorvane
