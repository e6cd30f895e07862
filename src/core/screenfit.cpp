// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screenfit.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

QSize blockMargin(QSize screen) {
    return {std::max(2, screen.width() / 100), std::max(2, screen.height() / 100)};
}

LayoutFit fitBlock(const AudienceBlock& block, QSize screen, const QRect& panel) {
    const QRect& b = block.all;
    if (b.isEmpty() || screen.isEmpty())
        return {};
    const QSize margin = blockMargin(screen);
    const QRect onScreen = panel.intersected(QRect(QPoint(0, 0), screen));
    // No band deeper than half the screen is believed.
    const int band =
        onScreen.isEmpty() ? 0 : std::clamp(screen.height() - onScreen.top(), 0, screen.height() / 2);
    const double left = margin.width();
    const double width = screen.width() - 2.0 * margin.width();
    const double top = margin.height();
    const double full = screen.height() - 2.0 * margin.height();
    // With a band the margin lies between the block and the band.
    const double bottom = screen.height() - band - margin.height();
    const double byWidth = width / b.width();
    const double above = std::min(byWidth, (bottom - top) / b.height());

    // Beside the panel: the wider of the two strips left and right of it, a margin away.
    QRectF strip;
    if (band > 0) {
        const double leftRoom = onScreen.left() - 2.0 * margin.width();
        const double rightRoom = screen.width() - (onScreen.left() + onScreen.width()) - 2.0 * margin.width();
        strip = leftRoom >= rightRoom
                    ? QRectF(left, top, leftRoom, full)
                    : QRectF(onScreen.left() + onScreen.width() + margin.width(), top, rightRoom, full);
    }
    const double beside = strip.width() > 0 ? std::min(strip.width() / b.width(), full / b.height()) : 0.0;
    const double clear = std::max(above, beside);

    // The digits and the upper half of the captions, read on however short a screen.
    const double mustShow =
        std::max(1.0, block.digitsBottom + (b.top() + b.height() - block.digitsBottom) / 2.0 - b.top());
    // The lower half of the captions under the band, the rest clear of it, the whole block on
    // the screen.
    const double halfClear = std::min({byWidth, (bottom - top) / mustShow, full / b.height()});

    const auto at = [&](double factor, double x, double y) {
        return LayoutFit{factor, QPointF(x - b.left() * factor, y - b.top() * factor)};
    };
    if (clear < 1.0 && clear < 0.9 * halfClear) {
        const double y = std::max(top, (top + bottom - b.height() * halfClear) / 2);
        return at(halfClear, left + (width - b.width() * halfClear) / 2, y);
    }
    if (beside > above)
        return at(beside, strip.left() + (strip.width() - b.width() * beside) / 2,
                  top + (full - b.height() * beside) / 2);
    return at(above, left + (width - b.width() * above) / 2,
              std::max(top, (top + bottom - b.height() * above) / 2));
}

bool keepsClassLayout(QSize screen, QSize classScreen) {
    return screen.width() == classScreen.width() && screen.height() >= classScreen.height();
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
