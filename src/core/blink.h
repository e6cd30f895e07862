// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alarm blink: two 200 ms timers, `Flash1` (its tick paints the dark phase) and `Flash2`
// (its tick paints the lit phase), hand over to each other. Their enabled flags are the whole
// state; the colours last painted are the only trace of the phase that ran. The display window
// keeps the flags in its two WindowTimers and asks `blinkOn` what each event does.

#include <cstdint>
#include <optional>

namespace quorvane {

struct BlinkFlags {
    bool flash1 = false;
    bool flash2 = false;
    friend constexpr bool operator==(BlinkFlags, BlinkFlags) = default;
};

enum class BlinkState { Idle, DarkPending, LitPending, BothArmed };

constexpr BlinkState blinkState(BlinkFlags f) {
    if (f.flash1 && f.flash2)
        return BlinkState::BothArmed;
    if (f.flash1)
        return BlinkState::DarkPending;
    if (f.flash2)
        return BlinkState::LitPending;
    return BlinkState::Idle;
}

enum class BlinkPhase { Dark, Lit };

enum class BlinkEvent {
    EnableFlash1, // the count starts blinking (end of count, pre-flash)
    Flash1Tick,
    Flash2Tick,
    Reset, // the count stops blinking, or `StopAlarm`: both off, digits lit if they were dark
};

struct BlinkStep {
    BlinkFlags after;
    std::optional<BlinkPhase> painted;
    friend constexpr bool operator==(const BlinkStep&, const BlinkStep&) = default;
};

// Enabling a timer that is enabled already leaves its pending tick alone (WindowTimer), which is
// why a tick of one timer while both are armed simply lets the other tick on: the two merge back
// into one alternating cycle within a period.
constexpr BlinkStep blinkOn(BlinkEvent event, BlinkFlags before) {
    switch (event) {
    case BlinkEvent::EnableFlash1:
        return {{true, before.flash2}, std::nullopt};
    case BlinkEvent::Flash1Tick:
        return {{false, true}, BlinkPhase::Dark};
    case BlinkEvent::Flash2Tick:
        return {{true, false}, BlinkPhase::Lit};
    case BlinkEvent::Reset:
        // Only a pending lit phase means the digits are dark now; before the first dark phase
        // they still wear the chosen level, which a lit phase would turn full red.
        return {{false, false}, before.flash2 ? std::optional(BlinkPhase::Lit) : std::nullopt};
    }
    return {before, std::nullopt};
}

// Whether the dark phase paints element `element` of group `group` (0 = `Seg1` ... 5 = `Seg6`)
// black. `Seg1` ... `Seg5` go dark whole; of `Seg6` only the elements a window's row names, since
// some layouts park `Seg6` out of sight and darken only its right-hand bars.
constexpr bool darkInDarkPhase(int group, int element, std::uint8_t seg6DarkElements) {
    constexpr int kSeg6 = 5;
    return group != kSeg6 || ((seg6DarkElements >> element) & 1u) != 0;
}

} // namespace quorvane
