// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning the count's time text hh:nn:ss into lit segment elements. The display window calls
// `refreshSegments` whenever the text changes; this file decides, the window only paints.
//
// Groups are numbered as the window's `Seg1` (seconds units, index 0) ... `Seg6` (hours tens,
// index 5). Element bits: 0 top, 1 upper right, 2 lower right, 3 bottom, 4 lower left,
// 5 upper left, 6 middle.

#include <QChar>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace quorvane {

inline constexpr int kSegmentGroups = 6;
inline constexpr int kSegmentElements = 7;
inline constexpr std::uint8_t kAllElements = 0x7F;

using GroupMask = std::uint8_t;
// Lit elements of `Seg1` ... `Seg6`.
using SegmentPicture = std::array<GroupMask, kSegmentGroups>;

constexpr bool elementLit(GroupMask mask, int element) {
    return (mask >> element) & 1u;
}

// Which group shows the character at `position` (1 = first) of the time text; none for the
// colons and for positions past the eighth.
std::optional<int> groupForPosition(int position);

// The lit elements of a digit character; none for anything but '0' ... '9'.
std::optional<GroupMask> digitPattern(QChar c);

struct SegmentRefresh {
    SegmentPicture picture;
    bool frame1Visible = false;
};

// One refresh. A character that is no digit (or missing, when the text is short) leaves its
// group as it was in `previous`, so a garbled text never blanks a digit.
SegmentRefresh refreshSegments(const SegmentPicture& previous, QStringView caption);

// The window's picture at load: every group shows an 8.
inline constexpr SegmentPicture kAllEights{kAllElements, kAllElements, kAllElements,
                                           kAllElements, kAllElements, kAllElements};

} // namespace quorvane
