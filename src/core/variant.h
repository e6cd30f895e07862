// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The eighteen display variants: a digit count and a width class name one display window
// (`SixDigit1024`) and its timer panel (`TimerSixDigit1024`). Every per-variant table in
// src/display and src/timer is indexed by `variantIndex`.

#include <QString>
#include <array>
#include <cstddef>
#include <optional>

namespace quorvane {

enum class DigitCount : int { Two = 2, Four = 4, Six = 6 };
enum class WidthClass : int {
    W640 = 640,
    W800 = 800,
    W1024 = 1024,
    W1280 = 1280,
    W1400 = 1400,
    W1600 = 1600
};

inline constexpr std::array<DigitCount, 3> kDigitCounts{DigitCount::Two, DigitCount::Four, DigitCount::Six};
inline constexpr std::array<WidthClass, 6> kWidthClasses{WidthClass::W640,  WidthClass::W800,
                                                         WidthClass::W1024, WidthClass::W1280,
                                                         WidthClass::W1400, WidthClass::W1600};
inline constexpr std::size_t kVariantCount = kDigitCounts.size() * kWidthClasses.size();

struct DisplayVariant {
    DigitCount digits;
    WidthClass width;
    friend constexpr bool operator==(DisplayVariant, DisplayVariant) = default;
};

// Two-digit variants first, each digit count in ascending width: TwoDigit640 is 0, SixDigit1600 is 17.
constexpr std::size_t variantIndex(DisplayVariant v) {
    std::size_t d = v.digits == DigitCount::Two ? 0 : v.digits == DigitCount::Four ? 1 : 2;
    std::size_t w = 0;
    while (kWidthClasses[w] != v.width)
        ++w;
    return d * kWidthClasses.size() + w;
}

constexpr DisplayVariant variantAt(std::size_t index) {
    return {kDigitCounts[index / kWidthClasses.size()], kWidthClasses[index % kWidthClasses.size()]};
}

inline constexpr auto kAllVariants = [] {
    std::array<DisplayVariant, kVariantCount> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = variantAt(i);
    return all;
}();

static_assert(variantIndex({DigitCount::Six, WidthClass::W1600}) == 17);
static_assert(variantAt(variantIndex({DigitCount::Four, WidthClass::W1024})).width == WidthClass::W1024);

constexpr int digitCount(DisplayVariant v) {
    return static_cast<int>(v.digits);
}
constexpr int widthPixels(DisplayVariant v) {
    return static_cast<int>(v.width);
}

// The height of the screen a width class is made for, in pixels at 96 dpi: 640 x 480, 800 x 600,
// 1024 x 768, 1280 x 1024, 1400 x 1050, 1600 x 1200.
constexpr int classScreenHeight(WidthClass w) {
    switch (w) {
    case WidthClass::W640:
        return 480;
    case WidthClass::W800:
        return 600;
    case WidthClass::W1024:
        return 768;
    case WidthClass::W1280:
        return 1024;
    case WidthClass::W1400:
        return 1050;
    case WidthClass::W1600:
        return 1200;
    }
    return 0;
}

// "SixDigit1024"
QString displayWindowName(DisplayVariant v);
// "TimerSixDigit1024"
QString timerPanelName(DisplayVariant v);
// Inverse of displayWindowName; nullopt for any other text.
std::optional<DisplayVariant> variantFromDisplayName(const QString& name);

} // namespace quorvane
