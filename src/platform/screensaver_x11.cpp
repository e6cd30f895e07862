// Kept apart from every Qt header that moc sees: Xlib defines Bool, None, Status ... as macros.
#include "platform/screensaver.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace quorvane {

bool x11ScreenSaverOn() {
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return false;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return false;
    const bool on = XScreenSaverQueryInfo(display, XDefaultRootWindow(display), info) != 0 &&
                    info->state == ScreenSaverOn;
    XFree(info);
    return on;
}

} // namespace quorvane
