// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the eighteen display windows differ in behaviour: one row per variant, indexed by
// `variantIndex`. Geometry (and so which controls a window has at all) is in layout.h; captions,
// fonts and which handler does what are here. DisplayWindow reads these columns and never asks
// which window it is.

#include "core/panelcontrols.h"
#include "core/variant.h"

#include <array>
#include <cstdint>
#include <span>

namespace quorvane {

// What a change of the window's size or state does.
enum class ResizeAction {
    None,
    TimeLeftCaption, // "Time Left" in the normal state, empty otherwise
    EnableSetalarm,
};

// Controls of the display that are windows of their own, and so lie above the painted digits.
enum class ChildControl {
    Frame1,
    Frame2,
    Picture1,
    Text1,
    GiantCoverFrame,
    Nowtime,
    Minimize,
    Bright,
    Medium,
    Dim,
    StopAlarm,
    Setalarm,
    Silence1,
    AlarmCover,
    AlarmCoverStartText,
    AlarmCoverBtn,
};
inline constexpr std::size_t kChildControlCount = static_cast<std::size_t>(ChildControl::AlarmCoverBtn) + 1;

// Stacking, topmost first. A control the window does not have is skipped.
// clang-format off
inline constexpr std::array<ChildControl, 15> kStackSmall{
    ChildControl::Frame2, ChildControl::Picture1, ChildControl::GiantCoverFrame,
    ChildControl::AlarmCoverStartText, ChildControl::AlarmCover, ChildControl::AlarmCoverBtn,
    ChildControl::Silence1, ChildControl::Minimize, ChildControl::Bright, ChildControl::Medium,
    ChildControl::Dim, ChildControl::Text1, ChildControl::Nowtime, ChildControl::Setalarm,
    ChildControl::StopAlarm};
inline constexpr std::array<ChildControl, 16> kStack1024{
    ChildControl::Frame2, ChildControl::Picture1, ChildControl::GiantCoverFrame,
    ChildControl::AlarmCoverStartText, ChildControl::AlarmCover, ChildControl::AlarmCoverBtn,
    ChildControl::Silence1, ChildControl::Minimize, ChildControl::Bright, ChildControl::Medium,
    ChildControl::Dim, ChildControl::Text1, ChildControl::StopAlarm, ChildControl::Nowtime,
    ChildControl::Frame1, ChildControl::Setalarm};
inline constexpr std::array<ChildControl, 13> kStackLarge{
    ChildControl::GiantCoverFrame, ChildControl::AlarmCoverStartText, ChildControl::AlarmCover,
    ChildControl::AlarmCoverBtn, ChildControl::Silence1, ChildControl::Frame1, ChildControl::Setalarm,
    ChildControl::Nowtime, ChildControl::StopAlarm, ChildControl::Bright, ChildControl::Medium,
    ChildControl::Dim, ChildControl::Minimize};
// clang-format on

// The 640 and 800 windows keep `Frame1` just above the digits, below everything else.
inline constexpr std::array<ChildControl, 16> kStackSmallWithFrame1 = [] {
    std::array<ChildControl, 16> all{};
    for (std::size_t i = 0; i < kStackSmall.size(); ++i)
        all[i] = kStackSmall[i];
    all[kStackSmall.size()] = ChildControl::Frame1;
    return all;
}();

struct DisplayRow {
    DisplayVariant variant;
    const char* label2Caption;
    ResizeAction resize;
    PanelControls hiddenInUp;
    // `Seg6` elements the dark phase paints black; the rest stay full red (where the layout parks
    // `Seg6` out of sight, only its right-hand bars go dark).
    std::uint8_t seg6DarkElements;
    const char* stopAlarmCaption;
    double stopAlarmPointSize;
    double coverResetPointSize; // 0: the reset leaves the alarm cover alone
    bool levelReset;            // the reset shows Bright as the selected level
    bool coverHandlers;         // `Alarmcoverbtn` and a click on `Alarmcoverstarttext` act
    bool mediumKeepsButtons;    // Medium repaints the digits but leaves the button colours
    const char* silence1Caption;
    const char* alarmCoverBtnCaption;
    double alarmCoverPointSize;
    double alarmCoverStartTextPointSize;
    const char* brightName; // the level buttons' object names
    const char* mediumName;
    const char* dimName;
    std::span<const ChildControl> stacking;
    // `Shape1(0)` ... `Shape1(3)` that a screen of the class shows, bit i for `Shape1(i)`.
    std::uint8_t seenDots;
};

namespace rows {
inline constexpr std::uint16_t kUpA =
    PanelText3 | PanelText2 | PanelLabel2 | PanelLabel6 | PanelText1 | PanelLabel4 | PanelLabel5;
inline constexpr std::uint16_t kUpB = PanelText3 | PanelLabel2 | PanelLabel6;
inline constexpr std::uint16_t kUpFour800 = PanelText3 | PanelText2 | PanelLabel2 | PanelLabel6 | PanelLabel5;
inline constexpr std::uint16_t kUpFour1280 =
    PanelText2 | PanelText3 | PanelLabel2 | PanelLabel5 | PanelLabel6 | PanelShape1 | PanelShape2;
inline constexpr std::uint16_t kUpSixLarge = PanelText1 | PanelText2 | PanelText3 | PanelLabel2 |
                                             PanelLabel4 | PanelLabel5 | PanelLabel6 | PanelShape1 |
                                             PanelShape2 | PanelShape3 | PanelShape4;
inline constexpr std::uint8_t kRightBars = 0b0000110;
inline constexpr std::uint8_t kWhole = 0b1111111;
inline constexpr std::uint8_t kNoDots = 0b0000;
inline constexpr std::uint8_t kSecondsDots = 0b1100;
inline constexpr std::uint8_t kMinutesDots = 0b0011; // FourDigit1024's pair
inline constexpr std::uint8_t kAllDots = 0b1111;

inline constexpr const char* kStop640 = " STOP / RESET   ALARM";
inline constexpr const char* kStop800 = "STOP / RESET  ALARM";
inline constexpr const char* kStop = " STOP / RESET ALARM";
inline constexpr const char* kDate640 = "Todays Date";
inline constexpr const char* kDate = "Today's Date";
inline constexpr const char* kSilence640 = "With Sound Check ";
inline constexpr const char* kSilence = "With  Sound Check";
inline constexpr const char* kCloseCover = "Close Alarm Setup";
inline constexpr const char* kCoverCover = "Cover Alarm Setup";

constexpr DigitCount D2 = DigitCount::Two;
constexpr DigitCount D4 = DigitCount::Four;
constexpr DigitCount D6 = DigitCount::Six;
constexpr WidthClass W640 = WidthClass::W640;
constexpr WidthClass W800 = WidthClass::W800;
constexpr WidthClass W1024 = WidthClass::W1024;
constexpr WidthClass W1280 = WidthClass::W1280;
constexpr WidthClass W1400 = WidthClass::W1400;
constexpr WidthClass W1600 = WidthClass::W1600;
constexpr ResizeAction None = ResizeAction::None;
constexpr ResizeAction TimeLeft = ResizeAction::TimeLeftCaption;
constexpr ResizeAction Setalarm = ResizeAction::EnableSetalarm;
constexpr std::span<const ChildControl> kSmall{kStackSmallWithFrame1};
constexpr std::span<const ChildControl> kMid{kStack1024};
constexpr std::span<const ChildControl> kLarge{kStackLarge};
} // namespace rows

// clang-format off
inline constexpr std::array<DisplayRow, kVariantCount> kDisplayRows = [] {
    using namespace rows;
    return std::array<DisplayRow, kVariantCount>{{
    //  variant       Label2    resize    up-hidden  Seg6 dark   StopAlarm      pt     cover  level  cover  Medium  Silence1     Alarmcoverbtn cover  start  level buttons                              stacking  dots seen
    //                                                                                 reset  reset  hndlr  keeps                                   pt     text pt
    {{D2, W640},  kDate640, Setalarm, kUpA,      kRightBars, kStop640, 8.25, 22, true,  true,  false, kSilence640, kCloseCover, 48, 18,    "Bright1024", "Medium1024", "Dim1024", kSmall, kNoDots},
    {{D2, W800},  kDate,    None,     kUpB,      kRightBars, kStop800, 13.5, 28, true,  true,  false, kSilence,    kCloseCover, 72, 27.75, "Bright1024", "Medium1024", "Dim1024", kSmall, kNoDots},
    {{D2, W1024}, kDate,    TimeLeft, kUpB,      kRightBars, kStop,    13.5, 0,  false, true,  false, kSilence,    kCoverCover, 72, 26.25, "Bright1024", "Medium1024", "Dim1024", kMid, kNoDots},
    {{D2, W1280}, kDate,    None,     kUpB,      kRightBars, kStop,    18,   0,  true,  true,  false, kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kNoDots},
    {{D2, W1400}, kDate,    None,     kUpB | PanelLabel10, kRightBars, kStop, 18, 0, true, true, false, kSilence, kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kNoDots},
    {{D2, W1600}, kDate,    None,     kUpB,      kRightBars, kStop,    18,   0,  true,  true,  false, kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kNoDots},
    {{D4, W640},  kDate640, Setalarm, kUpA,      kRightBars, kStop640, 8.25, 22, true,  true,  false, kSilence640, kCloseCover, 48, 18,    "Bright1024", "Medium1024", "Dim1024", kSmall, kSecondsDots},
    {{D4, W800},  kDate,    None,     kUpFour800, kRightBars, kStop800, 13.5, 28, true, true,  false, kSilence,    kCloseCover, 72, 27.75, "Bright1024", "Medium1024", "Dim1024", kSmall, kSecondsDots},
    {{D4, W1024}, kDate,    TimeLeft, kUpA,      kRightBars, kStop,    13.5, 28, true,  true,  false, kSilence,    kCoverCover, 72, 26.25, "Bright1024", "Medium1024", "Dim1024", kMid, kMinutesDots},
    {{D4, W1280}, kDate,    None,     kUpFour1280, kRightBars, kStop,  18,   36, true,  true,  false, kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kSecondsDots},
    {{D4, W1400}, kDate,    None,     kUpFour1280, kWhole,   kStop,    18,   0,  false, true,  true,  kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kSecondsDots},
    {{D4, W1600}, kDate,    None,     kUpB | PanelText2, kWhole, kStop, 18,  0,  false, true,  true,  kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kSecondsDots},
    {{D6, W640},  kDate640, TimeLeft, kUpA,      kWhole,     kStop640, 8.25, 0,  false, false, false, kSilence640, kCloseCover, 48, 18,    "Bright1024", "Medium1024", "Dim1024", kSmall, kAllDots},
    {{D6, W800},  kDate,    TimeLeft, kUpA,      kWhole,     kStop800, 13.5, 0,  false, true,  false, kSilence,    kCloseCover, 72, 27.75, "Bright1024", "Medium1024", "Dim1024", kSmall, kAllDots},
    {{D6, W1024}, kDate,    TimeLeft, kUpA,      kWhole,     kStop,    13.5, 28, true,  true,  false, kSilence,    kCoverCover, 72, 26.25, "Bright1024", "Medium1024", "Dim1024", kMid, kAllDots},
    {{D6, W1280}, kDate,    TimeLeft, kUpSixLarge, kWhole,   kStop,    18,   36, true,  true,  false, kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kAllDots},
    {{D6, W1400}, kDate,    TimeLeft, kUpSixLarge, kWhole,   kStop,    18,   0,  false, false, false, kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kAllDots},
    {{D6, W1600}, kDate,    TimeLeft, kUpA,      kWhole,     kStop,    18,   0,  false, false, false, kSilence,    kCoverCover, 72, 36,    "Bright1280", "Medium1280", "Dim1280", kLarge, kAllDots},
    }};
}();
// clang-format on

static_assert(kDisplayRows.size() == kVariantCount);
static_assert(
    [] {
        for (std::size_t i = 0; i < kDisplayRows.size(); ++i)
            if (variantIndex(kDisplayRows[i].variant) != i)
                return false;
        return true;
    }(),
    "rows follow variantIndex");
static_assert([] {
    for (const DisplayRow& r : kDisplayRows)
        if (r.seg6DarkElements == 0 || r.seg6DarkElements > rows::kWhole || r.stopAlarmPointSize <= 0)
            return false;
    return true;
}());

constexpr const DisplayRow& displayRow(DisplayVariant v) {
    return kDisplayRows[variantIndex(v)];
}

} // namespace quorvane
