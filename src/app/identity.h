// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who the program is to the desktop: its name and version, the desktop entry that launched it
// (so that docks and Wayland compositors match its windows to the menu entry) and the icon every
// window shows. Call once, after QApplication is made and before any window.

namespace quorvane {

void setApplicationIdentity();

} // namespace quorvane
