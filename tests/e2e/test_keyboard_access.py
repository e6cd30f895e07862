# SPDX-License-Identifier: GPL-3.0-or-later
"""The program from the keyboard alone, and as a screen reader reads it over AT-SPI.

The launcher has the keyboard as soon as it appears; Tab walks its controls, leaving the text
boxes as they were, with a yellow ring round the control that holds the keyboard; Space starts
the choice. Every control that can take the keyboard has a name.
"""

import harness
from harness.atspi import ACCESSIBLE_ENV, accessible_objects, focused

# The launcher, in twips of its client area.
COMMAND4 = (2610, 3300, 3450, 360)
COMMAND1 = (2595, 3720, 3480, 330)
COMMAND5 = (2595, 4080, 3480, 330)
COMMAND6 = (2595, 4425, 3480, 330)
START_SIX = "Start 6 Digit 24 Hour Timer"
WELCOME = "Welcome to Quorvane Program"

YELLOW = (255, 255, 0)
GREEN = (0, 128, 0)
GREY = (128, 128, 128)


class Keyboard(harness.SessionTestCase):
    session_options = {"bus": True}

    def setUp(self):
        super().setUp()
        self.start(env=ACCESSIBLE_ENV)
        self.launcher = self.session.find_window("Form1024", timeout=20)

    def objects(self, until=None):
        return accessible_objects(self.session, "Quorvane", until=until)

    def rect(self, twips):
        """The control's place on the screen, in pixels: (left, top, right, bottom), inclusive."""
        x0, y0 = self.session.window_client_origin(self.launcher)
        left, top, width, height = (self.session.twips_to_px(t) for t in twips)
        return x0 + left, y0 + top, x0 + left + width - 1, y0 + top + height - 1

    def ringed(self, shot, twips):
        """Whether yellow lies 2 or 3 pixels outside each side of the control."""
        left, top, right, bottom = self.rect(twips)
        mid_x, mid_y = (left + right) // 2, (top + bottom) // 2
        sides = [[(left - d, mid_y) for d in (2, 3)], [(right + d, mid_y) for d in (2, 3)],
                 [(mid_x, top - d) for d in (2, 3)], [(mid_x, bottom + d) for d in (2, 3)]]
        return all(any(shot.pixel(x, y) == YELLOW for x, y in side) for side in sides)

    def fill_rows(self, shot, twips):
        """The colours along the control's second row and second-to-last row inside its 1 px frame:
        above and below the caption."""
        left, top, right, bottom = self.rect(twips)
        return {shot.pixel(x, y) for y in (top + 2, bottom - 2) for x in range(left + 2, right - 1)}

    def tab_to(self, name, most=20):
        """Presses Tab until the control called `name` has the keyboard; returns the names passed."""
        passed = []
        current = focused(self.objects(until=focused))
        for _ in range(most):
            if current["name"] == name:
                return passed
            passed.append(current["name"])
            self.session.key("Tab")
            previous = current
            current = focused(self.objects(
                until=lambda objects: focused(objects) not in (None, previous)))
        self.fail(f"{most} presses of Tab never reached {name!r}: {passed}")

    def test_tab_and_space_start_the_six_digit_timer(self):
        s = self.session
        harness.wait_until(lambda: s.active_role() == "Form1024", 10, 0.1,
                           "the launcher was not active when it appeared")
        shot = s.screenshot()
        self.assertFalse(self.ringed(shot, COMMAND1))
        # Flat in their own colours, not shaded by the style.
        self.assertEqual(self.fill_rows(shot, COMMAND1), {GREEN})
        self.assertEqual(self.fill_rows(shot, COMMAND5), {GREEN})
        self.assertEqual(self.fill_rows(shot, COMMAND6), {GREEN})
        self.assertEqual(self.fill_rows(shot, COMMAND4), {GREY})

        passed = self.tab_to(START_SIX)
        self.assertIn("Welcome", passed)
        self.assertIn("Screen resolution", passed)
        shot = s.screenshot()
        self.assertTrue(self.ringed(shot, COMMAND1), "no focus mark around the start button")
        self.assertFalse(self.ringed(shot, COMMAND5))
        self.assertEqual(self.fill_rows(shot, COMMAND1), {GREEN})

        s.key("space")
        s.find_window("SixDigit1024", timeout=10)
        s.find_window("TimerSixDigit1024", timeout=10)
        welcome = next(o for o in self.objects() if o["name"] == "Welcome")
        self.assertEqual(welcome["text"], WELCOME)

    def test_every_control_that_takes_the_keyboard_has_a_name(self):
        s = self.session
        self.tab_to("About Quorvane")
        s.key("Return")
        s.find_window("frmAbout", timeout=10)
        about = self.objects(until=lambda objects: any(o["name"] == "Exit" for o in objects))
        s.key("Escape")
        harness.wait_until(lambda: not s.find_windows("frmAbout"), 10, 0.1, "Escape left the about window")

        s.activate(self.launcher)
        self.tab_to(START_SIX)
        s.key("Return")
        s.find_window("TimerSixDigit1024", timeout=10)
        timer = self.objects(until=lambda objects: any(o["name"] == "Volume" for o in objects))

        windows = set()
        for objects in (about, timer):
            for o in objects:
                windows.add(o["window"])
                if "focusable" in o["states"]:
                    self.assertTrue(o["name"].strip(), f"a {o['role']} of {o['window']!r} has no name")
        self.assertTrue({"24Hour Timer Welcome", "About Veskalun"} <= windows, windows)
        self.assertTrue(any(w.startswith("Quorvane") for w in windows), windows)  # the panel
        # The display is read as the time it shows.
        self.assertIn("00:00:00", windows)


if __name__ == "__main__":
    harness.main()
