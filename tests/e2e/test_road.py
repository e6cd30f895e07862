# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole road of a count in the real program, driven from outside as a person would.

On a 1024 x 768 screen: "Start 6 Digit 24 Hour Timer", a time typed into the panel, Start, the
count down to the end, the alarm heard from the null sink and the digits blinking, Stop, Reset;
a count-up to a stop time on the two-digit window, twice; a pre-flash on the four-digit window.
The digits are read from the screen at the segment places of the layout table.

    python3 test_road.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import time

import harness
import test_display_layouts as layouts
from harness import digits
from harness.digits import DARK

# The launcher's start choices, in twips of its client area.
COMMAND1 = (2595, 3720, 3480, 330)  # "Start 6 Digit 24 Hour Timer"
COMMAND5 = (2595, 4080, 3480, 330)  # "Start 4 Digit 60 Minute Timer"
COMMAND6 = (2595, 4425, 3480, 330)  # "Start 2 Digit 60 Second Timer"
COUNTUPDN = (2610, 4800, 3450, 285)  # "Change to Count Up Timer"

# Sound after Stop: a buffer already with the server may still play out.
STOP_SILENT_AFTER = 0.35

_layout = None


def variant(name):
    return next(v for v in _layout["variants"] if v["name"] == name)


def stacking(s):
    """Client windows from the bottom of the stack to the top."""
    out = s.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"])
    return [int(w, 16) for w in out.partition("#")[2].replace(",", " ").split()]


class Screen:
    """The digits of one display window as the X server has them, read in a few milliseconds."""

    def __init__(self, session, fast, variant, display):
        self.s = session
        self.fast = fast
        self.variant = variant
        self.origin = session.window_client_origin(display)

    def read(self):
        """The digits left to right, or DARK in a blink's dark phase."""
        return digits.reading(self.fast.shot(self.s.width, self.s.height), self.variant, self.origin)

    def watch(self, seconds=None, until=None, timeout=15.0, recorder=None, step=0.02):
        """[(recorder position or time, reading)] for `seconds`, or until until(reading) holds."""
        out = []
        end = time.monotonic() + (seconds if seconds is not None else timeout)
        while time.monotonic() < end:
            reading = self.read()
            out.append((recorder.now() if recorder else time.monotonic(), reading))
            if until and until(reading):
                return out
            time.sleep(step)
        if until:
            raise AssertionError(f"gave up waiting; saw {runs(out)}")
        return out


def runs(samples):
    """The readings with repeats folded: ["000002", "000001", ...]."""
    out = []
    for _, reading in samples:
        if not out or out[-1] != reading:
            out.append(reading)
    return out


class Road(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}
    shared_session = True

    def open(self, name, *launcher_clicks):
        """Starts the program, clicks the launcher's controls; returns (screen, panel window)."""
        s = self.session
        self.start()
        launcher = s.find_window("Form1024", timeout=20)
        for control in launcher_clicks:
            s.click_twips(launcher, *control)
        v = variant(name)
        display = s.find_window(v["name"])
        panel = s.find_window(v["panel"])
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                           f"{name} does not cover the screen")
        harness.wait_until(lambda: s.focused_role() == v["panel"], 5, 0.1, "the panel has no keyboard")
        fast = harness.FastScreen(s.display)
        self.addCleanup(fast.close)
        self.panel = panel
        return Screen(s, fast, v, display), panel

    def click(self, screen, control):
        layouts.click_panel_control(self.session, self.panel, screen.variant, control)

    def retype(self, screen, field, text):
        self.click(screen, field)
        self.session.key("ctrl+a")
        self.session.type_text(text)

    def click_marked(self, screen, rec, control):
        """Clicks; returns the sink's clock before and after, between which the click landed."""
        before = rec.now()
        self.click(screen, control)
        return before, rec.now()

    def assert_sounds(self, rec, clicked, within):
        """The alarm starts between within[0] and within[1] seconds after the click."""
        before, after = clicked
        harness.wait_until(lambda: rec.position() > after + within[1] + 0.3, 20, 0.05, "recording stalled")
        onset = harness.first_onset(harness.loudness(rec.samples()), -40, after=before)
        self.assertIsNotNone(onset, "no alarm")
        self.assertGreaterEqual(onset - before, within[0])
        self.assertLessEqual(onset - after, within[1])
        return onset

    def stop_and_check_silent_and_lit(self, screen, rec, lit):
        """Stop, on Start's place now: the alarm ends and the blinking ends with the digits lit."""
        _, mark = self.click_marked(screen, rec, "Command1")
        seen = screen.watch(seconds=1.2)
        self.assertTrue(all(r == lit for _, r in seen[-10:]), f"after Stop: {runs(seen)}")
        harness.wait_until(lambda: rec.position() > mark + 1.5, 10, 0.05, "recording stalled")
        last = harness.last_sound(harness.loudness(rec.samples()), -60, after=mark)
        if last is not None:
            self.assertLess(last - mark, STOP_SILENT_AFTER, "the alarm went on after Stop")

    def test_count_down_from_the_launcher_to_a_silenced_alarm(self):
        s = self.session
        screen, _ = self.open("SixDigit1024", COMMAND1)
        for field, text in (("Text1", "0"), ("Text2", "1"), ("Text3", "30")):
            self.click(screen, field)
            s.type_text(text)
        # The display follows within a refresh; benchmarks/typing_latency.py has the figures.
        self.assertEqual(runs(screen.watch(until=lambda r: r == "000130", timeout=5))[-1], "000130")

        # Shortened to five seconds.
        self.retype(screen, "Text2", "0")
        self.retype(screen, "Text3", "5")
        screen.watch(until=lambda r: r == "000005", timeout=5)

        with harness.Recorder(s) as rec:
            rec.wait_ready()
            start = self.click_marked(screen, rec, "Command1")  # Start
            seen = screen.watch(until=lambda r: r == DARK, recorder=rec)
            self.assertEqual(runs(seen), ["000005", "000004", "000003", "000002", "000001", "000000", DARK])
            # Five seconds shown, the end found on the sixth tick.
            self.assert_sounds(rec, start, (5.7, 6.6))
            blinking = runs(screen.watch(seconds=1.2))
            self.assertEqual(set(blinking), {"000000", DARK}, blinking)
            self.assertGreaterEqual(len(blinking), 4, f"not blinking: {blinking}")

            self.stop_and_check_silent_and_lit(screen, rec, "000000")

        self.click(screen, "Command1")  # Reset, on Start's place after Stop
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 5, 0.1, "Reset left no focus")
        s.type_text("2")  # into the seconds field again
        seen = screen.watch(until=lambda r: r == "000002", timeout=5)
        self.assertEqual(set(runs(seen)) - {"000000"}, {"000002"})
        self.assertEqual(runs(screen.watch(seconds=0.6)), ["000002"])

    def test_count_up_to_a_stop_time_sounds_each_run(self):
        s = self.session
        screen, _ = self.open("TwoDigit1024", COUNTUPDN, COMMAND6)
        self.assertEqual(screen.read(), "00")
        with harness.Recorder(s) as rec:
            rec.wait_ready()
            for run in (1, 2):
                with self.subTest(run=run):
                    s.type_text("00:00:05")  # the stop time: the focus is in its field
                    start = self.click_marked(screen, rec, "Command1")  # Start
                    seen = screen.watch(until=lambda r: r == DARK, recorder=rec)
                    self.assertEqual([r for r in runs(seen) if r != "00"], ["01", "02", "03", "04", "05", DARK])
                    # 05 four ticks after Start; the stop-time watch looks once a second.
                    self.assert_sounds(rec, start, (3.8, 6.0))
                    held = runs(screen.watch(seconds=1.5))
                    self.assertEqual(set(held), {"05", DARK}, f"the count went on: {held}")

                    self.stop_and_check_silent_and_lit(screen, rec, "05")
                    self.click(screen, "Command1")  # Reset
                    screen.watch(until=lambda r: r == "00", timeout=5)
                    harness.wait_until(lambda: s.focused_role() == "TimerTwoDigit1024", 5, 0.1,
                                       "Reset left no focus")

    def test_pre_flash_blinks_before_the_alarm(self):
        s = self.session
        screen, _ = self.open("FourDigit1024", COMMAND5)
        s.type_text("6")
        self.click(screen, "TextPreFlash")
        s.type_text("00:00:03")
        screen.watch(until=lambda r: r == "0006", timeout=5)
        with harness.Recorder(s) as rec:
            rec.wait_ready()
            start = self.click_marked(screen, rec, "Command1")  # Start
            seen = screen.watch(until=lambda r: r == "0000", recorder=rec)
            seen += screen.watch(seconds=1.0, recorder=rec)
            folded = runs(seen)
            first_dark = folded.index(DARK)
            self.assertEqual(folded[:first_dark], ["0006", "0005", "0004", "0003"])
            lit_after = [r for r in folded[first_dark:] if r != DARK]
            self.assertEqual(sorted(set(lit_after), reverse=True), ["0003", "0002", "0001", "0000"])
            self.assertGreaterEqual(folded.count(DARK), 8, f"not blinking: {folded}")

            dark_at = next(t for t, r in seen if r == DARK)
            onset = self.assert_sounds(rec, start, (6.7, 7.6))
            self.assertGreater(onset - dark_at, 2.5, "the flashing did not lead the alarm")


if __name__ == "__main__":
    _layout = digits.layout_option()
    harness.main()
