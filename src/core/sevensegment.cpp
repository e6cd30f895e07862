// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sevensegment.h"

namespace quorvane {

namespace {

// Bits 0 top ... 6 middle. The 6 keeps its top bar and the 9 its bottom bar; the 7 has no upper
// left bar.
// clang-format off
constexpr std::array<GroupMask, 10> kDigitPatterns{
    0b0111111, // 0
    0b0000110, // 1
    0b1011011, // 2
    0b1001111, // 3
    0b1100110, // 4
    0b1101101, // 5
    0b1111101, // 6
    0b0000111, // 7
    0b1111111, // 8
    0b1101111, // 9
};
// Group per character position of hh:nn:ss; -1 for the colons.
constexpr std::array<int, 8> kGroupForPosition{5, 4, -1, 3, 2, -1, 1, 0};
// clang-format on

} // namespace

std::optional<int> groupForPosition(int position) {
    if (position < 1 || position > static_cast<int>(kGroupForPosition.size()))
        return std::nullopt;
    const int group = kGroupForPosition[static_cast<std::size_t>(position - 1)];
    if (group < 0)
        return std::nullopt;
    return group;
}

std::optional<GroupMask> digitPattern(QChar c) {
    if (c < u'0' || c > u'9')
        return std::nullopt;
    return kDigitPatterns[static_cast<std::size_t>(c.unicode() - u'0')];
}

SegmentRefresh refreshSegments(const SegmentPicture& previous, QStringView caption) {
    SegmentRefresh out{previous, false};
    for (int position = 1; position <= static_cast<int>(kGroupForPosition.size()); ++position) {
        const auto group = groupForPosition(position);
        if (!group || position > caption.size())
            continue;
        if (const auto pattern = digitPattern(caption[position - 1]))
            out.picture[static_cast<std::size_t>(*group)] = *pattern;
    }
    // `Frame1` covers the left edge while the hours tens is 0: there TwoDigit1024 parks two
    // elements of `Seg6` that a 0 would light. Texts are compared code by code, never by locale.
    out.frame1Visible = caption.compare(u"10", Qt::CaseSensitive) < 0;
    return out;
}

} // namespace quorvane
