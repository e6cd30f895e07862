// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screens.h"

#include "core/screenfit.h"
#include "platform/windowhints.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quorvane {

// A window's own frame wins whenever the window manager has reported one; the guesses below are
// only for a window not yet framed.
QMargins likelyFrameMargins(const QWidget* w) {
    if (const std::optional<QMargins> own = frameExtents(w))
        return *own;
    // A frameless window gets no margins and is never given another window's frame.
    if (w->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    // A window's owner is framed alike.
    if (const QWidget* owner = w->parentWidget())
        if (const std::optional<QMargins> theirs = frameExtents(owner))
            return *theirs;
    // Takes the first framed, visible top-level window other than this one, in the order Qt lists
    // them; zero margins are passed over, and with no match the result is zero margins.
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
    // A negative index from the core rule is taken as no screen at all.
    return i < 0 ? nullptr : screens.at(i);
}

QScreen* screenAfter(const QScreen* current) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // indexOf gives -1 when `current` is null or no longer listed; what that means is left to
    // nextScreen.
    const int i = nextScreen(int(screens.indexOf(current)), int(screens.size()));
    return i < 0 ? nullptr : screens.at(i);
}

bool severalScreens() {
    return QGuiApplication::screens().size() > 1;
}

void watchScreenGeometry(QObject* context, const std::function<void(QScreen*)>& changed) {
    const auto watch = [context, changed](QScreen* s) {
        // Each screen's connection is tied to `context`, so it ends with `context` or with the
        // screen, whichever goes first.
        QObject::connect(s, &QScreen::geometryChanged, context, [s, changed] { changed(s); });
    };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    // Screens plugged in later get the same hook through screenAdded.
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, watch);
}

} // namespace quorvane
