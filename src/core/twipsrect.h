// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Places and sizes in twips (1/1440 inch), the unit every layout table of ours is written in.

namespace quorvane {

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    constexpr int right() const { return left + width; }
    constexpr int bottom() const { return top + height; }
    friend constexpr bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

struct TwipsSize {
    int width = 0;
    int height = 0;
};

} // namespace quorvane
