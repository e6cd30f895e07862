// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/caretrest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace quorvane {

// The desktop's flash time is read once, before any rest can set it to zero, so each later restore
// puts back this value. The single-shot timer starts at once, so the caret rests even if no input
// ever comes.
CaretRest::CaretRest(std::chrono::milliseconds after, QObject* parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    idle_.setSingleShot(true);
    idle_.setInterval(after);
    connect(&idle_, &QTimer::timeout, this, &CaretRest::rest);
    qApp->installEventFilter(this);
    idle_.start();
}

CaretRest::~CaretRest() {
    if (resting_)
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

// Only key presses, mouse presses and focus changes count as work: each one wakes a resting caret
// and restarts the countdown. Mouse moves neither wake the caret nor delay its rest.
bool CaretRest::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        if (resting_) {
            resting_ = false;
            QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
        }
        idle_.start();
        break;
    default:
        break;
    }
    // Always hands the event on, so the filter never swallows input.
    return QObject::eventFilter(watched, event);
}

void CaretRest::rest() {
    resting_ = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

} // namespace quorvane
