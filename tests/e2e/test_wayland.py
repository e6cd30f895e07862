# SPDX-License-Identifier: GPL-3.0-or-later
"""On a Wayland desktop with XWayland, the program runs on X11 unless the user chose a platform:
window places and stacking (the panel in front of its display) work there.

A headless Weston stands for the Wayland compositor and the session's Xvfb for XWayland. Qt
itself would pick Wayland here (its Wayland plugin is installed), so the launcher showing up on
the X server is the program's own choice.
"""

import os
import subprocess

import harness
from harness import procs


class WaylandDesktop(harness.SessionTestCase):
    def start_compositor(self):
        s = self.session
        with open(os.path.join(s.dir, "weston.log"), "wb") as log:
            weston = procs.spawn(["weston", "--backend=headless-backend.so", "--socket=wayland-q", "--idle-time=0"],
                                 env=s.env, stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(procs.stop, weston, 3)
        socket = os.path.join(s.env["XDG_RUNTIME_DIR"], "wayland-q")
        harness.wait_until(lambda: os.path.exists(socket), 10, 0.05, "Weston did not start")

    def test_the_launcher_opens_on_x11(self):
        self.start_compositor()
        self.start(env={"QT_QPA_PLATFORM": "", "WAYLAND_DISPLAY": "wayland-q", "XDG_SESSION_TYPE": "wayland"})
        self.session.find_window("Form1024", timeout=20)


if __name__ == "__main__":
    harness.main()
