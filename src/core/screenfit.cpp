// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screenfit.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

QSize blockMargin(QSize screen) {
    return {std::max(2, screen.width() / 100), std::max(2, screen.height() / 100)};
}

LayoutFit fitBlock(const AudienceBlock& block, QSize screen, int band) {
    const QRect& b = block.all;
    if (b.isEmpty() || screen.isEmpty())
        return {};
    const QSize margin = blockMargin(screen);
    band = std::clamp(band, 0, screen.height() / 2);
    const double left = margin.width();
    const double width = screen.width() - 2.0 * margin.width();
    const double top = margin.height();
    // With a band the margin lies between the block and the band.
    const double bottom = screen.height() - (band > 0 ? band : 0) - margin.height();
    // The digits and the upper half of the captions, read on however short a screen.
    const double mustShow =
        std::max(1.0, block.digitsBottom + (b.top() + b.height() - block.digitsBottom) / 2.0 - b.top());

    const double byWidth = width / b.width();
    const double clear = std::min(byWidth, (bottom - top) / b.height());
    // The lower half of the captions under the band, the rest clear of it, the whole block on
    // the screen.
    const double halfClear = std::min(
        {byWidth, (bottom - top) / mustShow, (screen.height() - 2.0 * margin.height()) / b.height()});
    // A little smaller for captions in full view; much smaller is not worth it.
    const double factor = clear >= 0.9 * halfClear ? clear : halfClear;

    const double x = left + (width - b.width() * factor) / 2;
    const double y = std::max(top, (top + bottom - b.height() * factor) / 2);
    return {factor, QPointF(x - b.left() * factor, y - b.top() * factor)};
}

QPoint bottomCentre(QSize frame, QRect screen) {
    const QSize margin = blockMargin(screen.size());
    return {screen.left() + (screen.width() - frame.width()) / 2,
            screen.top() + screen.height() - margin.height() - frame.height()};
}

int audienceScreen(int screenCount, int primaryIndex) {
    if (screenCount <= 0)
        return -1;
    for (int i = 0; i < screenCount; ++i)
        if (i != primaryIndex)
            return i;
    return 0;
}

int nextScreen(int current, int screenCount) {
    if (screenCount <= 0)
        return -1;
    return current < 0 ? 0 : (current + 1) % screenCount;
}

} // namespace quorvane
