// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windowhints.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <vector>

namespace quorvane {

void keepOffTaskbar(QWidget* window, bool off) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window)
        return;
    Display* display = x11->display();
    if (!display)
        return;
    // Not winId(): it marks the window native, and Qt then turns every control of the window's
    // parent (the about window's launcher) into a native window of its own, where an overlay that
    // lets the mouse through, such as a focus ring, swallows the clicks meant for what lies below.
    window->createWinId();
    const Window id = static_cast<Window>(window->internalWinId());
    if (!id)
        return;
    const Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    const std::array<Atom, 2> wanted{XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                                     XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};

    if (window->isVisible()) {
        // A mapped window's state belongs to the window manager: ask it.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = netWmState;
        event.xclient.format = 32;
        event.xclient.data.l[0] = off ? 1 : 0; // add or remove
        event.xclient.data.l[1] = static_cast<long>(wanted[0]);
        event.xclient.data.l[2] = static_cast<long>(wanted[1]);
        event.xclient.data.l[3] = 1; // from a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        // Before mapping the property is ours; Qt keeps atoms it does not know when it adds its own.
        std::vector<Atom> atoms;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, id, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            if (type == XA_ATOM && format == 32) {
                const auto* existing = reinterpret_cast<const Atom*>(data);
                atoms.assign(existing, existing + count);
            }
            XFree(data);
        }
        for (const Atom a : wanted) {
            const auto at = std::find(atoms.begin(), atoms.end(), a);
            if (off && at == atoms.end())
                atoms.push_back(a);
            else if (!off && at != atoms.end())
                atoms.erase(at);
        }
        XChangeProperty(display, id, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }
    XFlush(display);
}

std::optional<bool> minimiseAllowed(const QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    Display* display = x11->display();
    if (!display)
        return std::nullopt;
    std::optional<bool> allowed;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, static_cast<Window>(window->internalWinId()),
                           XInternAtom(display, "_NET_WM_ALLOWED_ACTIONS", False), 0, 64, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            const Atom minimise = XInternAtom(display, "_NET_WM_ACTION_MINIMIZE", False);
            allowed = std::find(atoms, atoms + count, minimise) != atoms + count;
        }
        XFree(data);
    }
    return allowed;
}

void setTransientFor(QWidget* window, QWidget* owner) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window)
        return;
    Display* display = x11->display();
    if (!display)
        return;
    // Not winId(), for the reason given above.
    window->createWinId();
    const Window id = static_cast<Window>(window->internalWinId());
    if (!id)
        return;
    if (owner) {
        owner->createWinId();
        XSetTransientForHint(display, id, static_cast<Window>(owner->internalWinId()));
    } else {
        XDeleteProperty(display, id, XA_WM_TRANSIENT_FOR);
    }
    XFlush(display);
}

std::optional<QMargins> frameExtents(const QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Never create a native window only to ask about it.
    if (!x11 || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    Display* display = x11->display();
    if (!display)
        return std::nullopt;
    std::optional<QMargins> extents;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, static_cast<Window>(window->winId()),
                           XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 4) {
            // Left, right, top, bottom; format 32 comes as longs.
            const auto* v = reinterpret_cast<const long*>(data);
            extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        XFree(data);
    }
    return extents;
}

} // namespace quorvane
