"""Blinking on a real screen: at the end of a count the digits go dark and light again every
200 ms, and Stop on the panel ends it with the digits lit, whichever phase is showing.

SixDigit1024 on a 1024 x 768 screen; the phases are read from screenshots at the segment places
of the layout table (from quorvane_layoutdump).

    python3 test_display_blink.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import time

import harness
import test_display_layouts as layouts
from harness import digits

VARIANT = "SixDigit1024"
# A phase lasts 200 ms; a run of equal samples spans at most one phase (and less than two
# sampling steps more, on a loaded machine).
LONGEST_PHASE_SEEN = 0.2 + 0.1

_layout = None


def variant():
    return next(v for v in _layout["variants"] if v["name"] == VARIANT)


_screen = None


def phase(s, origin):
    """'lit' (the digits read 000000), 'dark' (every segment black) or what was read."""
    seen = digits.reading(_screen.shot(s.width, s.height), variant(), origin)
    return {"000000": "lit", digits.DARK: "dark"}.get(seen, seen)


def watch(s, origin, seconds, step=0.02):
    """[(time, phase)] sampled every `step` seconds."""
    out = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        out.append((time.monotonic(), phase(s, origin)))
        time.sleep(step)
    return out


def runs(samples):
    """[(phase, first time, last time)] of consecutive equal samples."""
    out = []
    for t, p in samples:
        if out and out[-1][0] == p:
            out[-1] = (p, out[-1][1], t)
        else:
            out.append((p, t, t))
    return out


class Blink(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}

    def count_to_the_end(self, display, panel, origin):
        """One second on the panel, Start, and wait for the digits to go dark."""
        s = self.session
        layouts.click_panel_control(s, panel, variant(), "Text3")
        s.type_text("1")
        layouts.click_panel_control(s, panel, variant(), "Command1")
        harness.wait_until(lambda: phase(s, origin) == "dark", timeout=10,
                           message="the digits never went dark after the count")

    def test_blinks_and_stop_ends_it_lit(self):
        global _screen
        s = self.session
        _screen = harness.FastScreen(s.env["DISPLAY"])
        self.addCleanup(_screen.close)
        self.start()
        display, panel = layouts.open_variant(s, variant())
        harness.wait_until(lambda: s.window_geometry(display)[2:] == (s.width, s.height), timeout=10)
        origin = s.window_client_origin(display)

        for trial, delay in enumerate((0.0, 0.1, 0.25)):
            with self.subTest(trial=trial):
                self.count_to_the_end(display, panel, origin)
                seen = runs(watch(s, origin, 2.0))
                phases = [p for p, _, _ in seen]
                self.assertIn("lit", phases, f"no lit phase after the first dark one: {seen}")
                self.assertIn("dark", phases, f"no dark phase: {seen}")
                self.assertEqual(set(phases), {"lit", "dark"}, f"a half-drawn picture: {seen}")
                # Runs in the middle are whole phases; the first and last may be cut by the window.
                for p, first, last in seen[1:-1]:
                    self.assertLess(last - first, LONGEST_PHASE_SEEN, f"{p} lasted too long: {seen}")

                # Stop now lies on Start's place; then Reset takes that place.
                time.sleep(delay)
                layouts.click_panel_control(s, panel, variant(), "Command1")
                after = watch(s, origin, 1.2)
                self.assertTrue(all(p == "lit" for _, p in after[-3:]),
                                f"Stop after {delay} s left {runs(after)}")
                layouts.click_panel_control(s, panel, variant(), "Command1")  # Reset
                harness.wait_until(lambda: s.is_viewable(display), timeout=5)


if __name__ == "__main__":
    _layout = digits.layout_option()
    harness.main()
