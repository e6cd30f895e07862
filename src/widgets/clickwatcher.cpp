// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/clickwatcher.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace quorvane {

// The watcher is parented to `target` and dies with it. `receiver_` is the widget whose events are
// filtered, and it differs from `target_` only for scroll areas.
ClickWatcher::ClickWatcher(QWidget* target, Mode mode)
    : QObject(target), target_(target), receiver_(target), mode_(mode) {
    // A multi-line text box gets its mouse through its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
        receiver_ = area->viewport();
    receiver_->installEventFilter(this);
}

bool ClickWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched != receiver_)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Right and middle buttons, and every button on a disabled control, go to the control
    // untouched, even in Replace mode.
    if (mouse->button() != Qt::LeftButton || !target_->isEnabled())
        return false;

    // A handler may close the window, and this watcher with it.
    const bool consume = mode_ == Mode::Replace;
    // If a handler destroyed the watcher, it also destroyed the control it was parented to.
    // Returning true then stops the event from going on.
    const QPointer<ClickWatcher> alive(this);
    switch (type) {
    case QEvent::MouseButtonPress:
        pressed_ = true;
        break;
    case QEvent::MouseButtonDblClick:
        pressed_ = false;
        emit doubleClicked();
        return consume || !alive;
    default: {
        // A release is a click only after a press seen here and only inside the receiver. A press,
        // a drag off the control and a release give nothing. The release after a double-click
        // finds `pressed_` false, so it is no click.
        const bool click = pressed_ && receiver_->rect().contains(mouse->position().toPoint());
        pressed_ = false;
        if (click)
            emit clicked();
        return consume || !alive;
    }
    }
    // Reached only for a press, which emits nothing.
    return consume;
}

} // namespace quorvane
