#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How soon the large digits show a key typed into the panel, in the real program.

    python3 benchmarks/typing_latency.py --binary build/dev/src/quorvane \
        --layoutdump build/dev/tests/display/quorvane_layoutdump

Opens the six-digit timer on a 1024 x 768 Xvfb under openbox, then presses a digit and
BackSpace in turn in the seconds field through our own XTEST client, each press stamped on
CLOCK_MONOTONIC once the server has it, and reads the screen straight from the X server every
few milliseconds until the digits show the new time. The display copies the panel's time every
100 ms, so figures up to about 100 ms plus a repaint are expected. Printed: median, 90th
percentile and worst. Figures only; nothing is asserted.
"""

import argparse
import ctypes
import os
import random
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
import test_road as road  # noqa: E402
from drift import Clicker  # noqa: E402
from harness import digits  # noqa: E402


class Typist(Clicker):
    """Key presses through XTEST, stamped when the server has them."""

    def __init__(self, display):
        super().__init__(display)
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    def key(self, name):
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.x11.XSync(self.dpy, 0)
        stamp = time.monotonic()
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XSync(self.dpy, 0)
        return stamp


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--layoutdump", required=True)
    parser.add_argument("--presses", type=int, default=40)
    args = parser.parse_args()
    road._layout = digits.load_layout(args.layoutdump)
    variant = road.variant("SixDigit1024")

    latencies = []
    with harness.Session(1024, 768) as s:
        s.start_program(os.path.abspath(args.binary))
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *road.COMMAND1)
        display = s.find_window("SixDigit1024")
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1)
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 10, 0.1, "no panel focus")
        fast = harness.FastScreen(s.display)
        typist = Typist(s.display)
        screen = road.Screen(s, fast, variant, display)
        try:
            for i in range(args.presses):
                digit = str(1 + i // 2 % 9)
                key, wanted = (digit, "00000" + digit) if i % 2 == 0 else ("BackSpace", "000000")
                time.sleep(random.uniform(0.1, 0.3))  # any phase of the display's refresh
                pressed = typist.key(key)
                while screen.read() != wanted:
                    if time.monotonic() - pressed > 2:
                        raise SystemExit(f"the display never showed {wanted}")
                latencies.append(time.monotonic() - pressed)
        finally:
            typist.close()
            fast.close()

    ms = sorted(x * 1000 for x in latencies)
    print(f"key to large digits, {len(ms)} presses: median {statistics.median(ms):.1f} ms, "
          f"90th percentile {ms[int(0.9 * (len(ms) - 1))]:.1f} ms, worst {ms[-1]:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
