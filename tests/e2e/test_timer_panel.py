# SPDX-License-Identifier: GPL-3.0-or-later
"""The timer panel in the real program: in front of its display, counting, sounding, stopping."""

import time

import harness

# TimerSixDigit1024, in twips of its client area.
PANEL_PLACE = (3195, 7230, 8940, 3150)
START = (4290, 120, 615, 375)
STOP_AT_REST = (3195, 120, 975, 990)
LAUNCHER_START_SIX = (2595, 3720, 3480, 330)


class TimerPanel(harness.SessionTestCase):
    def open_panel(self):
        self.app = self.start()
        launcher = self.session.find_window("Form1024", timeout=20)
        self.session.click_twips(launcher, *LAUNCHER_START_SIX)
        self.panel = self.session.find_window("TimerSixDigit1024")
        self.display = self.session.find_window("SixDigit1024")
        harness.wait_until(lambda: self.session.focused_role() == "TimerSixDigit1024", 5, 0.1,
                           "the panel did not take the keyboard")

    def test_floats_in_front_of_its_display(self):
        self.open_panel()
        s = self.session
        self.assertEqual(s.window_geometry(self.panel), tuple(s.twips_to_px(t) for t in PANEL_PLACE))
        s.click_px(100, 700)  # on the display, away from the panel
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 5, 0.1,
                           "a click on the display left the keyboard there")
        # Start's face is grey where the display alone would be black.
        x, y = s.twips_centre(self.panel, *START)
        r, g, b = s.screenshot().pixel(x - 12, y)
        self.assertTrue(r == g == b and r > 40, (r, g, b))

    def test_count_down_sounds_and_stop_silences(self):
        self.open_panel()
        s = self.session
        with harness.Recorder(s) as rec:
            rec.wait_ready()
            s.type_text("3")
            # The click lands between the two marks, on the sink's clock.
            start_mark = rec.now()
            s.click_twips(self.panel, *START)
            clicked = rec.now()
            harness.wait_until(lambda: rec.position() > clicked + 5.5, 15, 0.05, "recording stalled")
            levels = harness.loudness(rec.samples())
            onset = harness.first_onset(levels, -40, after=start_mark)
            self.assertIsNotNone(onset, "no alarm")
            # Three seconds shown, the alarm on the fourth tick; one xdotool call is ~0.1 s.
            self.assertGreater(onset - start_mark, 3.8)
            self.assertLess(onset - clicked, 4.4)
            # Stop now lies over Start.
            s.click_twips(self.panel, *START)
            stop_mark = rec.now()
            harness.wait_until(lambda: rec.position() > stop_mark + 1.5, 10, 0.05, "recording stalled")
            levels = harness.loudness(rec.samples())
        last = harness.last_sound(levels, -60, after=stop_mark)
        if last is not None:
            self.assertLess(last - stop_mark, 0.35, "still sounding after Stop")

    def test_closing_the_panel_ends_the_program(self):
        self.open_panel()
        self.session.close_window(self.panel)
        harness.wait_until(lambda: not self.app.running(), 10, 0.1, "the program is still running")


if __name__ == "__main__":
    harness.main()
