// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windowsystem.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#include <wayland-client-core.h>
#include <xcb/xcb.h>

namespace quorvane {

namespace {

// xcb rather than Xlib: it fails quietly, where Xlib prints its own complaint.
bool x11Reachable() {
    // With null arguments xcb_connect uses DISPLAY. It returns a connection object even on
    // failure, so the error state is checked and the object is still disconnected.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

bool waylandReachable() {
    // Connects to the socket named by WAYLAND_DISPLAY only to see that it answers, then closes it.
    wl_display* d = wl_display_connect(nullptr);
    if (!d)
        return false;
    wl_display_disconnect(d);
    return true;
}

} // namespace

WindowSystem windowSystemFor(const SessionDisplays& session, const std::function<bool()>& x11Reachable,
                             const std::function<bool()>& waylandReachable) {
    // A set QT_QPA_PLATFORM wins over everything, and neither probe runs.
    if (session.userChose)
        return WindowSystem::QtChooses;
    if (session.x11 && session.wayland) {
        // Example: DISPLAY names a dead server and WAYLAND_DISPLAY a live compositor, so the X11
        // probe fails and Wayland is chosen.
        if (x11Reachable())
            return WindowSystem::X11;
        return waylandReachable() ? WindowSystem::Wayland : WindowSystem::QtChooses;
    }
    // Qt would try X11 first and abort without it.
    if (session.wayland)
        return WindowSystem::Wayland;
    // Only DISPLAY set, or neither: Qt's own default is left alone.
    return WindowSystem::QtChooses;
}

// Qt reads QT_QPA_PLATFORM when the application object is made, so this must run before then.
void chooseWindowSystem() {
    const SessionDisplays session{!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"),
                                  !qEnvironmentVariableIsEmpty("DISPLAY"),
                                  !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")};
    switch (windowSystemFor(session, x11Reachable, waylandReachable)) {
    case WindowSystem::QtChooses:
        break;
    case WindowSystem::X11:
        qputenv("QT_QPA_PLATFORM", "xcb");
        break;
    case WindowSystem::Wayland:
        qputenv("QT_QPA_PLATFORM", "wayland");
        break;
    }
}

bool onWayland() {
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

} // namespace quorvane
