// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windowhints.h"

#include "platform/windowsystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace quorvane {

namespace {

Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// A 32-bit property's items (format 32 comes as longs); nothing when it is missing or of another
// type.
std::optional<std::vector<unsigned long>> readProperty(Display* display, Window id, const char* name,
                                                       Atom type, long maxItems) {
    std::optional<std::vector<unsigned long>> items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, XInternAtom(display, name, False), 0, maxItems, False, type,
                           &actualType, &format, &count, &after, &data) == Success &&
        data) {
        if (actualType == type && format == 32) {
            const auto* v = reinterpret_cast<const unsigned long*>(data);
            items.emplace(v, v + count);
        }
        XFree(data);
    }
    return items;
}

// The window's X id, its native window made first if need be; None without a window.
Window nativeId(QWidget* window) {
    if (!window)
        return None;
    // Not winId(): it marks the window native, and Qt then turns every control of the window's
    // parent (the about window's launcher) into a native window of its own, where an overlay that
    // lets the mouse through, such as a focus ring, swallows the clicks meant for what lies below.
    window->createWinId();
    return static_cast<Window>(window->internalWinId());
}

} // namespace

void keepOffTaskbar(QWidget* window, bool off) {
    Display* display = x11Display();
    const Window id = display ? nativeId(window) : None;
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
        std::vector<Atom> atoms =
            readProperty(display, id, "_NET_WM_STATE", XA_ATOM, 64).value_or(std::vector<Atom>{});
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
    Display* display = x11Display();
    if (!display || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const auto atoms = readProperty(display, static_cast<Window>(window->internalWinId()),
                                    "_NET_WM_ALLOWED_ACTIONS", XA_ATOM, 64);
    if (!atoms)
        return std::nullopt;
    const Atom minimise = XInternAtom(display, "_NET_WM_ACTION_MINIMIZE", False);
    return std::find(atoms->begin(), atoms->end(), minimise) != atoms->end();
}

namespace {

void* waylandSurface(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native && window && window->handle() ? native->nativeResourceForWindow("surface", window)
                                                : nullptr;
}

// The compositor learns a window's parent only as the window is mapped (Qt sends
// xdg_toplevel.set_parent then): a shown window is mapped anew to take a new one, and again when
// its parent was mapped anew, which leaves it without one.
void setWaylandParent(QWidget* window, QWidget* owner) {
    static constexpr char kParentSurface[] = "quorvaneParentSurface";
    window->createWinId();
    QWindow* parent = nullptr;
    if (owner) {
        owner->createWinId();
        parent = owner->windowHandle();
    }
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    void* parentSurface = waylandSurface(parent);
    const bool same = handle->transientParent() == parent &&
                      handle->property(kParentSurface).value<void*>() == parentSurface;
    handle->setTransientParent(parent);
    if (!window->isVisible())
        return;
    if (!same) {
        window->hide();
        window->show();
    }
    handle->setProperty(kParentSurface, QVariant::fromValue(parentSurface));
}

} // namespace

bool screenChangeMapsAnew() {
    return onWayland();
}

void setTransientFor(QWidget* window, QWidget* owner) {
    if (window && onWayland()) {
        setWaylandParent(window, owner);
        return;
    }
    Display* display = x11Display();
    const Window id = display ? nativeId(window) : None;
    if (!id)
        return;
    if (owner) {
        XSetTransientForHint(display, id, nativeId(owner));
    } else {
        XDeleteProperty(display, id, XA_WM_TRANSIENT_FOR);
    }
    XFlush(display);
}

std::optional<QMargins> frameExtents(const QWidget* window) {
    Display* display = x11Display();
    // Never create a native window only to ask about it.
    if (!display || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const auto v =
        readProperty(display, static_cast<Window>(window->winId()), "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (!v || v->size() != 4)
        return std::nullopt;
    // Left, right, top, bottom.
    const auto at = [&v](std::size_t i) {
        return int(long((*v)[i]));
    };
    return QMargins(at(0), at(2), at(1), at(3));
}

} // namespace quorvane
