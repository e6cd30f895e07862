# SPDX-License-Identifier: GPL-3.0-or-later
"""The display's lower band on a screen taller than its class: every click on a control takes
effect the first time, though each click activates the display, whose activation hands the
keyboard straight back to the panel; the level buttons are filled with exactly their greys.

SixDigit1024 on a 1024 x 1440 screen, opened by "Start 6 Digit 24 Hour Timer": the screen is no
wider than the window's class, so the window keeps its design places and its lower band (below
768 pixels) lies on the screen, under no cover once the alarm cover is hidden.
"""

import time

import harness

# SixDigit1024, in twips of its client area.
BRIGHT = (6945, 18795, 765, 375)
MEDIUM = (7785, 18795, 765, 375)
DIM = (8625, 18795, 765, 375)
STOP_ALARM = (9780, 19950, 2370, 1620)
ALARM_COVER_START_TEXT = (7800, 18210, 1890, 600)
SEG1_UPPER_RIGHT = (14865, 1320, 300, 2310)  # lit in every digit but 5 and 6: dark only blinking
LAUNCHER_START_SIX = (2595, 3720, 3480, 330)
# TimerSixDigit1024
PANEL_SECONDS = (2250, 525, 510, 480)
PANEL_START = (4290, 120, 615, 375)

LEVELS = {"Bright": (BRIGHT, 255), "Medium": (MEDIUM, 192), "Dim": (DIM, 128)}
SELECTED, UNSELECTED = (128, 128, 128), (64, 64, 64)
# Within a click's effect, however loaded the machine; a lost click never shows it.
EFFECT_TIMEOUT = 3.0


class LowerBand(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 1440}

    def setUp(self):
        super().setUp()
        s = self.session
        self.screen = harness.FastScreen(s.display)
        self.addCleanup(self.screen.close)
        self.start()
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *LAUNCHER_START_SIX)
        self.display = s.find_window("SixDigit1024")
        self.panel = s.find_window("TimerSixDigit1024")
        harness.wait_until(lambda: s.window_geometry(self.display)[2:] == (s.width, s.height), 10)
        self.origin = s.window_client_origin(self.display)
        self.wait_for_panel_keyboard()

    def at(self, twips, dx=None, dy=None):
        """A screen point inside a control: its centre, or dx, dy pixels from its top left corner."""
        left, top, width, height = (self.session.twips_to_px(t) for t in twips)
        return (self.origin[0] + left + (width // 2 if dx is None else dx),
                self.origin[1] + top + (height // 2 if dy is None else dy))

    def pixel(self, shot, twips, dx=None, dy=None):
        return shot.pixel(*self.at(twips, dx, dy))

    def shot(self):
        return self.screen.shot(self.session.width, self.session.height)

    def digit_red(self, shot):
        return self.pixel(shot, SEG1_UPPER_RIGHT)

    def wait_for_panel_keyboard(self):
        harness.wait_until(lambda: self.session.focused_role() == "TimerSixDigit1024", 5, 0.05,
                           "the display's activation left the keyboard on the display")

    def click(self, twips):
        self.session.click_px(*self.at(twips))

    def wait_for(self, what, read, expected):
        """Reads until read() gives expected; a click lost fails here, naming the control."""
        seen = []

        def arrived():
            seen.append(read())
            return seen[-1] == expected

        try:
            harness.wait_until(arrived, EFFECT_TIMEOUT, 0.02)
        except Exception:
            self.fail(f"the click on {what} had no effect: read {seen[-1]}, expected {expected}")

    def level_state(self):
        """The digits' red and the fills of Bright, Medium and Dim, 3 px inside each button's
        edge, clear of its caption."""
        shot = self.shot()
        return (self.digit_red(shot),) + tuple(self.pixel(shot, LEVELS[n][0], 3, 3) for n in LEVELS)

    def test_ten_clicks_in_a_row_each_take_effect(self):
        s = self.session
        self.click(ALARM_COVER_START_TEXT)  # hides the cover over the level buttons
        self.wait_for("the alarm cover", lambda: self.pixel(self.shot(), BRIGHT, 3, 3), SELECTED)
        self.wait_for_panel_keyboard()

        for name in ["Medium", "Bright", "Dim"] * 3:
            place, red = LEVELS[name]
            self.click(place)
            self.wait_for(name, self.level_state,
                          ((red, 0, 0),) + tuple(SELECTED if n == name else UNSELECTED for n in LEVELS))
            # The next click finds the display inactive again, as a user's would.
            self.wait_for_panel_keyboard()

        # The tenth while the digits blink: the reset ends it lit, on the Bright colours.
        s.click_px(*self.panel_point(PANEL_SECONDS))
        s.type_text("1")
        s.click_px(*self.panel_point(PANEL_START))
        harness.wait_until(lambda: self.digit_red(self.shot()) == (0, 0, 0), 10, 0.02,
                           "the digits never went dark at the end of the count")
        self.wait_for_panel_keyboard()
        self.click(STOP_ALARM)
        self.wait_for("STOP / RESET ALARM", self.level_state,
                      ((255, 0, 0), SELECTED, UNSELECTED, UNSELECTED))
        # Still blinking, the digits would go dark within 400 ms.
        end = time.monotonic() + 1.0
        while time.monotonic() < end:
            self.assertEqual(self.digit_red(self.shot()), (255, 0, 0), "the blinking went on")
            time.sleep(0.02)

    def panel_point(self, twips):
        x, y, _, _ = self.session.window_geometry(self.panel)
        left, top, width, height = (self.session.twips_to_px(t) for t in twips)
        return (x + left + width // 2, y + top + height // 2)


if __name__ == "__main__":
    harness.main()
