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
    const double digitsHeight = std::max(1, block.digitsBottom - b.top());

    const double byWidth = width / b.width();
    const double clear = std::min(byWidth, (bottom - top) / b.height());
    // The captions under the band, the digits clear of it, the whole block on the screen.
    const double digitsClear = std::min(
        {byWidth, (bottom - top) / digitsHeight, (screen.height() - 2.0 * margin.height()) / b.height()});
    // A little smaller for captions in full view; much smaller is not worth it.
    const double factor = clear >= 0.9 * digitsClear ? clear : digitsClear;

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
