# SPDX-License-Identifier: GPL-3.0-or-later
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
from harness import digits, procs

VARIANT = "SixDigit1024"
# A phase lasts 200 ms. Judged only from captures close enough together that no whole phase can
# hide between them, a phase seen for longer than this is a fault, not the host's load.
LONGEST_PHASE = 0.2 + 0.1
# Captures further apart than this might have missed a phase (the shortest a loaded program shows
# is a little under 200 ms); a run of equal readings across such a gap proves nothing.
DENSE = 0.15

_layout = None


def variant():
    return next(v for v in _layout["variants"] if v["name"] == VARIANT)


_screen = None


def capture(s, origin):
    """((sent, answered), phase): phase is 'lit' (the digits read 000000), 'dark' (every segment
    black) or what was read, as the X server had it at a moment between sent and answered."""
    shot = _screen.shot(s.width, s.height)
    seen = digits.reading(shot, variant(), origin)
    return shot.taken, {"000000": "lit", digits.DARK: "dark"}.get(seen, seen)


def phase(s, origin):
    return capture(s, origin)[1]


def watch(s, origin, seconds, step=0.02):
    """[((sent, answered), phase)] captured every `step` seconds."""
    out = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        out.append(capture(s, origin))
        time.sleep(step)
    return out


def runs(samples):
    """[(phase, shortest it can have lasted, widest gap between its captures)] of consecutive
    equal samples. It was on screen at its first capture (by `answered`) and at its last (from
    `sent`): it lasted at least the time between."""
    out = []
    for taken, p in samples:
        if out and out[-1][0] == p:
            _, first, previous, gap = out[-1]
            out[-1] = (p, first, taken, max(gap, taken[1] - previous[0]))
        else:
            out.append((p, taken, taken, 0.0))
    return [(p, max(0.0, last[0] - first[1]), gap) for p, first, last, gap in out]


def blink_fault(seen):
    """What is wrong with a window of blinking, or None; a window in which no whole phase was
    captured closely enough to be timed is not good enough either."""
    phases = [p for p, _, _ in seen]
    if "lit" not in phases:
        return f"no lit phase after the first dark one: {seen}"
    if "dark" not in phases:
        return f"no dark phase: {seen}"
    if set(phases) != {"lit", "dark"}:
        return f"a half-drawn picture: {seen}"
    # Runs in the middle are whole phases; the first and last may be cut by the window.
    timed = [(p, lasted) for p, lasted, gap in seen[1:-1] if gap < DENSE]
    for p, lasted in timed:
        if lasted > LONGEST_PHASE:
            return f"{p} lasted too long: at least {lasted:.3f} s: {seen}"
    if not timed:
        return f"no phase captured closely enough to time it: {seen}"
    return None


class Blink(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}

    def count_to_the_end(self, display, panel, origin):
        """One second on the panel, Start, and wait for the digits to go dark."""
        s = self.session
        layouts.click_panel_control(s, panel, variant(), "Text3")
        s.type_text("1")
        layouts.click_panel_control(s, panel, variant(), "Command1")
        harness.wait_until(lambda: phase(s, origin) == "dark", timeout=10, interval=0.02,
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
                # A busy host can stall this process or the program for a moment: a window that
                # looks wrong is watched once more, and only a fault seen twice fails.
                fault = blink_fault(runs(watch(s, origin, 2.0)))
                if fault:
                    procs.warn(f"watching again after: {fault}")
                    fault = blink_fault(runs(watch(s, origin, 2.0)))
                self.assertIsNone(fault)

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
