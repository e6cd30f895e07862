# SPDX-License-Identifier: GPL-3.0-or-later
"""How late the seconds digit changes on the X server after each true second, watched by a
process of its own while the test does other things (floods the program, say).

The watch reads the seconds digit as benchmarks/side_by_side.py does: 1 x 1 XGetImage reads of
two of its segments (lower left and bottom: together they change on every step of a digit),
woken a little before each true second and read back-to-back until they change, the new digit
checked against the count. The true second n is a Start click's stamp (taken once the X server
has the click) plus n seconds, counting down.

Each second gives the bounds the X server's own order allows: the change came after the last
read that still saw the old digit was sent and before the first that saw the new one was
answered. A watch that lost the processor between reads gets wide bounds, not a wrong figure.

    watch = SecondsWatch(session.display, variant, origin, clicked, length)
    ...
    seconds = watch.between(t0, t1)    # [Second], due in [t0, t1]
    watch.close()
"""

import ctypes
import json
import os
import subprocess
import sys
import threading
import time

from . import digits, procs
from .fastscreen import FastScreen

EARLY = 0.03  # the watch wakes this long before each true second
PAUSE = 0.0005  # between reads: back-to-back reads would take the X server's slices from the program
GIVE_UP = 0.9  # a digit that has not changed by then is late beyond doubt
LATE = 0.020
WATCH_NICE = -10
# Segments of a digit: top, upper right, lower right, bottom, lower left, upper left, middle.
BOTTOM, LOWER_LEFT = 3, 4


class Second:
    """One true second: lo < change - due <= hi (lo None: unknown); kind "timed", "early" (the
    digit had changed before its second), "stuck" (no change within GIVE_UP) or "wrong" (another
    digit than the count's)."""

    def __init__(self, n, due, kind, lo, hi):
        self.n, self.due, self.kind, self.lo, self.hi = n, due, kind, lo, hi

    def late(self, limit=LATE):
        """Whether the digit changed later than limit beyond doubt: a watch that could not see
        closely enough (bounds on both sides of the limit) gives the program the benefit of it."""
        if self.kind in ("stuck", "wrong"):
            return True
        return self.lo is not None and self.lo > limit

    def __repr__(self):
        fmt = lambda v: "?" if v is None else f"{v * 1000:.1f}"  # noqa: E731
        return f"<{self.n}: {self.kind} {fmt(self.lo)}..{fmt(self.hi)} ms>"


class SecondsWatch:
    def __init__(self, display, variant, origin, zero, length):
        """zero: the Start click's stamp (time.monotonic()); length: the count's seconds then."""
        every = [e for g in variant["segments"] for e in g]
        units = variant["segments"][0]  # Seg1 is the rightmost digit
        ox, oy = origin
        points = [digits.sample_point(e, [o for o in every if o is not e]) for e in units]
        params = {"display": display, "points": [(ox + x, oy + y) for x, y in points],
                  "zero": zero, "length": length}
        here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        env = dict(os.environ, PYTHONPATH=here + os.pathsep + os.environ.get("PYTHONPATH", ""))
        self.proc = procs.spawn([sys.executable, "-m", "harness.secondwatch"], env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        # The watch must not wait for the processor while the program draws: what it would
        # measure then is its own lateness.
        procs.share_cpu(self.proc.pid, WATCH_NICE)
        self.proc.stdin.write((json.dumps(params) + "\n").encode())
        self.proc.stdin.flush()
        self.seconds = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            s = json.loads(line.decode())
            self.seconds.append(Second(s["n"], s["due"], s["kind"], s["lo"], s["hi"]))

    def between(self, start, end):
        """The seconds due from start to end (time.monotonic()), once the watch has judged them."""
        deadline = time.monotonic() + GIVE_UP + 2
        while (not self.seconds or self.seconds[-1].due < end) and time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the seconds watch ended")
            time.sleep(0.05)
        return [s for s in list(self.seconds) if start <= s.due <= end]

    def close(self):
        self.proc.stdin.close()  # the watch ends when its input does
        procs.stop(self.proc, 3)


def click_stamped(display, x, y):
    """Clicks at (x, y) through XTEST; returns (sent, stamp): the time.monotonic() before the
    click went out and once the X server had the release (a button's click is its release)."""
    x11, xtst = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    try:
        xtst.XTestFakeMotionEvent(dpy, -1, x, y, 0)
        x11.XSync(dpy, 0)
        time.sleep(0.05)  # the pointer's enter and motion events first
        sent = time.monotonic()
        xtst.XTestFakeButtonEvent(dpy, 1, 1, 0)
        xtst.XTestFakeButtonEvent(dpy, 1, 0, 0)
        x11.XSync(dpy, 0)
        return sent, time.monotonic()
    finally:
        x11.XCloseDisplay(dpy)


def _watch(params, out, stop):
    screen = FastScreen(params["display"])
    points, zero, length = params["points"], params["zero"], params["length"]
    watched = [points[LOWER_LEFT], points[BOTTOM]]

    def state():
        return tuple(digits.is_red(screen.pixel(x, y)) for x, y in watched)

    def digit():
        # Seven reads: one that crossed the repaint sees half of each digit; read again then.
        for _ in range(3):
            lit = tuple(1 if digits.is_red(screen.pixel(x, y)) else 0 for x, y in points)
            if lit in digits.DIGITS:
                return digits.DIGITS[lit]
        return "?"

    n = max(1, int(time.monotonic() - zero) + 1)
    while not stop.is_set():
        due = zero + n
        time.sleep(max(0.0, due - EARLY - time.monotonic()))
        old, new = str((length - n + 1) % 10), str((length - n) % 10)
        sent = time.monotonic()
        before = state()
        shown = digit()
        answered = time.monotonic()
        if shown == new:
            # Already changed: early when the read went out before the second, else unknown.
            kind, lo, hi = ("early" if sent < due else "timed"), None, answered - due
        elif shown != old:
            kind, lo, hi = "wrong", None, None
        else:
            last_sent, kind = sent, None
            while kind is None:
                time.sleep(PAUSE)
                sent = time.monotonic()
                now = state()
                answered = time.monotonic()
                if now != before:
                    shown = digit()
                    kind = "timed" if shown == new else "wrong"
                    lo, hi = last_sent - due, answered - due
                elif sent - due > GIVE_UP:
                    kind, lo, hi = "stuck", sent - due, None
                last_sent = sent
        out.write(json.dumps({"n": n, "due": due, "kind": kind, "lo": lo, "hi": hi}) + "\n")
        out.flush()
        # A watch that fell behind picks up at the next second still ahead.
        n = max(n + 1, int(time.monotonic() + EARLY - zero) + 1)
    screen.close()


def main():
    params = json.loads(sys.stdin.readline())
    stop = threading.Event()
    watcher = threading.Thread(target=_watch, args=(params, sys.stdout, stop), daemon=True)
    watcher.start()
    sys.stdin.read()  # until the test closes our input
    stop.set()
    watcher.join(2)


if __name__ == "__main__":
    main()
