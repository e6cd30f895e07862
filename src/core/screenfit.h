// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fitting windows to the screens a user actually has: a display layout made for a smaller class
// screen grows to fill a larger one, a panel whose stored place lies partly off a wide, short
// screen comes back onto it, and with several screens the display goes where the audience looks.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quorvane {

// How a layout made for `classScreen` stands on `screen`: every place is multiplied by `factor`
// and moved by `offset`.
struct LayoutFit {
    double factor = 1.0;
    QPoint offset;
    friend bool operator==(const LayoutFit&, const LayoutFit&) = default;
};

// Larger than the class screen in both directions: the largest uniform factor that keeps the
// class screen inside, centred. Anything else stays as it is made (factor 1, no offset).
LayoutFit fitLayout(QSize classScreen, QSize screen);

// Where a window (its frame) must go to lie wholly inside `area`: moved, never resized, and left
// where it is when it already fits. A window larger than the area keeps its top left corner
// inside, where its title bar and first controls are.
QPoint keepInside(QRect frame, QRect area);

// With several screens the display belongs on the first one that is not the primary (the
// projector, the TV); with one, on that one. Indices into the screen list; -1 for none.
int audienceScreen(int screenCount, int primaryIndex);
// The screen after `current`, wrapping round.
int nextScreen(int current, int screenCount);

} // namespace quorvane
