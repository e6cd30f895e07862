// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screenfit.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

LayoutFit fitLayout(QSize classScreen, QSize screen) {
    if (classScreen.isEmpty() || screen.width() <= classScreen.width() ||
        screen.height() <= classScreen.height())
        return {};
    const double factor = std::min(double(screen.width()) / classScreen.width(),
                                   double(screen.height()) / classScreen.height());
    const int width = int(std::lround(classScreen.width() * factor));
    const int height = int(std::lround(classScreen.height() * factor));
    return {factor, QPoint((screen.width() - width) / 2, (screen.height() - height) / 2)};
}

QPoint keepInside(QRect frame, QRect area) {
    QPoint to = frame.topLeft();
    // Right and bottom first, then left and top: a window too large for the area keeps its top
    // left corner on it.
    if (frame.right() > area.right())
        to.rx() -= frame.right() - area.right();
    if (frame.bottom() > area.bottom())
        to.ry() -= frame.bottom() - area.bottom();
    to.rx() = std::max(to.x(), area.left());
    to.ry() = std::max(to.y(), area.top());
    return to;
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
