// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/twips.h"

#include <QScreen>
#include <QWidget>

namespace quorvane {

double logicalDpiOf(const QWidget* widget) {
    // Without a widget or a screen, 96 dpi is assumed, where one pixel is 15 twips.
    const QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

} // namespace quorvane
