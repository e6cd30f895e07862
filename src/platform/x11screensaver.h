// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X server's own screen saver (MIT-SCREEN-SAVER) through Qt's X connection. Off X11 (the
// offscreen platform, Wayland without XWayland) there is none: nothing is told, nothing held.
// No Xlib header here: its macros (Bool, None, Status ...) clash with Qt's, so only
// screensaver_x11.cpp sees them.

#include <functional>
#include <memory>

namespace quorvane {

// Tells of each change of the X server's saver as the server reports it, for as long as it
// lives; created by listen(), nullptr where there is no X server to ask.
class X11ScreenSaverEvents {
public:
    virtual ~X11ScreenSaverEvents() = default;
    static std::unique_ptr<X11ScreenSaverEvents> listen(std::function<void(bool on)> changed);
};

// One question to the server (a round trip): whether its saver is on now.
bool x11ScreenSaverOn();

// While suspended, the server neither starts its saver nor blanks through DPMS, and a saver that
// runs goes off. The server drops the suspension by itself when our connection closes, so a
// crash cannot leave the screen awake for good.
void x11SuspendScreenSaver(bool suspend);

} // namespace quorvane
