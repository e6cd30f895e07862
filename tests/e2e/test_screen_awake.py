# SPDX-License-Identifier: GPL-3.0-or-later
"""The screen kept awake while a count runs or its alarm rings, in the real program: the X server's
own saver (set to come on after 5 s idle) stays off, and a desktop's screen-saver service on the
session bus is asked to hold off and then let go."""

import time

import harness
from harness.standins import ScreenSaverService

# TimerSixDigit1024, in twips of its client area.
START = (4290, 120, 615, 375)
PAUSE = (5040, 120, 615, 375)
LAUNCHER_START_SIX = (2595, 3720, 3480, 330)
SAVER_TIMEOUT = 5


class ScreenAwake(harness.SessionTestCase):
    session_options = {"bus": True}

    def open_panel(self):
        s = self.session
        s.run(["xset", "s", str(SAVER_TIMEOUT), "0"])
        self.start()
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *LAUNCHER_START_SIX)
        self.panel = s.find_window("TimerSixDigit1024")
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 5, 0.1,
                           "the panel did not take the keyboard")

    def start_count(self, seconds):
        self.session.type_text(str(seconds))
        self.session.click_twips(self.panel, *START)

    def saver_stays_off(self, seconds):
        """Watches the X server's saver for `seconds`; fails at the first moment it is on."""
        started = time.monotonic()
        while time.monotonic() - started < seconds:
            self.assertFalse(self.session.screen_saver_on(),
                             f"the screen saver came on {time.monotonic() - started:.1f} s into the count")
            time.sleep(0.2)

    def saver_comes_on(self, what):
        harness.wait_until(self.session.screen_saver_on, 2 * SAVER_TIMEOUT, 0.2,
                           f"the screen saver stayed off for 10 s after {what}")

    def count_then_pause(self):
        # Three times the saver's timeout, and Pause before the count's end.
        self.open_panel()
        self.start_count(20)
        self.saver_stays_off(3 * SAVER_TIMEOUT)
        self.session.click_twips(self.panel, *PAUSE)

    def test_count_keeps_the_x_saver_off_without_a_desktop_service(self):
        self.count_then_pause()
        self.saver_comes_on("Pause")

    def test_count_holds_the_desktop_service_and_pause_lets_go(self):
        with ScreenSaverService(self.session) as desktop:
            self.count_then_pause()
            self.saver_comes_on("Pause")
            holds = desktop.calls("Inhibit")
            self.assertEqual(len(holds), 1, desktop.lines())
            self.assertTrue(holds[0].startswith("Inhibit Quorvane|"), holds)
            cookie = holds[0].rsplit(" ", 1)[1]
            harness.wait_until(lambda: desktop.calls("UnInhibit"), 5, 0.1, "no UnInhibit after Pause")
            self.assertEqual(desktop.calls("UnInhibit"), [f"UnInhibit {cookie}"])

    def test_ringing_alarm_keeps_the_x_saver_off_until_stop(self):
        self.open_panel()
        self.start_count(2)
        # Two seconds of count, then the alarm: more than the saver's timeout of ringing.
        self.saver_stays_off(2 + 2 * SAVER_TIMEOUT)
        self.session.click_twips(self.panel, *START)  # Stop lies over Start while it rings
        self.saver_comes_on("Stop")


if __name__ == "__main__":
    harness.main()
