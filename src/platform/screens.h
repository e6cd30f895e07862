// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of the user's screens each window belongs on. The launcher and the panel stay on the
// primary screen (the presenter's laptop); the display goes to the first other screen (the
// projector, the TV). With one screen all three share it, as they always have.

#include <QMargins>

#include <functional>

class QObject;
class QScreen;
class QWidget;

namespace quorvane {

// The screen a display window fills: the first that is not the primary, else the primary.
QScreen* audienceScreen();
// The screen after `current` in the system's list, wrapping round.
QScreen* screenAfter(const QScreen* current);
// True while there is more than one screen.
bool severalScreens();
// Calls `changed` with each screen whose size or place changes, screens added later included, for
// as long as `context` lives.
void watchScreenGeometry(QObject* context, const std::function<void(QScreen*)>& changed);

// The window manager's frame round a top-level window; before it has framed the window, the
// frame of its owner, else of another of our framed windows, is the best guess.
QMargins likelyFrameMargins(const QWidget* window);

} // namespace quorvane
