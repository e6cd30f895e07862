// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Places and sizes are kept in twips (1/1440 inch), 15 to a pixel at 96 dpi; this is the one
// conversion to pixels, scaled by the screen's logical dpi.

#include <QRect>
#include <cmath>

class QWidget;

namespace quorvane {

inline constexpr double kTwipsPerPixelAt96 = 15.0;

// Pixels for a length in twips at the given logical dpi.
inline int twipsToPixels(int twips, double logicalDpi = 96.0) {
    return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

// A rectangle in twips (left, top, width x height) in pixels; edges are rounded, not sizes, so
// neighbouring rectangles meet without gaps.
inline QRect twipsRect(int left, int top, int width, int height, double logicalDpi = 96.0) {
    const int l = twipsToPixels(left, logicalDpi);
    const int t = twipsToPixels(top, logicalDpi);
    return QRect(l, t, twipsToPixels(left + width, logicalDpi) - l,
                 twipsToPixels(top + height, logicalDpi) - t);
}

// The logical dpi of the screen the widget is on (96 when it has none yet).
double logicalDpiOf(const QWidget* widget);

} // namespace quorvane
