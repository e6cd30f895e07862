// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fitting windows to the screens a user actually has: on any screen but its class screen the
// display shows only what the audience reads, as large as the screen allows beside the panel;
// the panel stands at the bottom of such a screen, and with several screens the display goes
// where the audience looks.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace quorvane {

// How a layout stands on a screen: every place is multiplied by `factor` and moved by `offset`.
struct LayoutFit {
    double factor = 1.0;
    QPointF offset;
    friend bool operator==(const LayoutFit&, const LayoutFit&) = default;
};

// What an audience sees of a display, in pixels of its class layout: the whole block (digits,
// colon dots and captions) and the bottom of the digits and dots alone, the part that nothing
// may ever cover.
struct AudienceBlock {
    QRect all;
    int digitsBottom = 0; // exclusive, like QRect::bottom() + 1
};

// The block grown or shrunk uniformly to the largest size that fits `screen` with a small
// margin and clear of `panel` (its frame in the screen's coordinates; empty for none): in the
// room above the panel, centred across, or in the room beside it, the full height of the
// screen, where that is larger. Only where the captions kept clear would leave the digits
// smaller than on their class screen (a short screen) and much smaller than they could be, the
// panel may cover the lower half of the captions, never the digits.
LayoutFit fitBlock(const AudienceBlock& block, QSize screen, const QRect& panel = {});
// A screen of the class's width and at least its height shows the class layout as it is, its
// lower band on the screen below the class screen's edge; any other screen is fitted.
bool keepsClassLayout(QSize screen, QSize classScreen);
// The margin left round the block on a screen of that size.
QSize blockMargin(QSize screen);

// Where a panel of `frame` size stands on a screen that is not its class screen: centred at the
// bottom, a margin's breadth above the edge. In the coordinates of `screen`.
QPoint bottomCentre(QSize frame, QRect screen);

// With several screens the display belongs on the first one that is not the primary (the
// projector, the TV); with one, on that one. Indices into the screen list; -1 for none.
int audienceScreen(int screenCount, int primaryIndex);
// The screen after `current`, wrapping round.
int nextScreen(int current, int screenCount);

} // namespace quorvane
