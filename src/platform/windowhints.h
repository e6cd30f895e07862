// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window-manager hints Qt has no API for, and their Wayland counterparts where there are any.

#include <QMargins>
#include <optional>

class QWidget;

namespace quorvane {

// Keep a top-level window out of the task bar and pager while leaving it an ordinary, activatable
// window (a Qt::Tool window would float above the rest of its program under some window
// managers). Call before each show; does nothing off X11. With `off` false the window goes back
// into them: some window managers minimise no window that the user could not find again.
void keepOffTaskbar(QWidget* window, bool off = true);

// Whether the window manager would minimise the window, as it announces in
// _NET_WM_ALLOWED_ACTIONS; none before it has managed the window, or off X11.
std::optional<bool> minimiseAllowed(const QWidget* window);

// Keep `window` in front of `owner` (WM_TRANSIENT_FOR), not of everything; a null owner lets it
// go. Window managers follow the change on a mapped window too. Qt drops the hint of a plain
// window at each show, so call it after showing. On Wayland the owner becomes the window's xdg
// parent, which the compositor reads only as the window is mapped: a shown window whose owner
// changes is mapped anew.
void setTransientFor(QWidget* window, QWidget* owner);

// Whether a shown window moves to another screen only when mapped anew (Wayland: the compositor
// puts a full-screen window on the output named as it is mapped, and Qt names it only then).
bool screenChangeMapsAnew();

// The window manager's frame round a top-level window, as it announces it (_NET_FRAME_EXTENTS):
// none before the window has been framed, or off X11. Qt's own guess can be wildly off until
// the frame is there.
std::optional<QMargins> frameExtents(const QWidget* window);

} // namespace quorvane
