// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from every Qt header that moc sees: Xlib defines Bool, None, Status ... as macros.
#include "platform/x11screensaver.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <xcb/xcb.h>

namespace quorvane {

namespace {

Display* qtDisplay() {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The extension's first event number, or -1 where the server lacks the extension.
int saverEventBase(Display* display) {
    int eventBase = 0;
    int errorBase = 0;
    return XScreenSaverQueryExtension(display, &eventBase, &errorBase) ? eventBase : -1;
}

// Qt reads its X connection through xcb and hands every event to the native filters first, our
// extension's events among them.
class SaverNotifyFilter final : public X11ScreenSaverEvents, public QAbstractNativeEventFilter {
public:
    SaverNotifyFilter(Display* display, int eventBase, std::function<void(bool)> changed)
        : display_(display), notifyType_(eventBase + ScreenSaverNotify), changed_(std::move(changed)) {
        XScreenSaverSelectInput(display_, XDefaultRootWindow(display_), ScreenSaverNotifyMask);
        XFlush(display_);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SaverNotifyFilter() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    Q_DISABLE_COPY_MOVE(SaverNotifyFilter)

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != notifyType_)
            return false;
        // The notify event's second byte is the saver's new state (the generic event's pad0).
        const int state = event->pad0;
        changed_(state == ScreenSaverOn || state == ScreenSaverCycle);
        return false;
    }

private:
    Display* display_;
    int notifyType_;
    std::function<void(bool)> changed_;
};

} // namespace

std::unique_ptr<X11ScreenSaverEvents> X11ScreenSaverEvents::listen(std::function<void(bool on)> changed) {
    Display* display = qtDisplay();
    const int eventBase = display ? saverEventBase(display) : -1;
    if (eventBase < 0)
        return nullptr;
    return std::make_unique<SaverNotifyFilter>(display, eventBase, std::move(changed));
}

bool x11ScreenSaverOn() {
    Display* display = qtDisplay();
    if (!display || saverEventBase(display) < 0)
        return false;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return false;
    const bool on = XScreenSaverQueryInfo(display, XDefaultRootWindow(display), info) != 0 &&
                    info->state == ScreenSaverOn;
    XFree(info);
    return on;
}

void x11SuspendScreenSaver(bool suspend) {
    Display* display = qtDisplay();
    if (!display || saverEventBase(display) < 0)
        return;
    XScreenSaverSuspend(display, suspend ? True : False);
    XFlush(display);
}

} // namespace quorvane
