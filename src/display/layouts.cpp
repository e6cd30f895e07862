// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/layout.h"

#include <cstddef>

namespace quorvane {

namespace {

// A twip is 1/15 pixel at 96 dpi.
constexpr TwipsSize screenTwips(WidthClass w) {
    // The enum value of a width class is used as its pixel width, so both sides are pixels times
    // 15: W640 gives 640 * 15 = 9600 twips across, and its height comes from classScreenHeight in
    // the same way (480 px, so 7200 twips).
    return {static_cast<int>(w) * 15, classScreenHeight(w) * 15};
}

// L wide; horizontal bars t thick; side bars w wide and V long; middle bar, lower side bars and
// bottom bar m, b and c below the top.
struct DigitPattern {
    // All seven numbers are twips measured from the digit's top-left corner, so one pattern serves
    // a digit anywhere. With kTwo640 the digit is 2700 wide and c + t = 3150 + 450 = 3600 tall;
    // its lower side bars start 1800 down and end at 3600, the foot of the bottom bar.
    int L, t, w, V, m, b, c;
};

// Builds one digit's seven bars from a pattern and a top-left corner. The right-hand side bars
// start at x + L - w, so their right edge meets the right end of the horizontal bars. Both upper
// side bars start at y, on top of the top bar. Worked for digit(kTwo640, 5280, 825): top {5280,
// 825, 2700, 450}; upper right {7530, 825, 450, 1800}; lower right {7530, 2625, 450, 1800}; bottom
// {5280, 3975, 2700, 450}; middle {5280, 2370, 2700, 450}.
constexpr SegmentGroupRects digit(DigitPattern p, int x, int y) {
    // The seven rectangles are listed in SegmentGroupRects index order (top, upper right, lower
    // right, bottom, lower left, upper left, middle), because the window looks segments up by that
    // index.
    return {{
        {x, y, p.L, p.t},
        {x + p.L - p.w, y, p.w, p.V},
        {x + p.L - p.w, y + p.b, p.w, p.V},
        {x, y + p.c, p.L, p.t},
        {x, y + p.b, p.w, p.V},
        {x, y, p.w, p.V},
        {x, y + p.m, p.L, p.t},
    }};
}

// Takes the group by value and returns a changed copy, so calls can be nested inside a constexpr
// row: one bar moves while the other six keep their place from digit(). The index uses the same
// 0..6 order as SegmentGroupRects.
constexpr SegmentGroupRects withElement(SegmentGroupRects g, std::size_t index, TwipsRect r) {
    g[index] = r;
    return g;
}

// Seg1 ... Seg6 in that order, so that the index is the group number less one.
using Groups = std::array<SegmentGroupRects, 6>;

// The lower band is laid out once, for the 1024 class; every other class takes it scaled by its
// width and hung as far below its own screen, so the band stays off a screen of any class.
constexpr std::array<TwipsRect DisplayGeometry::*, 16> kBandControls{
    &DisplayGeometry::minimize,
    &DisplayGeometry::bright,
    &DisplayGeometry::medium,
    &DisplayGeometry::dim,
    &DisplayGeometry::stopAlarm,
    &DisplayGeometry::setAlarm,
    &DisplayGeometry::silence1,
    &DisplayGeometry::nowtime,
    &DisplayGeometry::label2,
    &DisplayGeometry::label3,
    &DisplayGeometry::label5,
    &DisplayGeometry::alarmCover,
    &DisplayGeometry::alarmCoverShape,
    &DisplayGeometry::alarmCoverStart,
    &DisplayGeometry::alarmCoverStartText,
    &DisplayGeometry::alarmCoverBtn,
};

// clang-format off
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr DisplayGeometry kBand1024{
    .minimize            = {4290, 18000, 2355, 330},
    .bright              = {6945, 18795, 765, 375},
    .medium              = {7785, 18795, 765, 375},
    .dim                 = {8625, 18795, 765, 375},
    .stopAlarm           = {9780, 19950, 2370, 1620},
    .setAlarm            = {4185, 18510, 2370, 1125},
    .silence1            = {4125, 14205, 1875, 255},
    .nowtime             = {6615, 14205, 1755, 300},
    .label2              = {6660, 14175, 1905, 405},
    .label3              = {3030, 14220, 3285, 285},
    .label5              = {465, 17925, 2055, 375},
    .alarmCover          = {3240, 18120, 9525, 1710},
    .alarmCoverShape     = {3150, 18630, 10845, 2295},
    .alarmCoverStart     = {6780, 18570, 3270, 795},
    .alarmCoverStartText = {7800, 18210, 1890, 600},
    .alarmCoverBtn       = {11520, 18525, 2370, 300},
};
#pragma GCC diagnostic pop
// clang-format on

// Rounded to whole pixels at 96 dpi, so scaled controls still meet on pixel edges.
constexpr int scaled(int twips, int num, int den) {
    // Both products are widened to long long so that multiplying twips by a class width cannot
    // overflow int.
    const long long v = static_cast<long long>(twips) * num;
    const long long d = static_cast<long long>(den) * 15;
    // The result is rounded to the nearest whole pixel (d is den pixels of 15 twips each), with
    // halves rounded away from zero. The negative branch is needed because integer division
    // truncates toward zero: a quotient of -7.5 px becomes -8 px, the mirror of 7.5 becoming 8.
    // Worked: scaled(4290, 640, 1024) gives v = 2745600 and d = 15360, so (2745600 + 7680) / 15360
    // = 179 px.
    const long long q = v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d);
    // The rounded pixel count goes back to twips, so the result is always a multiple of 15: 179 px
    // becomes 2685 twips.
    return static_cast<int>(q * 15);
}

// The row comes in with its 16 band fields left at their defaults and leaves with all 16 filled;
// every other field passes through untouched. Left, width and height are scaled by width / 1024.
// Each top keeps its distance from the 1024 screen's bottom edge, scaled the same way, and is then
// measured from this class's bottom edge instead.
constexpr DisplayGeometry withBand(WidthClass w, DisplayGeometry g) {
    // The 1024 class is the reference, so for W1024 the ratio is 1 and every band value comes back
    // exactly as written in kBand1024, since each is already a whole number of pixels.
    constexpr int refWidth = static_cast<int>(WidthClass::W1024);
    const int refBottom = screenTwips(WidthClass::W1024).height;
    const int width = static_cast<int>(w);
    const int bottom = screenTwips(w).height;
    // Each member pointer reads a field of kBand1024 and writes the same field of g, so adding a
    // control to the band takes an entry in kBandControls as well as a value in kBand1024.
    for (TwipsRect DisplayGeometry::*control : kBandControls) {
        const TwipsRect r = kBand1024.*control;
        // Worked: a control whose top lies 480 twips below the 1024 screen's bottom ends up
        // scaled(480, 640, 1024) = 300 twips below the 640 screen's bottom. Its left of 4290
        // becomes 2685.
        g.*control = {scaled(r.left, width, refWidth), bottom + scaled(r.top - refBottom, width, refWidth),
                      scaled(r.width, width, refWidth), scaled(r.height, width, refWidth)};
    }
    return g;
}

// All but 120 twips of it left of the client area, so its text never reaches the screen.
constexpr TwipsRect kLabel1{-1980, 0, 2100, 795};

// clang-format off
constexpr DigitPattern kTwo640 {2700, 450, 450, 1800, 1545, 1800, 3150};
// The six 800-class rows use kTwo800 and kFour800; kTwo800 gives a digit 3500 wide and 4905 + 500
// = 5405 tall.
constexpr DigitPattern kTwo800 {3500, 500, 500, 2700, 2415, 2700, 4905};
// TwoDigit1024 writes its two shown digits out element by element, but they equal digit(kTwo1024,
// 8355, 600) and digit(kTwo1024, 2565, 600): the right bars sit at 8355 + 4000 - 700 = 11655, the
// middle at 600 + 3125 = 3725 and the bottom at 600 + 6300 = 6900. This pattern builds that
// window's spare groups through spare1024.
constexpr DigitPattern kTwo1024{4000, 700, 700, 3500, 3125, 3500, 6300};
// Shared by the 1280, 1400 and 1600 two-digit rows, which differ only in where each digit starts.
constexpr DigitPattern kTwoWide{4590, 700, 700, 4580, 4275, 4575, 8475};
constexpr DigitPattern kFour640 {1800, 350, 350, 1800, 1605, 1815, 3270};
constexpr DigitPattern kFour800 {2500, 400, 400, 2800, 2715, 2820, 5595};
// FourDigit1024 uses this pattern only for its two parked groups (Seg5, Seg6 at y = 17655); its
// four shown digits are written out, since some of their bars stray a few twips from any single
// pattern.
constexpr DigitPattern kFour1024{3200, 500, 500, 3500, 3255, 3495, 6525};
// Used only by FourDigit1280.
constexpr DigitPattern kFour1280{3400, 600, 600, 3700, 3375, 3705, 6825};
// Differs from kFour1280 in the middle bar alone: 3390 below the top instead of 3375.
// FourDigit1400 and FourDigit1600 use it.
constexpr DigitPattern kFourWide{3400, 600, 600, 3700, 3390, 3705, 6825};
// The two spare digits parked under the cover of the wide four-digit windows.
constexpr DigitPattern kFourParked{2585, 350, 350, 2590, 2415, 2590, 4830};
// The side bars (w = 195) are narrower than the horizontal bars (t = 210), so the right side bars
// start at x + 1230 - 195.
constexpr DigitPattern kSix640{1230, 210, 195, 1335, 1185, 1305, 2430};
constexpr DigitPattern kSix800{1600, 250, 250, 1755, 1635, 1740, 3255};
// Used by all three wide six-digit rows; each digit is 2580 wide and 4800 + 350 = 5150 tall.
constexpr DigitPattern kSixWide{2580, 350, 350, 2580, 2400, 2550, 4800};

// A 4000-wide bar of TwoDigit1024's spare groups, along the bottom edge under the cover.
constexpr TwipsRect bar1024(int left, int top) { return {left, top, 4000, 700}; }
// TwoDigit1024's spare groups: top and middle bars under the cover, the rest below the screen.
constexpr SegmentGroupRects spare1024(int left) {
    // Starts from a whole kTwo1024 digit with its top at y = 18000, then moves only the top bar
    // (index 0) to y = 10995 and the middle bar (index 6) to y = 11355. Both moved bars are 700
    // tall, so they overlap by 340 twips. Worked: spare1024(9255) gives {9255, 10995, 4000, 700}
    // and {9255, 11355, 4000, 700}, while its five other bars stay at y = 18000 and below.
    return withElement(withElement(digit(kTwo1024, left, 18000), 0, bar1024(left, 10995)), 6,
                       bar1024(left, 11355));
}

// Shorthand for a LabelPlace written inline in a row: four twips values for the rectangle, then
// the point size.
constexpr LabelPlace label(int l, int t, int w, int h, double pt) { return {{l, t, w, h}, pt}; }

// A row names only what its window has; optional parts and the lower band keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr std::array<DisplayGeometry, kVariantCount> kRows{{
    // TwoDigit640
    withBand(WidthClass::W640, {
        .designSize = {16140, 18000},
        .segments = Groups{
            digit(kTwo640, 5280, 825), digit(kTwo640, 1215, 825),
            digit(kTwo640, 13410, 18000), digit(kTwo640, 9345, 18000), digit(kTwo640, 5280, 18000),
            withElement(digit(kTwo640, 1215, 18000), 0, {495, 11220, 2700, 450})},
        .colonDots = {{{3150, 18000, 285, 255}, {3210, 18000, 285, 255},
                       {7005, 18000, 345, 300}, {7005, 18000, 345, 300}}},
        .seconds = label(3615, 4485, 2040, 435, 21.75),
        .label6 = label(2235, 60, 5175, 675, 27.75),
        .label6VisibleAtLoad = true,
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{45, 6225, 8970, 10095},
        .frame1 = {-1935, 4155, 885, 3225},
        .frame2 = TwipsRect{90, 10665, 9480, 690},
        .text1 = TwipsRect{6000, 9705, 1080, 975},
    }),
    // TwoDigit800
    withBand(WidthClass::W800, {
        .designSize = {16905, 18000},
        .segments = Groups{
            digit(kTwo800, 6285, 990), digit(kTwo800, 1500, 990),
            digit(kTwo800, 11070, 17955), digit(kTwo800, 6285, 17955), digit(kTwo800, 1500, 17955),
            digit(kTwo800, -1770, 10185)},
        .colonDots = {{{2325, 18000, 375, 255}, {2265, 18000, 285, 255},
                       {6750, 18000, 600, 345}, {6750, 18000, 600, 345}}},
        .seconds = label(4635, 6465, 2055, 525, 27.75),
        .label6 = label(1885, 45, 8175, 810, 36),
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{-2985, 18000, 12210, 645},
        .frame1 = {-3135, 9990, 885, 3975},
        .picture1 = TwipsRect{660, 14445, 10590, 3570},
    }),
    // TwoDigit1024
    withBand(WidthClass::W1024, {
        .designSize = {17310, 18000},
        .segments = Groups{
            SegmentGroupRects{{{8355, 600, 4000, 700}, {11655, 600, 700, 3500}, {11655, 4100, 700, 3500},
                               {8355, 6900, 4000, 700}, {8355, 4100, 700, 3500}, {8355, 600, 700, 3500},
                               {8355, 3725, 4000, 700}}},
            SegmentGroupRects{{{2565, 600, 4000, 700}, {5865, 600, 700, 3500}, {5865, 4100, 700, 3500},
                               {2565, 6900, 4000, 700}, {2565, 4100, 700, 3500}, {2565, 600, 700, 3500},
                               {2565, 3725, 4000, 700}}},
            spare1024(9255), spare1024(6255), spare1024(3255),
            // Two side bars at the left edge, under Frame1, which every refresh of a two-digit
            // count shows.
            withElement(withElement(spare1024(255), 5, {165, 7785, 300, 2310}), 4, {165, 9840, 300, 2310})},
        .colonDots = {{{5010, 10920, 255, 345}, {4995, 10890, 255, 375},
                       {10170, 11115, 255, 345}, {10110, 10860, 255, 315}}},
        .seconds = label(4965, 7665, 5190, 540, 27.75),
        .secondsIsLabel8 = true,
        .farLabel7 = label(5340, 80670, 5190, 540, 26.25),
        .label6 = label(3255, -15, 8970, 510, 24),
        .label6VisibleAtLoad = true,
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{60, 10365, 13260, 6315},
        .frame1 = {-135, 5910, 1605, 5085},
    }),
    // TwoDigit1280
    withBand(WidthClass::W1280, {
        .designSize = {19200, 14955},
        .segments = Groups{
            digit(kTwoWide, 12195, 1365), digit(kTwoWide, 3570, 1365),
            digit(kTwoWide, 14085, 18015), digit(kTwoWide, 9390, 18015), digit(kTwoWide, 4695, 18015),
            digit(kTwoWide, 0, 18015)},
        .colonDots = {{{11310, 18360, 420, 390}, {11835, 18510, 420, 390},
                       {17775, 20055, 420, 390}, {17775, 21705, 420, 390}}},
        .seconds = label(7665, 10650, 5190, 915, 48),
        .label6 = label(6540, 180, 8970, 1155, 48),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{1770, 13065, 19035, 4965},
        .frame1 = {1845, 15315, 1605, 6285},
    }),
    // TwoDigit1400
    withBand(WidthClass::W1400, {
        .designSize = {24000, 18000},
        .segments = Groups{
            digit(kTwoWide, 12930, 1380), digit(kTwoWide, 4305, 1380),
            digit(kTwoWide, 14820, 18015), digit(kTwoWide, 10125, 18015), digit(kTwoWide, 5430, 18015),
            digit(kTwoWide, 735, 18015)},
        .colonDots = {{{12045, 18375, 420, 390}, {12570, 18525, 420, 390},
                       {18510, 20070, 420, 390}, {18510, 21720, 420, 390}}},
        .seconds = label(8415, 10755, 5190, 1035, 48),
        .label6 = label(7035, 120, 8970, 1155, 48),
        .label6VisibleAtLoad = true,
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{2505, 13080, 19035, 4965},
        .frame1 = {2580, 15330, 1605, 6285},
    }),
    // TwoDigit1600
    withBand(WidthClass::W1600, {
        .designSize = {24000, 18000},
        .segments = Groups{
            digit(kTwoWide, 13980, 1410), digit(kTwoWide, 5355, 1410),
            digit(kTwoWide, 15870, 18015), digit(kTwoWide, 11175, 18015), digit(kTwoWide, 6480, 18015),
            digit(kTwoWide, 1785, 18015)},
        .colonDots = {{{13095, 18405, 420, 390}, {13620, 18555, 420, 390},
                       {19560, 20100, 420, 390}, {19560, 21750, 420, 390}}},
        .seconds = label(9450, 10785, 5190, 1035, 48),
        .label6 = label(8325, 225, 8970, 1155, 48),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{3555, 13110, 19035, 4965},
        .frame1 = {3630, 15360, 1605, 6285},
    }),
    // FourDigit640
    withBand(WidthClass::W640, {
        .designSize = {12915, 10110},
        .segments = Groups{
            digit(kFour640, 7170, 840), digit(kFour640, 4980, 840),
            digit(kFour640, 2520, 840), digit(kFour640, 375, 840),
            digit(kFour640, 2520, 15720), digit(kFour640, 375, 15720)},
        .colonDots = {{{3165, 15900, 285, 255}, {3705, 16590, 285, 255},
                       {4500, 2250, 345, 300}, {4500, 3720, 345, 300}}},
        .minutes = label(1545, 4545, 1665, 510, 24),
        .seconds = label(6165, 4575, 1755, 510, 24),
        .label6 = label(2250, 45, 5175, 675, 27.75),
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{7215, 15900, 600, 2850},
        .frame1 = {-1905, 4035, 885, 3225},
        .frame2 = TwipsRect{75, 8640, 10095, 9315},
        .text1 = TwipsRect{6435, 17295, 1080, 975},
    }),
    // FourDigit800
    withBand(WidthClass::W800, {
        .designSize = {16335, 15750},
        .segments = Groups{
            digit(kFour800, 9405, 945), digit(kFour800, 6540, 945),
            digit(kFour800, 3180, 945), digit(kFour800, 270, 945),
            digit(kFour800, 1500, 18000), digit(kFour800, -1695, 10155)},
        .colonDots = {{{2400, 18000, 375, 255}, {2340, 18000, 285, 255},
                       {5820, 2670, 600, 345}, {5835, 4995, 600, 345}}},
        .minutes = label(2115, 6990, 1830, 600, 26.25),
        .seconds = label(8370, 7005, 1815, 570, 26.25),
        .label6 = label(2160, 180, 8175, 645, 26.25),
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{-2910, 18000, 12210, 645},
        .frame1 = {-3060, 9960, 885, 3975},
    }),
    // FourDigit1024
    withBand(WidthClass::W1024, {
        .designSize = {15360, 18000},
        .segments = Groups{
            SegmentGroupRects{{{11685, 695, 3200, 500}, {14385, 690, 500, 3500}, {14385, 4170, 500, 3500},
                               {11685, 7215, 3200, 500}, {11685, 4170, 500, 3500}, {11685, 690, 500, 3500},
                               {11685, 3945, 3200, 500}}},
            SegmentGroupRects{{{7920, 695, 3200, 500}, {10620, 690, 500, 3500}, {10620, 4185, 500, 3500},
                               {7920, 7215, 3200, 500}, {7920, 4185, 500, 3500}, {7920, 690, 500, 3500},
                               {7920, 3945, 3200, 500}}},
            SegmentGroupRects{{{4050, 695, 3200, 500}, {6750, 690, 500, 3500}, {6750, 4185, 500, 3500},
                               {4050, 7215, 3200, 500}, {4050, 4170, 500, 3500}, {4050, 720, 500, 3500},
                               {4050, 3945, 3200, 500}}},
            SegmentGroupRects{{{285, 695, 3200, 500}, {2985, 705, 500, 3500}, {2985, 4200, 500, 3500},
                               {285, 7215, 3200, 500}, {285, 4185, 500, 3500}, {285, 705, 500, 3500},
                               {285, 3945, 3200, 500}}},
            digit(kFour1024, 4050, 17655), digit(kFour1024, 285, 17655)},
        .colonDots = {{{7455, 5100, 300, 420}, {7425, 2670, 300, 420},
                       {10425, 17970, 255, 345}, {7275, 17880, 255, 315}}},
        .minutes = label(2655, 7740, 2295, 435, 24),
        .seconds = label(10260, 7755, 2430, 480, 24),
        .label6 = label(3150, -15, 8970, 630, 27.75),
        .label1 = kLabel1,
        .frame1 = {-360, 17670, 1605, 2025},
        .picture1 = TwipsRect{465, 15330, 13830, 2685},
        .picture1Bordered = true,
    }),
    // FourDigit1280
    withBand(WidthClass::W1280, {
        .designSize = {19200, 14955},
        .segments = Groups{
            digit(kFour1280, 14775, 1590), digit(kFour1280, 10380, 1590),
            digit(kFour1280, 5145, 1590), digit(kFour1280, 690, 1590),
            digit(kFourParked, 6795, 14565), digit(kFourParked, 3795, 14535)},
        .colonDots = {{{9645, 17700, 420, 390}, {9645, 16050, 420, 390},
                       {9300, 3795, 420, 390}, {9285, 6810, 420, 390}}},
        .minutes = label(1950, 9210, 5085, 1065, 48),
        .seconds = label(11745, 9225, 5190, 1020, 48),
        .label6 = label(5205, 15, 8970, 1155, 48),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{2325, 13680, 14955, 5430},
        .frame1 = {-135, 9465, 1605, 3555},
    }),
    // FourDigit1400
    withBand(WidthClass::W1400, {
        .designSize = {22830, 18000},
        .segments = Groups{
            digit(kFourWide, 15900, 1560), digit(kFourWide, 11505, 1560),
            digit(kFourWide, 6270, 1560), digit(kFourWide, 1815, 1560),
            digit(kFourParked, 7920, 14535), digit(kFourParked, 4920, 14505)},
        .colonDots = {{{10770, 17670, 420, 390}, {10770, 16020, 420, 390},
                       {10425, 3765, 420, 390}, {10410, 6780, 420, 390}}},
        .minutes = label(3075, 9180, 5085, 1065, 48),
        .seconds = label(12870, 9195, 5190, 1020, 48),
        .label6 = label(6330, -15, 8970, 1155, 48),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{3450, 11070, 14955, 8010},
        .frame1 = {990, 9435, 1605, 3555},
    }),
    // FourDigit1600
    withBand(WidthClass::W1600, {
        .designSize = {24000, 18000},
        .segments = Groups{
            digit(kFourWide, 17355, 1605), digit(kFourWide, 12960, 1605),
            digit(kFourWide, 7725, 1605), digit(kFourWide, 3270, 1605),
            digit(kFourParked, 9375, 14580), digit(kFourParked, 6375, 14550)},
        .colonDots = {{{12225, 17715, 420, 390}, {12225, 16065, 420, 390},
                       {11880, 3810, 420, 390}, {11865, 6825, 420, 390}}},
        .minutes = label(4530, 9225, 5085, 1065, 48),
        .seconds = label(14325, 9240, 5190, 1020, 48),
        .label6 = label(7785, 30, 8970, 1155, 48),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{4905, 13365, 14955, 5760},
        .frame1 = {2445, 9480, 1605, 3555},
    }),
    // SixDigit640
    withBand(WidthClass::W640, {
        .designSize = {9330, 18000},
        .segments = Groups{
            digit(kSix640, 7965, 975), digit(kSix640, 6525, 975), digit(kSix640, 4800, 975),
            digit(kSix640, 3360, 975), digit(kSix640, 1560, 975), digit(kSix640, 135, 975)},
        .colonDots = {{{2940, 2880, 285, 255}, {2940, 1590, 285, 255},
                       {6120, 1530, 315, 255}, {6120, 2820, 315, 255}}},
        .hours = label(255, 3810, 2430, 600, 27.75),
        .minutes = label(3510, 3780, 2460, 660, 27.75),
        .seconds = label(6690, 3780, 2280, 615, 27.75),
        .label6 = label(2325, 240, 5175, 645, 27.75),
        .label6VisibleAtLoad = true,
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{30, 5190, 9060, 13320},
        .frame1 = {-120, 15810, 885, 3105},
        .text1 = TwipsRect{8160, 5160, 1080, 975},
    }),
    // SixDigit800
    withBand(WidthClass::W800, {
        .designSize = {12330, 18000},
        .segments = Groups{
            digit(kSix800, 10365, 930), digit(kSix800, 8400, 930), digit(kSix800, 6255, 930),
            digit(kSix800, 4275, 930), digit(kSix800, 2160, 930), digit(kSix800, 210, 930)},
        .colonDots = {{{3885, 3420, 375, 255}, {3930, 1755, 285, 255},
                       {8010, 1785, 315, 255}, {8010, 3405, 315, 255}}},
        .hours = label(1200, 4470, 1680, 600, 27.75),
        .minutes = label(5130, 4560, 2025, 705, 27.75),
        .seconds = label(9300, 4530, 2115, 540, 27.75),
        .label6 = label(2460, 15, 8175, 810, 36),
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{-135, 8430, 12375, 9525},
        .frame1 = {-765, 20625, 885, 3975},
    }),
    // SixDigit1024
    withBand(WidthClass::W1024, {
        .designSize = {15615, 18000},
        .segments = Groups{
            SegmentGroupRects{{{12945, 1320, 2220, 300}, {14865, 1320, 300, 2310}, {14865, 3360, 300, 2310},
                               {12945, 5430, 2220, 300}, {12945, 3360, 300, 2310}, {12945, 1320, 300, 2310},
                               {12945, 3360, 2220, 300}}},
            SegmentGroupRects{{{10530, 1320, 2220, 300}, {12450, 1320, 300, 2310}, {12450, 3420, 300, 2310},
                               {10530, 5430, 2220, 300}, {10530, 3420, 300, 2310}, {10530, 1320, 300, 2310},
                               {10530, 3360, 2220, 300}}},
            SegmentGroupRects{{{7860, 1320, 2220, 300}, {9780, 1320, 300, 2310}, {9780, 3420, 300, 2310},
                               {7860, 5430, 2220, 300}, {7860, 3420, 300, 2310}, {7860, 1320, 300, 2310},
                               {7860, 3360, 2220, 300}}},
            SegmentGroupRects{{{5445, 1335, 2220, 300}, {7365, 1335, 300, 2310}, {7365, 3405, 300, 2310},
                               {5445, 5445, 2220, 300}, {5445, 3405, 300, 2310}, {5445, 1335, 300, 2310},
                               {5445, 3375, 2220, 300}}},
            SegmentGroupRects{{{2715, 1320, 2220, 300}, {4635, 1320, 300, 2310}, {4635, 3360, 300, 2310},
                               {2715, 5430, 2220, 300}, {2715, 3360, 300, 2310}, {2715, 1320, 300, 2310},
                               {2715, 3360, 2220, 300}}},
            SegmentGroupRects{{{285, 1320, 2220, 300}, {2205, 1320, 300, 2310}, {2205, 3390, 300, 2310},
                               {285, 5415, 2220, 300}, {285, 3375, 300, 2310}, {285, 1320, 300, 2310},
                               {285, 3345, 2220, 300}}}},
        .colonDots = {{{5055, 4110, 255, 345}, {5055, 2460, 255, 375},
                       {10170, 2460, 255, 345}, {10185, 4110, 255, 315}}},
        .hours = label(930, 5835, 2970, 675, 27.75),
        .minutes = label(6000, 5865, 3450, 705, 27.75),
        .seconds = label(10860, 5850, 4035, 660, 27.75),
        .label6 = label(3285, 60, 8970, 1155, 48),
        .label1 = kLabel1,
        .giantCoverFrame = TwipsRect{1155, 11325, 13710, 6630},
        .frame1 = {1215, 18060, 1605, 5085},
    }),
    // SixDigit1280
    withBand(WidthClass::W1280, {
        .designSize = {19200, 15360},
        .segments = Groups{
            digit(kSixWide, 16350, 1815), digit(kSixWide, 13320, 1815), digit(kSixWide, 9810, 1815),
            digit(kSixWide, 6795, 1815), digit(kSixWide, 3270, 1815), digit(kSixWide, 270, 1815)},
        .colonDots = {{{6120, 4980, 420, 390}, {6120, 3330, 420, 390},
                       {12660, 3375, 420, 390}, {12660, 5025, 420, 390}}},
        .hours = label(780, 7320, 4800, 1695, 72),
        .minutes = label(7005, 7335, 5145, 1560, 72),
        .seconds = label(13635, 7395, 4980, 1380, 72),
        .label6 = label(2580, 0, 13305, 1680, 72),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{1260, 11280, 15915, 6825},
        .frame1 = {-30, 18120, 1605, 6285},
    }),
    // SixDigit1400
    withBand(WidthClass::W1400, {
        .designSize = {21000, 15360},
        .segments = Groups{
            digit(kSixWide, 17295, 1800), digit(kSixWide, 14265, 1800), digit(kSixWide, 10755, 1800),
            digit(kSixWide, 7740, 1800), digit(kSixWide, 4215, 1800), digit(kSixWide, 1215, 1800)},
        .colonDots = {{{7065, 4965, 420, 390}, {7065, 3315, 420, 390},
                       {13605, 3360, 420, 390}, {13605, 5010, 420, 390}}},
        .hours = label(1725, 7305, 4800, 1695, 72),
        .minutes = label(7950, 7320, 5145, 1560, 72),
        .seconds = label(14580, 7380, 4980, 1380, 72),
        .label6 = label(3525, -15, 13305, 1680, 72),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{2205, 11265, 15915, 6825},
        .frame1 = {915, 18105, 1605, 6285},
    }),
    // SixDigit1600
    withBand(WidthClass::W1600, {
        .designSize = {24000, 18000},
        .segments = Groups{
            digit(kSixWide, 18390, 1860), digit(kSixWide, 15360, 1860), digit(kSixWide, 11850, 1860),
            digit(kSixWide, 8835, 1860), digit(kSixWide, 5310, 1860), digit(kSixWide, 2310, 1860)},
        .colonDots = {{{8160, 5025, 420, 390}, {8160, 3375, 420, 390},
                       {14700, 3420, 420, 390}, {14700, 5070, 420, 390}}},
        .hours = label(2820, 7365, 4800, 1695, 72),
        .minutes = label(9045, 7380, 5145, 1560, 72),
        .seconds = label(15675, 7440, 4980, 1380, 72),
        .label6 = label(5460, 45, 13305, 1680, 72),
        .label1 = kLabel1,
        .label1Hidden = true,
        .giantCoverFrame = TwipsRect{3300, 11325, 15915, 6825},
        .frame1 = {2010, 18165, 1605, 6285},
    }),
}};
#pragma GCC diagnostic pop
// clang-format on

// Rows are written in variant order; a row under the wrong variant would still compile, so pin
// a few places that only one row has.
static_assert(kRows[variantIndex({DigitCount::Six, WidthClass::W1024})].segments[5][3].top == 5415);
// TwoDigit1024 is the only row that sets secondsIsLabel8, so if the rows shifted by even one
// place, this would find the default false and fail the build.
static_assert(kRows[variantIndex({DigitCount::Two, WidthClass::W1024})].secondsIsLabel8);
// FourDigit1024 is the only row that leaves giantCoverFrame empty; every other row names one.
static_assert(!kRows[variantIndex({DigitCount::Four, WidthClass::W1024})].giantCoverFrame);
// Only FourDigit1024 sets picture1Bordered, so this pins the same row from a second field.
static_assert(kRows[variantIndex({DigitCount::Four, WidthClass::W1024})].picture1Bordered);

// Runs at compile time over every row and rejects any segment bar or colon dot whose width or
// height is zero or negative, so a typo there stops the build instead of leaving a bar that never
// shows. Labels, frames and the lower band are not checked.
constexpr bool allRectsHaveArea() {
    // Per row this covers six groups of seven bars, parked and spare groups included, plus the
    // four colon dots.
    for (const DisplayGeometry& g : kRows) {
        for (const SegmentGroupRects& group : g.segments)
            for (const TwipsRect& r : group)
                if (r.width <= 0 || r.height <= 0)
                    return false;
        for (const TwipsRect& r : g.colonDots)
            if (r.width <= 0 || r.height <= 0)
                return false;
    }
    return true;
}
// Evaluated by the compiler, so this check costs nothing at run time.
static_assert(allRectsHaveArea());

} // namespace

// Returns a reference into the constant table, valid for the whole run, so callers can keep it;
// DisplayWindow holds one as geometry_. The row is found through variantIndex, which is why kRows
// must stay in variant order.
const DisplayGeometry& geometryFor(DisplayVariant v) {
    return kRows[variantIndex(v)];
}

// Makes the internal constexpr helper available to other files; the value is the full class screen
// in twips, for example 9600 x 7200 for W640.
TwipsSize classScreenTwips(WidthClass w) {
    return screenTwips(w);
}

} // namespace quorvane
