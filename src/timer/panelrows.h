// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What differs between the eighteen timer panels, one row each, indexed by `variantIndex`.
// Everything a row does not hold follows TimerSixDigit1024's arrangement (timerpanel.cpp), and
// what depends on the digit count alone is in count.h (`limitsFor`).

#include "core/twipsrect.h"
#include "core/variant.h"

#include <QStringView>
#include <array>

namespace quorvane {

// Where an entry field the panel does not show lies.
enum class FieldPlace {
    // Read, shown and reachable by the keyboard. Six-digit rows must have both fields this way,
    // and four-digit rows must have Text2 this way.
    Visible,
    // buildControls puts it 300 twips below the client height and gives it NoFocus. The caption
    // label above it ("Hrs" or "Min") is also put below the window.
    BelowWindow, // read, but outside the client area and out of the tab order
    InsideBlack, // inside, borderless black on black, holding "00:" and a line break
    // buildControls makes no widget, so that field pointer is null. Every use of hoursField_ or
    // minutesField_ checks for null, and readEntries leaves that entry number as it was.
    Absent,      // not read: its number stays 0
};

// Only TimerFourDigit1024 uses PauseAndDark. Both kinds call silence() and enable Start. Only
// Silence also enables Stop and writes 00:00:00 into the pre-flash field, and only PauseAndDark
// acts on key release, calling endBlinking.
enum class SilenceKey {
    Silence,      // mutes, pauses, stops the flashing, arms Stop and the pre-flash at 00:00:00
    PauseAndDark, // mutes, pauses and stops the flashing; a key release ends both blink timers
};

// Every rectangle is in twips as left, top, width, height. The panel's fixed size comes from
// window's width and height, and unplaced controls are scaled from the 8940 x 3150 model by their
// ratio to it.
struct PanelRow {
    // placeOnScreen uses left and top only when the screen has the variant's class size. On any
    // other screen the panel is centred at the bottom.
    TwipsRect window; // client area on the screen
    TwipsRect start;  // also where Stop goes at the end of a count and Reset after Stop
    // Where Reset puts Stop. The static check below requires it to end left of Start.
    TwipsRect stopRest;
    // Where Stop is placed when the panel is built, disabled until Start.
    TwipsRect stopAtCreation;
    // Where Reset puts itself. Its left edge centres Pause between Start and Reset, and its right
    // edge, capped at the window width, bounds the silence key's target.
    TwipsRect resetRest;
    TwipsRect resetAtCreation;
    // Only TimerSixDigit640 sets one (645). It is used only when the count ends with EndOfCount;
    // other endings give Stop Start's width.
    int endOfCountStopWidth; // 0: Start's width
    // The Hours field (Text1) and its "Hrs" label. Text3, the seconds field, is always visible.
    FieldPlace text1;
    // The Minutes field (Text2) and its "Min" label.
    FieldPlace text2;
    // False only for TimerTwoDigit1400 and TimerFourDigit1400. There Reset leaves the no-time and
    // no-flash options as they are.
    bool resetClearsOptions;
    SilenceKey silenceKey;
    // Text of the grey hint under the stop-time field, shown only in count-up mode.
    QStringView label9;
    // Tooltip of the stop-time field, Text4.
    QStringView text4Tip;
    // Caption of the silence key's button. It is empty in most rows, where the disabled "SpaceBar
    // is Timer Pause" hint over it carries the text.
    QStringView silenceAlarmCaption;
    // Grey text right-aligned just below the silence key's target. Only TimerTwoDigit640 has any.
    QStringView label7;
    // Only TimerSixDigit1400 overrides the digit count's message.
    QStringView stopLimitMessage; // empty: the digit count's own
};

// clang-format off
inline constexpr std::array<PanelRow, kVariantCount> kPanelRows{{
    // TimerTwoDigit640
    {{1140, 5430, 7530, 2685}, {4605, 105, 570, 345}, {3705, 90, 810, 900}, {3705, 90, 810, 900}, {5940, 90, 1185, 345}, {5940, 90, 1185, 345}, 0,
     FieldPlace::BelowWindow, FieldPlace::BelowWindow, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example:  30 Seconds  would be 00:00:30",
     u"Use this Format 00:00:00", u"", u"SpaceBar is Alarm Silence", u""},
    // TimerTwoDigit800
    {{1350, 7635, 8445, 2640}, {4350, 150, 615, 375}, {3360, 150, 840, 975}, {3360, 150, 840, 975}, {5850, 150, 2370, 360}, {5805, 120, 2370, 360}, 0,
     FieldPlace::Absent, FieldPlace::Absent, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 30 Seconds  would be 00:00:30",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerTwoDigit1024
    {{3345, 8730, 8340, 2715}, {4260, 90, 690, 315}, {3255, 90, 915, 975}, {3255, 105, 915, 975}, {5805, 90, 2190, 315}, {5805, 90, 2190, 315}, 0,
     FieldPlace::Absent, FieldPlace::Absent, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 1 Hour 30 Seconds would be 00:00:30",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerTwoDigit1280
    {{5280, 12120, 10035, 3495}, {4950, 225, 615, 375}, {3630, 225, 1020, 1125}, {3630, 255, 1020, 1125}, {6645, 225, 3165, 375}, {6645, 225, 3165, 375}, 0,
     FieldPlace::Absent, FieldPlace::Absent, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example:  30 Seconds would be 00:00:30",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerTwoDigit1400
    {{5760, 12225, 10530, 3360}, {5085, 180, 615, 375}, {3870, 180, 1050, 1125}, {3870, 180, 1050, 1125}, {6540, 180, 3450, 390}, {6540, 180, 3450, 390}, 0,
     FieldPlace::Absent, FieldPlace::Absent, false, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00 Example: 30 Seconds would be 00:00:30",
     u"Use this Format 00:00:00", u"Silence Alarm", u"", u""},
    // TimerTwoDigit1600
    {{7065, 12420, 10035, 3405}, {4890, 255, 615, 375}, {3915, 255, 900, 1140}, {3915, 255, 900, 1155}, {6285, 255, 3480, 375}, {6285, 255, 3480, 375}, 0,
     FieldPlace::Absent, FieldPlace::Absent, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example:   30 Seconds would be 00:00:30",
     u"Use this Format  00:00:00", u"", u"", u""},
    // TimerFourDigit640
    {{495, 5640, 8160, 2595}, {4815, 120, 615, 375}, {3870, 120, 840, 900}, {3855, 120, 840, 900}, {6255, 120, 1830, 375}, {6240, 105, 1830, 375}, 0,
     FieldPlace::BelowWindow, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example:  30 Minutes would be 00:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerFourDigit800
    {{1545, 8130, 9180, 2820}, {4740, 165, 615, 375}, {3810, 180, 825, 960}, {3810, 165, 825, 960}, {6165, 180, 2415, 360}, {6150, 165, 2415, 360}, 0,
     FieldPlace::BelowWindow, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 30 Minutes would be 00:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerFourDigit1024
    {{3360, 8730, 8445, 2715}, {4590, 120, 690, 315}, {3525, 120, 960, 990}, {3525, 120, 960, 930}, {6135, 120, 2100, 315}, {6105, 105, 2100, 315}, 0,
     FieldPlace::BelowWindow, FieldPlace::Visible, true, SilenceKey::PauseAndDark,
     u"Select Time to Stop Countup Timer   00:00:00  Example:  30 Minutes would be 00:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerFourDigit1280
    {{4725, 11220, 9675, 3300}, {4335, 240, 615, 375}, {3195, 225, 960, 1155}, {3195, 255, 960, 1155}, {6015, 225, 3600, 375}, {6000, 210, 3600, 375}, 0,
     FieldPlace::BelowWindow, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example:  30 Minutes would be 00:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerFourDigit1400
    {{5340, 11820, 10425, 3240}, {5520, 210, 615, 375}, {4335, 210, 1050, 1140}, {4335, 210, 1050, 1140}, {7035, 210, 3510, 390}, {7020, 195, 2850, 390}, 0,
     FieldPlace::InsideBlack, FieldPlace::Visible, false, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00 Example: 30 Minutes would be 00:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerFourDigit1600
    {{7035, 12825, 10455, 3450}, {5070, 195, 615, 375}, {4080, 195, 900, 1140}, {4080, 165, 900, 1140}, {6480, 195, 3540, 375}, {6480, 180, 3540, 375}, 0,
     FieldPlace::BelowWindow, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example:   30 Minutes would be 00:30:00",
     u"Use this Format  00:00:00", u"", u"", u""},
    // TimerSixDigit640
    {{240, 5145, 8760, 2550}, {4875, 90, 615, 300}, {3930, 90, 840, 885}, {3930, 90, 840, 885}, {6285, 90, 2340, 300}, {6285, 90, 2340, 300}, 645,
     FieldPlace::Visible, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 1 Hour 30 Minutes would be 01:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerSixDigit800
    {{1365, 5760, 9390, 2955}, {4800, 120, 615, 375}, {3735, 120, 975, 1005}, {3735, 105, 975, 1005}, {6225, 120, 2955, 375}, {6225, 105, 2955, 375}, 0,
     FieldPlace::Visible, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 1 Hour 30 Minutes would be 01:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerSixDigit1024
    {{3195, 7230, 8940, 3150}, {4290, 120, 615, 375}, {3195, 120, 975, 990}, {3195, 120, 975, 990}, {5790, 120, 2805, 375}, {5775, 120, 2805, 375}, 0,
     FieldPlace::Visible, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 1 Hour 30 Minutes would be 01:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerSixDigit1280
    {{4245, 9630, 10905, 3735}, {5430, 180, 615, 375}, {4080, 180, 1125, 1350}, {4080, 180, 1125, 1350}, {7065, 180, 3315, 390}, {7050, 180, 3315, 390}, 0,
     FieldPlace::Visible, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 1 Hour 30 Minutes would be 01:30:00",
     u"Use this Format 00:00:00", u"", u"", u""},
    // TimerSixDigit1400
    {{5040, 11520, 11040, 3735}, {5580, 225, 615, 375}, {4425, 225, 1050, 1305}, {4425, 210, 1050, 1305}, {7035, 225, 3510, 390}, {7035, 225, 3510, 375}, 0,
     FieldPlace::Visible, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example: 1 Hour 30 Minutes would be 01:30:00",
     u"Use this Format 00:00:00", u"", u"", u"This Timer is limited to UNDER 24 Hours only!"},
    // TimerSixDigit1600
    {{6045, 11535, 11055, 3870}, {5595, 180, 615, 375}, {4440, 180, 1050, 1305}, {4440, 180, 1080, 1305}, {6945, 180, 3840, 375}, {6945, 180, 3840, 375}, 0,
     FieldPlace::Visible, FieldPlace::Visible, true, SilenceKey::Silence,
     u"Select Time to Stop Countup Timer   00:00:00  Example:  1 Hour 30 Minutes would be 01:30:00",
     u"Use this Format  00:00:00", u"Silence Alarm", u"", u""},
}};
// clang-format on

static_assert(kPanelRows.size() == kAllVariants.size());
// Compile-time check that every row keeps the layout and field rules buildControls relies on. A
// failing row stops the build, not the program.
static_assert([] {
    for (std::size_t i = 0; i < kPanelRows.size(); ++i) {
        const PanelRow& r = kPanelRows[i];
        const bool two = variantAt(i).digits == DigitCount::Two;
        const bool six = variantAt(i).digits == DigitCount::Six;
        // Buttons inside the window's width; the fields a digit count needs are there.
        if (r.start.left <= 0 || r.start.right() > r.window.width || r.stopRest.right() > r.start.left)
            return false;
        // Six-digit rows need hours and minutes visible. TimerSixDigit640 passes, for example,
        // with both Visible.
        if (six && (r.text1 != FieldPlace::Visible || r.text2 != FieldPlace::Visible))
            return false;
        // Four- and six-digit rows need the minutes field visible. Two-digit rows may hide or omit
        // both, as TimerTwoDigit800 omits both.
        if (!two && r.text2 != FieldPlace::Visible)
            return false;
    }
    return true;
}());

// Rows follow variantIndex's order. The size assertion checks only the count, so a row out of
// order would still compile and give a panel another variant's layout.
inline const PanelRow& panelRow(DisplayVariant v) {
    return kPanelRows[variantIndex(v)];
}

} // namespace quorvane
