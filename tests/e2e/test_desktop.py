# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as the desktop sees it: every window carries our icon (a red seven-segment "8"
on black) and the window class that the desktop entry names, so that docks and task bars match
the windows to the menu entry; an alarm that starts while its display is minimised is told by a
desktop notification (to a stand-in notification server on the session's bus), and Stop takes it
back.

    python3 test_desktop.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump \
        --notificationservice build/tests/support/quorvane_notificationservice
"""

import argparse
import os
import re
import sys

import harness
import test_display_layouts as layouts
import test_road as road
from harness import digits

COMMAND1 = (2595, 3720, 3480, 330)  # "Start 6 Digit 24 Hour Timer"
DESKTOP_ENTRY = os.path.join(os.path.dirname(__file__), "..", "..", "data",
                             "org.quorvane.Quorvane.desktop")


def icons(session, wid):
    """The window's _NET_WM_ICON as {size: [ARGB, ...]} (rows top to bottom)."""
    out = session.run(["xprop", "-id", str(wid), "-notype", "-f", "_NET_WM_ICON", "32c",
                       " = $0+\n", "_NET_WM_ICON"])
    values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
    found = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        found[(width, height)] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return found


def argb(pixels, size, x, y):
    value = pixels[y * size + x]
    return (value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def notification_service_option():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--notificationservice", required=True)
    args, rest = parser.parse_known_args(sys.argv[1:])
    sys.argv[1:] = rest
    return args.notificationservice


NOTIFICATION_SERVICE = None


class Desktop(harness.SessionTestCase):
    shared_session = True
    session_options = {"bus": True}

    def windows(self):
        """Launcher, display and panel of a six-digit count on a 1024 x 768 screen."""
        s = self.session
        self.start()
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *COMMAND1)
        return {"Form1024": launcher, "SixDigit1024": s.find_window("SixDigit1024"),
                "TimerSixDigit1024": s.find_window("TimerSixDigit1024")}

    def test_every_window_shows_our_icon(self):
        for role, wid in self.windows().items():
            with self.subTest(role):
                found = icons(self.session, wid)
                self.assertEqual(sorted(found), [(n, n) for n in (16, 22, 24, 32, 48, 64, 128)])
                # On the 64 px image (a quarter of the SVG's 256 grid): segments red, the holes of
                # the "8" black, the rounded corner clear.
                pixels = found[(64, 64)]
                for name, (x, y) in {"top": (32, 10), "middle": (32, 32), "bottom": (32, 54),
                                     "upper left": (20, 21), "lower right": (43, 42)}.items():
                    a, r, g, b = argb(pixels, 64, x, y)
                    self.assertTrue(a == 255 and r > 200 and g < 40 and b < 40,
                                    f"{name} segment at {x},{y}: {(a, r, g, b)}")
                for name, (x, y) in {"upper hole": (32, 21), "lower hole": (32, 43)}.items():
                    self.assertEqual(argb(pixels, 64, x, y), (255, 0, 0, 0), name)
                self.assertEqual(argb(pixels, 64, 0, 0)[0], 0, "corner not transparent")

    def test_window_class_is_the_one_the_desktop_entry_names(self):
        with open(DESKTOP_ENTRY, encoding="utf-8") as f:
            wm_class = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
        for role, wid in self.windows().items():
            with self.subTest(role):
                out = self.session.run(["xprop", "-id", str(wid), "WM_CLASS"])
                self.assertEqual(re.findall(r'"([^"]*)"', out), ["quorvane", wm_class])


    def test_alarm_out_of_sight_is_notified_until_stopped(self):
        s = self.session
        server = s.start_program(NOTIFICATION_SERVICE)
        self._started.append(server)
        harness.wait_until(lambda: "ready" in server.stdout().splitlines(), 10, 0.05,
                           "the stand-in notification server did not start")
        windows = self.windows()
        display, panel = windows["SixDigit1024"], windows["TimerSixDigit1024"]
        v = road.variant("SixDigit1024")
        harness.wait_until(lambda: s.focused_role() == v["panel"], 5, 0.1, "the panel has no keyboard")
        layouts.click_panel_control(s, panel, v, "Text3")
        s.type_text("3")
        layouts.click_panel_control(s, panel, v, "Command1")  # Start
        s.run(["xdotool", "windowminimize", str(display)])
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in s.window_state(display), 5, 0.05,
                           "the display was not minimised")

        def calls(name):
            return [line for line in server.stdout().splitlines() if line.startswith(name + " ")]

        harness.wait_until(lambda: calls("Notify"), 10, 0.05, "no notification at the alarm")
        (notify,) = calls("Notify")
        fields = dict(re.findall(r"(\w+)=(\S*)", notify.partition(" summary=")[0]))
        self.assertEqual((fields["app"], fields["icon"], fields["entry"], fields["urgency"]),
                         ("Quorvane", "org.quorvane.Quorvane", "org.quorvane.Quorvane", "2"))
        self.assertTrue(notify.endswith(
            " summary=Time is up body=The 6 Digit 24 Hour Timer has counted down to 00:00:00. "
            "Stop the alarm on its timer panel."), notify)
        self.assertEqual(calls("CloseNotification"), [])

        layouts.click_panel_control(s, panel, v, "Command1")  # Stop, on Start's place now
        harness.wait_until(lambda: calls("CloseNotification"), 5, 0.05, "Stop left the notification")
        self.assertEqual(calls("CloseNotification"), [f"CloseNotification id={fields['id']}"])
        self.assertEqual(len(calls("Notify")), 1)


if __name__ == "__main__":
    road._layout = digits.layout_option()
    NOTIFICATION_SERVICE = notification_service_option()
    harness.main()
