#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How late the alarm of a two-minute count-down sounds, in the real program.

    python3 benchmarks/drift.py --binary build/dev/src/quorvane

Runs the program under Xvfb, openbox and a PulseAudio null sink, opens the six-digit timer,
and clicks Start through our own XTEST client, which stamps the click on CLOCK_MONOTONIC right
after the request has been flushed (one xdotool call takes 100-120 ms, too coarse for a stamp).
The null sink's monitor is recorded from before the click; each chunk's arrival is stamped too,
so a sample's time is known on the same clock.

First the audio path's own latency: a count started with nothing entered ends on its first tick,
one second after Start, so its alarm onset minus one second is what clicking, the event loop,
the player and the sound server add. Then 00:02:00 is counted down: its alarm is due 121 s after
the click (120 ticks to 00:00:00, the end found on the 121st). Printed: both onsets, the
latency, and the lateness beyond it (goal: under 50 ms). Figures only; nothing is asserted.
"""

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

RATE = 44100
LAUNCHER_START_SIX = (2595, 3720, 3480, 330)
# TimerSixDigit1024, twips of its client area.
START = (4290, 120, 615, 375)
MINUTES = (1470, 525, 510, 480)
THRESHOLD_DB = -40.0


class Clicker:
    """Mouse clicks through XTEST, stamped when the server has them."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in (self.x11.XFlush, self.x11.XSync, self.x11.XCloseDisplay):
            f.argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if f is self.x11.XSync else [])
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")

    def click(self, x, y):
        """Clicks at (x, y); returns the CLOCK_MONOTONIC time of the press."""
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.05)  # let the pointer's enter and motion events be handled first
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.x11.XFlush(self.dpy)
        stamp = time.monotonic()
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x11.XSync(self.dpy, 0)
        return stamp

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class StampedRecorder:
    """parec on the null sink's monitor; every chunk stamped with its arrival time."""

    def __init__(self, session):
        self.proc = subprocess.Popen(
            ["parec", "-d", "test_sink.monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=10"],
            env=session.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.data = bytearray()
        self.arrivals = []  # (monotonic time, samples received by then)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._pump, daemon=True)
        self.thread.start()

    def _pump(self):
        while True:
            chunk = self.proc.stdout.read1(4096)
            if not chunk:
                return
            now = time.monotonic()
            with self.lock:
                self.data += chunk
                self.arrivals.append((now, len(self.data) // 2))

    def samples_so_far(self):
        with self.lock:
            return len(self.data) // 2

    def wait_for(self, seconds, timeout):
        target = self.samples_so_far() + int(seconds * RATE)
        harness.wait_until(lambda: self.samples_so_far() >= target, timeout, 0.02, "the recording stalled")

    def time_of(self, sample):
        """CLOCK_MONOTONIC time at which a sample was recorded: the earliest arrival explains it
        (a chunk arrives no sooner than its last sample was taken)."""
        with self.lock:
            nearby = [(t, n) for t, n in self.arrivals if abs(n - sample) < 2 * RATE and n >= sample]
        return min(t - (n - sample) / RATE for t, n in nearby)

    def onset_after(self, mono, window=0.005):
        """CLOCK_MONOTONIC time of the first window at or above THRESHOLD_DB after `mono`."""
        with self.lock:
            samples = memoryview(bytes(self.data)).cast("h")
            arrivals = list(self.arrivals)
        # The first sample recorded after `mono`, from the arrival stamps.
        start = next(n for t, n in arrivals if t >= mono)
        start = max(0, start - int(0.5 * RATE))
        step = int(window * RATE)
        for i in range(start, len(samples) - step, step):
            if harness.rms_db(samples[i:i + step]) >= THRESHOLD_DB:
                t = self.time_of(i)
                if t >= mono:
                    return t
        return None

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--minutes", type=int, default=2)
    parser.add_argument("--latency-runs", type=int, default=3)
    args = parser.parse_args()

    with harness.Session(1024, 768) as s:
        s.start_program(os.path.abspath(args.binary))
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *LAUNCHER_START_SIX)
        panel = s.find_window("TimerSixDigit1024")
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 10, 0.1, "no panel focus")
        clicker = Clicker(s.display)
        rec = StampedRecorder(s)
        rec.wait_for(0.5, 10)
        start_x, start_y = s.twips_centre(panel, *START)

        # Start with nothing entered: the alarm is due one second later. Stop lies over Start
        # then, and after Stop, Reset does: three clicks on one place return to idle.
        latencies = []
        for _ in range(args.latency_runs):
            clicked = clicker.click(start_x, start_y)
            rec.wait_for(2.0, 10)
            onset = rec.onset_after(clicked)
            latencies.append(onset - clicked - 1.0)
            clicker.click(start_x + 3, start_y)  # Stop
            time.sleep(0.3)
            clicker.click(start_x, start_y)  # Reset
            time.sleep(0.5)
        latency = statistics.median(latencies)

        s.click_twips(panel, *MINUTES)
        s.type_text(str(args.minutes))
        due = args.minutes * 60 + 1
        time.sleep(1.0)
        clicked = clicker.click(start_x - 3, start_y)
        rec.wait_for(due + 1.5, due + 30)
        onset = rec.onset_after(clicked + due - 1.0)
        rec.stop()
        clicker.close()

    print(f"audio path latency (alarm after a 1 s count, minus 1 s), {len(latencies)} runs: "
          + ", ".join(f"{x * 1000:.1f}" for x in latencies) + f" ms; median {latency * 1000:.1f} ms")
    if onset is None:
        print(f"no alarm heard after the {args.minutes}-minute count")
        return 1
    print(f"alarm onset after Start: {onset - clicked:.4f} s, expected {due} s")
    print(f"late in all, the audio path included: {(onset - clicked - due) * 1000:.1f} ms")
    late = onset - clicked - due - latency
    print(f"late beyond the audio path's latency: {late * 1000:.1f} ms (goal: under 50 ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
