# SPDX-License-Identifier: GPL-3.0-or-later
"""The launcher's three start buttons on screens of each size open the display window of the
screen's class, full screen, with its panel in front at its own place and the keyboard in the
seconds field: a digit typed at once shows as the seconds on the large digits.

    python3 test_start_choices.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import harness
import test_road as road
from harness import digits

BUTTONS = {6: road.COMMAND1, 4: road.COMMAND5, 2: road.COMMAND6}

# Screen size, then per digit count the window opened and its panel's place in twips. Other
# screens than the class's own (1366 x 768 opens the 1024 class): test_room_screens.py.
SCREENS = [
    ((640, 480),   {6: ("SixDigit640", (240, 5145)),   4: ("FourDigit640", (495, 5640)),
                    2: ("TwoDigit640", (1140, 5430))}),
    ((800, 600),   {6: ("SixDigit800", (1365, 5760)),  4: ("FourDigit800", (1545, 8130)),
                    2: ("TwoDigit800", (1350, 7635))}),
    ((1024, 768),  {6: ("SixDigit1024", (3195, 7230)), 4: ("FourDigit1024", (3360, 8730)),
                    2: ("TwoDigit1024", (3345, 8730))}),
    ((1280, 1024), {6: ("SixDigit1280", (4245, 9630)), 4: ("FourDigit1280", (4725, 11220)),
                    2: ("TwoDigit1280", (5280, 12120))}),
    ((1400, 1050), {6: ("SixDigit1400", (5040, 11520)), 4: ("FourDigit1400", (5340, 11820)),
                    2: ("TwoDigit1400", (5760, 12225))}),
    ((1600, 1200), {6: ("SixDigit1600", (6045, 11535)), 4: ("FourDigit1600", (7035, 12825)),
                    2: ("TwoDigit1600", (7065, 12420))}),
]


class StartChoices(harness.SessionTestCase):
    """One session per screen size; the program starts afresh for each button, as the panel
    stays in front of the launcher and covers some of its buttons."""

    choices = {}

    def check_choices(self):
        s = self.session
        for digits, (name, place) in self.choices.items():
            with self.subTest(name), self.running():
                launcher = s.find_window("Form1024", timeout=20)
                s.click_twips(launcher, *BUTTONS[digits])
                self.check_window(launcher, name, place)

    def check_window(self, launcher, name, place):
        s = self.session
        v = road.variant(name)
        display = s.find_window(name)
        panel = s.find_window(v["panel"])
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                           f"{name} does not cover the screen: {s.window_geometry(display)}")
        self.assertEqual(s.window_geometry(panel)[:2], tuple(s.twips_to_px(t) for t in place))
        stack = road.stacking(s)
        self.assertLess(stack.index(launcher), stack.index(display), "the launcher is not behind")
        self.assertLess(stack.index(display), stack.index(panel), "the panel is not in front")
        self.assertTrue(s.is_viewable(launcher), "the launcher was closed")

        harness.wait_until(lambda: s.focused_role() == v["panel"], 5, 0.1, "the panel has no keyboard")
        s.type_text("7")
        wanted = "0" * (v["digits"] - 1) + "7"
        with harness.FastScreen(s.display) as fast:
            road.Screen(s, fast, v, display).watch(until=lambda r: r == wanted, timeout=5)


globals().update(harness.per_screen(
    StartChoices, [(size, {"choices": choices}) for size, choices in SCREENS],
    test_start_buttons=StartChoices.check_choices))


if __name__ == "__main__":
    road._layout = digits.layout_option()
    harness.main()
