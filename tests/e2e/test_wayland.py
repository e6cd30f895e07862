# SPDX-License-Identifier: GPL-3.0-or-later
"""Quorvane on a Wayland desktop: a headless sway (wlroots) with XWayland, as Debian ships it.

Each path opens the six-digit timer from the keyboard: the default one (the program picks X11
through XWayland where both are there) and Qt's own Wayland plugin. The display must cover its
output with the panel in front, count what is typed, ring, be silenced from the panel, and hold
the screen awake while it counts. A DISPLAY that names no X server must not stop the program.

sway has no pointer here; keys go in through wtype, pictures come from grim, and what sway does
with each window is read from its tree. GNOME's mutter runs headless as well, for the default
path: its XWayland takes the X tools' input, and pictures come from its screen cast.
"""

import harness
from harness.mutter import Mutter
from harness.sway import Sway

# path: (QT_QPA_PLATFORM as the user leaves it, the shell sway reports for its windows, the keys
# from where the keyboard rests during a count to Stop). Each wtype call is a new keyboard, and on
# Wayland its arrival activates the display again, which hands the keyboard to the panel's seconds
# field as a click on the display does; under XWayland it stays on Pause.
PATHS = {
    "xcb on XWayland": ("", "xwayland", ("Tab", "space")),
    "native Wayland": ("wayland", "xdg_shell", ("Tab", "Tab", "space")),
}
# From the welcome window's first control to "Start 6 Digit 24 Hour Timer".
TABS_TO_START_SIX = 6
PANEL_TITLE = "Quorvane---DownCounter"


def is_red(p):
    return p[0] >= 150 and p[1] < 80 and p[2] < 80


class SwayDesktop(harness.SessionTestCase):
    session_options = {"wm": False}
    outputs = 1
    paths = tuple(PATHS)

    def setUp(self):
        super().setUp()
        self.sway = Sway(self.session, outputs=self.outputs).__enter__()
        self.addCleanup(self.sway.close)

    def open_six_digits(self, app):
        """Opens the six-digit timer from the welcome window; returns (display, panel) as sway's
        tree has them once one of them holds the keyboard (the display hands it to the panel)."""
        sway = self.sway
        harness.wait_until(lambda: any(v["focused"] for v in sway.views(app.pid)), 20, 0.1,
                           "the welcome window did not take the keyboard")
        sway.key(*["Tab"] * TABS_TO_START_SIX, "Return")

        def opened():
            views = sway.views(app.pid)
            display = next((v for v in views if v["fullscreen_mode"] == 1), None)
            panel = next((v for v in views if v["name"] == PANEL_TITLE), None)
            keys = display and panel and (display["focused"] or panel["focused"])
            return (display, panel) if keys else None

        found = harness.wait_until(opened, 15, 0.1, "no full-screen display with its panel")
        if found[0]["shell"] == "xwayland":
            # XWayland follows sway's focus a moment later; keys go to X's focus.
            harness.wait_until(self.x11_focus_is_ours, 10, 0.1, "XWayland's focus stayed elsewhere")
        return found

    def x11_focus_is_ours(self):
        focus = self.sway.run(["xdotool", "getwindowfocus"], check=False, x11=True).decode().strip()
        role = self.sway.run(["xprop", "-id", focus, "WM_WINDOW_ROLE"], check=False, x11=True).decode()
        return focus.isdigit() and ('"SixDigit1024"' in role or '"TimerSixDigit1024"' in role)

    def on_each_path(self, check):
        """check(shell, program, display, panel) once per path, the program stopped after."""
        for path in self.paths:
            platform, shell, to_stop = PATHS[path]
            with self.subTest(path):
                app = self.start(env=self.sway.env(QT_QPA_PLATFORM=platform))
                try:
                    self.to_stop = to_stop
                    check(shell, app, *self.open_six_digits(app))
                finally:
                    app.stop()

    @staticmethod
    def panel_drawn(shot, rect):
        """The picture when the panel's light grey buttons show in its place, else None."""
        x0, y0, w, h = rect["x"], rect["y"], rect["width"], rect["height"]
        grey = sum(1 for y in range(y0, y0 + h, 2) for x in range(x0, x0 + w, 2)
                   if 150 <= shot.pixel(x, y)[0] == shot.pixel(x, y)[1] == shot.pixel(x, y)[2] <= 235)
        return shot if grey > 500 else None

    def view(self, app, like):
        """Sway's node for the window of app that shares like's id, as it is now."""
        return next(v for v in self.sway.views(app.pid) if v["id"] == like["id"])


class OneScreen(SwayDesktop):
    def test_the_six_digit_timer_counts_rings_and_is_silenced(self):
        self.on_each_path(self.check_count)

    def check_count(self, shell, app, display, panel):
        s, sway = self.session, self.sway
        self.assertEqual({display["shell"], panel["shell"]}, {shell})
        self.assertEqual(display["rect"], {"x": 0, "y": 0, "width": 1024, "height": 768})
        # In front of the full-screen display: sway draws only a full-screen window's own
        # children over it.
        self.assertTrue(panel["visible"], "the panel is behind its display")
        shot = harness.wait_until(lambda: self.panel_drawn(sway.screenshot(), panel["rect"]), 10, 0.2,
                                  "the panel's buttons are not on the screen")
        red = shot.bounding_box(is_red)
        self.assertGreater(red[2], 0.9 * 1024, f"digits {red}")
        self.assertFalse(self.view(app, display)["inhibit_idle"])

        with harness.Recorder(s) as rec:
            rec.wait_ready()
            started = rec.now()
            sway.key("3", "Tab", "space")  # three seconds, Start
            if shell == "xdg_shell":
                harness.wait_until(lambda: self.view(app, display)["inhibit_idle"], 5, 0.1,
                                   "the screen is not held awake while counting")
            harness.wait_until(lambda: rec.heard(after=started), 10, 0.05, "no alarm")
            onset = harness.first_onset(harness.loudness(rec.samples()), -40, after=started)
            self.assertGreater(onset - started, 2.5, "rang before three seconds were counted")
            sway.key(*self.to_stop)
            stopped = rec.now()
            harness.wait_until(lambda: rec.position() > stopped + 1.5, 10, 0.05, "recording stalled")
            levels = harness.loudness(rec.samples())
        last = harness.last_sound(levels, -60, after=stopped)
        self.assertTrue(last is None or last - stopped < 0.5, "still ringing after Stop")
        harness.wait_until(lambda: not self.view(app, display)["inhibit_idle"], 5, 0.1,
                           "the screen is still held after Stop")

    def test_a_display_that_cannot_be_reached_leaves_wayland(self):
        app = self.start(env=self.sway.env(DISPLAY=":93"))
        harness.wait_until(lambda: self.sway.views(app.pid), 20, 0.1,
                           f"no window (exit {app.returncode}): {app.stderr()[-500:]}")
        self.assertEqual([v["shell"] for v in self.sway.views(app.pid)], ["xdg_shell"])


class TwoScreens(SwayDesktop):
    """Natively only: sway maps XWayland windows on the focused output, whatever place they ask
    for, so there the display covers the operator's screen and F7 cannot move it."""

    outputs = 2
    paths = ("native Wayland",)

    def test_the_display_covers_the_second_output_and_f7_moves_it(self):
        self.on_each_path(self.check_next_screen)

    def check_next_screen(self, _shell, app, display, panel):
        self.assertEqual(display["output"], "HEADLESS-2")
        self.sway.key("F7")

        def moved():  # mapped anew: sway's node for it is another
            now = next((v for v in self.sway.views(app.pid) if v["fullscreen_mode"] == 1), None)
            return now if now and now["output"] == "HEADLESS-1" else None

        now = harness.wait_until(moved, 10, 0.1, "F7 left the display where it was")
        self.assertEqual(now["rect"], {"x": 0, "y": 0, "width": 1024, "height": 768})
        # Now on the panel's output, and still behind it.
        harness.wait_until(lambda: self.panel_drawn(self.sway.screenshot("HEADLESS-1"), panel["rect"]), 10, 0.2,
                           "the panel is behind the display that came to its screen")


class GnomeDesktop(harness.SessionTestCase):
    """The default path under mutter (GNOME): X11 through its XWayland. mutter offers no idle
    inhibition of its own; GNOME's session holds the screen through its screen-saver service."""

    session_options = {"wm": False, "bus": True, "sound_server": "pipewire"}
    LAUNCHER_START_SIX = (2595, 3720, 3480, 330)
    PANEL_PLACE = (3195, 7230, 8940, 3150)  # on its class screen, client area in twips
    START = (4290, 120, 615, 375)  # Stop lies over it while the alarm rings

    def test_the_six_digit_timer_counts_rings_and_is_silenced(self):
        s = self.session
        with Mutter(s) as mutter:
            self.start(env=mutter.env())
            s.click_twips(s.find_window("Form1024", timeout=20), *self.LAUNCHER_START_SIX)
            display, panel = s.find_window("SixDigit1024"), s.find_window("TimerSixDigit1024")
            self.assertEqual(s.window_geometry(display), (0, 0, 1024, 768))
            self.assertIn("_NET_WM_STATE_FULLSCREEN", s.window_state(display))
            harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 10, 0.1,
                               "the panel did not take the keyboard")
            place = tuple(s.twips_to_px(t) for t in self.PANEL_PLACE)
            self.assertEqual(s.window_geometry(panel), place)
            rect = dict(zip(("x", "y", "width", "height"), place))
            harness.wait_until(lambda: SwayDesktop.panel_drawn(mutter.screenshot(), rect), 10, 0.5,
                               "the panel is not in front of its display")
            with harness.Recorder(s) as rec:
                rec.wait_ready()
                s.type_text("3")
                started = rec.now()
                s.click_twips(panel, *self.START)
                harness.wait_until(lambda: rec.heard(after=started), 10, 0.05, "no alarm")
                s.click_twips(panel, *self.START)
                stopped = rec.now()
                harness.wait_until(lambda: rec.position() > stopped + 1.5, 10, 0.05, "recording stalled")
                levels = harness.loudness(rec.samples())
            onset = harness.first_onset(levels, -40, after=started)
            self.assertGreater(onset - started, 2.5, "rang before three seconds were counted")
            last = harness.last_sound(levels, -60, after=stopped)
            self.assertTrue(last is None or last - stopped < 0.5, "still ringing after Stop")


if __name__ == "__main__":
    harness.main()
