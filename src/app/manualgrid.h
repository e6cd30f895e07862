// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The launcher's hidden grid: eighteen small labels, one per display window, that open it
// whatever the screen size. Columns are digit counts, rows width classes.

#include "core/variant.h"

#include <QStringView>
#include <array>

namespace quorvane {

struct ManualGridLabel {
    QStringView name;
    QStringView caption;
    QStringView toolTip;
    DisplayVariant opens;
    bool busyPointer; // the six-digit column shows the busy pointer, the others leave it alone
    bool centred;
};

inline constexpr int kGridLabelSize = 195; // twips, square

// Left edge of each column (two, four, six digits) and top of each row (1600 at the top).
inline constexpr std::array<int, 3> kGridColumnLefts{7725, 7950, 8175};
inline constexpr std::array<int, 6> kGridRowTops{4755, 4980, 5205, 5415, 5625, 5835};

constexpr int gridLeft(DisplayVariant v) {
    return kGridColumnLefts[variantIndex(v) / kWidthClasses.size()];
}
constexpr int gridTop(DisplayVariant v) {
    return kGridRowTops[kWidthClasses.size() - 1 - variantIndex(v) % kWidthClasses.size()];
}

// clang-format off
inline constexpr std::array<ManualGridLabel, 18> kManualGrid{{
    {u"Label18", u"1600",      u"1600x2", {DigitCount::Two,  WidthClass::W1600}, false, false},
    {u"Label13", u"1400",      u"1400x2", {DigitCount::Two,  WidthClass::W1400}, false, false},
    {u"Label14", u"1280",      u"1280x2", {DigitCount::Two,  WidthClass::W1280}, false, false},
    {u"Label15", u"1024 Form", u"1024x2", {DigitCount::Two,  WidthClass::W1024}, false, true},
    {u"Label16", u"800 Form",  u"800x2",  {DigitCount::Two,  WidthClass::W800},  false, true},
    {u"Label12", u"640 Form",  u"640x2",  {DigitCount::Two,  WidthClass::W640},  false, true},
    {u"Label19", u"1600",      u"1600x4", {DigitCount::Four, WidthClass::W1600}, false, false},
    {u"Label8",  u"1400",      u"1400x4", {DigitCount::Four, WidthClass::W1400}, false, false},
    {u"Label9",  u"1280",      u"1280x4", {DigitCount::Four, WidthClass::W1280}, false, false},
    {u"Label10", u"1024 Form", u"1024x4", {DigitCount::Four, WidthClass::W1024}, false, true},
    {u"Label11", u"800 Form",  u"800x4",  {DigitCount::Four, WidthClass::W800},  false, true},
    {u"Label7",  u"640 Form",  u"640x4",  {DigitCount::Four, WidthClass::W640},  false, true},
    {u"Label17", u"1600",      u"1600x6", {DigitCount::Six,  WidthClass::W1600}, true,  false},
    {u"Label2",  u"1400",      u"1400x6", {DigitCount::Six,  WidthClass::W1400}, true,  false},
    {u"Label1",  u"1280",      u"1280x6", {DigitCount::Six,  WidthClass::W1280}, true,  false},
    {u"Label5",  u"1024 Form", u"1024x6", {DigitCount::Six,  WidthClass::W1024}, true,  true},
    {u"Label4",  u"800 Form",  u"800x6",  {DigitCount::Six,  WidthClass::W800},  true,  true},
    {u"Label3",  u"640 Form",  u"640x6",  {DigitCount::Six,  WidthClass::W640},  true,  true},
}};
// clang-format on

// Every display window has exactly one label.
static_assert([] {
    std::array<int, kVariantCount> seen{};
    for (const ManualGridLabel& l : kManualGrid)
        ++seen[variantIndex(l.opens)];
    for (int n : seen)
        if (n != 1)
            return false;
    return true;
}());

} // namespace quorvane
