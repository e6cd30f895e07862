// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of the user's screens each window belongs on. The launcher and the panel stay on the
// primary screen (the presenter's laptop); the display goes to the first other screen (the
// projector, the TV). With one screen all three share it, as they always have.

#include <QMargins>
#include <QObject>
#include <QSize>
#include <optional>

class QScreen;
class QWidget;

namespace quorvane {

// The screen a display window fills: the first that is not the primary, else the primary.
QScreen* audienceScreen();
// The screen after `current` in the system's list, wrapping round.
QScreen* screenAfter(const QScreen* current);
// True while there is more than one screen.
bool severalScreens();

// The window manager's frame round a top-level window; before it has framed the window, the
// frame of another of our framed windows is the best guess.
QMargins likelyFrameMargins(const QWidget* window);

// Keeps a top-level window wholly inside the available area of its screen: when it is shown,
// and once more when the window manager has put its frame round it. It is moved, never
// resized, and left alone where it fits; a window the user drags off the screen stays there.
// On a screen of the size `designedFor` the window keeps the place it was designed for, even
// where that reaches past the screen's edge.
class KeepOnScreen final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeepOnScreen)

public:
    explicit KeepOnScreen(QWidget* window, QSize designedFor = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QWidget* window_;
    QSize designedFor_;
    std::optional<QMargins> fittedFrame_;
};

} // namespace quorvane
