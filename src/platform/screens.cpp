// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screens.h"

#include "core/screenfit.h"
#include "platform/windowhints.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quorvane {

QMargins likelyFrameMargins(const QWidget* w) {
    if (const std::optional<QMargins> own = frameExtents(w))
        return *own;
    if (w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != w && other->isVisible() && !other->windowFlags().testFlag(Qt::FramelessWindowHint))
            if (const std::optional<QMargins> m = frameExtents(other); m && !m->isNull())
                return *m;
    return {};
}

QScreen* audienceScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int i =
        quorvane::audienceScreen(int(screens.size()), int(screens.indexOf(QGuiApplication::primaryScreen())));
    return i < 0 ? nullptr : screens.at(i);
}

QScreen* screenAfter(const QScreen* current) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int i = nextScreen(int(screens.indexOf(current)), int(screens.size()));
    return i < 0 ? nullptr : screens.at(i);
}

bool severalScreens() {
    return QGuiApplication::screens().size() > 1;
}

KeepOnScreen::KeepOnScreen(QWidget* window, QSize designedFor)
    : QObject(window), window_(window), designedFor_(designedFor) {
    window_->installEventFilter(this);
}

bool KeepOnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // The window manager's frame comes after the first show; by the first activation it
        // is there.
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || ((type == QEvent::Move || type == QEvent::WindowActivate) &&
                                     frameExtents(window_) != fittedFrame_))
            fit();
    }
    return QObject::eventFilter(watched, event);
}

void KeepOnScreen::fit() {
    const QScreen* screen = window_->screen();
    if (!screen || screen->geometry().size() == designedFor_)
        return;
    fittedFrame_ = frameExtents(window_);
    const QMargins margins = likelyFrameMargins(window_);
    const QRect frame = window_->geometry().marginsAdded(margins);
    const QPoint to = keepInside(frame, screen->availableGeometry());
    if (to != frame.topLeft())
        window_->setGeometry(window_->geometry().translated(to - frame.topLeft()));
}

} // namespace quorvane
