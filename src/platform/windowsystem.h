// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of Qt's window systems the program runs on, chosen before the application object is
// made; and what that choice means for the windows.

#include <functional>

namespace quorvane {

enum class WindowSystem {
    QtChooses, // the user named one, or there is nothing better to offer
    X11,
    Wayland,
};

struct SessionDisplays {
    bool userChose = false; // QT_QPA_PLATFORM set
    bool x11 = false;       // DISPLAY set
    bool wayland = false;   // WAYLAND_DISPLAY set
};

// Window places and stacking need X11: on a Wayland desktop with XWayland the program runs on X11.
// A DISPLAY that names no reachable server (a stale variable, a missing XAUTHORITY) would abort
// the program, so it runs on Wayland then. The servers are asked only when both are named.
WindowSystem windowSystemFor(const SessionDisplays& session, const std::function<bool()>& x11Reachable,
                             const std::function<bool()>& waylandReachable);

// Sets QT_QPA_PLATFORM as windowSystemFor() decides for this process's environment.
void chooseWindowSystem();

// True when Qt runs on Wayland itself (not on XWayland): the compositor places top-level windows
// and stacks them, and X11 window hints mean nothing.
bool onWayland();

} // namespace quorvane
