// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about window's endless scroll, free of widgets. The slider's value is at the same time the
// top of the scrolling text in twips, so the value is the whole state.

#include <QString>

namespace quorvane {

struct AboutScroll {
    int min; // minus the text's height: the text then lies above the box
    int max; // the box's height: the text then lies just below it
};

inline constexpr AboutScroll kAboutScroll{-2595, 3075};
inline constexpr int kAboutScrollStep = 15;
inline constexpr int kAboutWrapMargin = 20;

// The value after one tick: up one step, or back to the bottom once the text is (almost) gone.
// A value dragged below the range wraps on the next tick too.
constexpr int aboutScrollStep(int value, AboutScroll range = kAboutScroll) {
    return value < range.min + kAboutWrapMargin ? range.max : value - kAboutScrollStep;
}

// " 1024x 768": each number with a blank where a minus sign would go.
QString aboutResolutionText(int width, int height);

} // namespace quorvane
