// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Geometry of the eighteen display windows, in twips of the client area: one row per variant
// (`geometryFor`). Nothing is moved at run time, so what a screen of each class shows follows
// from these rows alone. Behaviour that differs per window lives in displayrows.h.

#include "core/twipsrect.h"
#include "core/variant.h"

#include <array>
#include <optional>

namespace quorvane {

// A text label: place, point size (Times New Roman for unit names and `Label6`).
struct LabelPlace {
    TwipsRect rect;
    double pointSize = 0;
};

// Segment elements, index 0 top, 1 upper right, 2 lower right, 3 bottom, 4 lower left,
// 5 upper left, 6 middle.
using SegmentGroupRects = std::array<TwipsRect, 7>;

struct DisplayGeometry {
    TwipsSize designSize;
    // segments[0] is `Seg1` (seconds units) ... segments[5] is `Seg6` (hours tens); parked groups
    // included.
    std::array<SegmentGroupRects, 6> segments;
    // `Shape1(0)` ... `Shape1(3)`; each dot is the circle inscribed in its rectangle, centred.
    std::array<TwipsRect, 4> colonDots;

    // Unit names; absent where the window has no such label.
    std::optional<LabelPlace> hours;   // `Hrs` "Hours"
    std::optional<LabelPlace> minutes; // `Min` "Minutes"
    LabelPlace seconds;                // `Label7` ("Label8" on TwoDigit1024) "Seconds"
    bool secondsIsLabel8 = false;
    std::optional<LabelPlace> farLabel7; // TwoDigit1024's extra `Label7` far below any screen
    LabelPlace label6;
    bool label6VisibleAtLoad = false;
    TwipsRect label1; // the time text as words, off the screen
    bool label1Hidden = false;

    std::optional<TwipsRect> giantCoverFrame; // absent on FourDigit1024
    TwipsRect frame1;
    std::optional<TwipsRect> frame2;   // TwoDigit640, FourDigit640
    std::optional<TwipsRect> picture1; // TwoDigit800, FourDigit1024
    bool picture1Bordered = false;
    std::optional<TwipsRect> text1; // the 640 windows but FourDigit... (see rows)

    // The lower band.
    TwipsRect minimize;
    TwipsRect bright;
    TwipsRect medium;
    TwipsRect dim;
    TwipsRect stopAlarm;
    TwipsRect setAlarm;
    TwipsRect silence1;
    TwipsRect nowtime;
    TwipsRect label2;
    TwipsRect label3;
    TwipsRect label5;
    TwipsRect alarmCover;
    TwipsRect alarmCoverShape;
    TwipsRect alarmCoverStart;
    TwipsRect alarmCoverStartText;
    TwipsRect alarmCoverBtn;
};

const DisplayGeometry& geometryFor(DisplayVariant v);

// The screen of a width class in twips: 640 x 480 px is 9600 x 7200 twips, and so on.
TwipsSize classScreenTwips(WidthClass w);

} // namespace quorvane
