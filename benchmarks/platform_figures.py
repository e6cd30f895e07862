# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the test sessions and the platform layer, printed, never asserted.

    python3 benchmarks/platform_figures.py [--build build/ci] [--runs 5]

session start-up: Xvfb + openbox + PulseAudio until each answers;
launcher visible: program start until the window with role Form1024 is mapped;
beep onset: from the beep call to the first 5 ms at -40 dBFS on the null sink's monitor;
screenshot: one full-screen capture through ImageMagick;
saver to beep: from turning a screen saver on (the X server's through xset, a desktop's through the
stand-in service's ActiveChanged) to the launcher's first beep on the null sink's monitor.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness.standins import ScreenSaverService  # noqa: E402


def summary(name, values, unit="ms"):
    values = sorted(values)
    print(f"{name:<20} median {statistics.median(values):7.1f} {unit}   "
          f"min {values[0]:7.1f}   max {values[-1]:7.1f}   (n={len(values)})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    program = os.path.join(args.build, "src", "quorvane")
    probe = os.path.join(args.build, "tests", "e2e", "tst_linuxplatform")

    startup, launcher, onset, shots = [], [], [], []
    for _ in range(args.runs):
        with harness.Session() as s:
            startup.append(s.startup_seconds * 1000)
            t0 = time.monotonic()
            shot = s.screenshot()
            shots.append((time.monotonic() - t0) * 1000)
            if os.path.exists(program):
                t0 = time.monotonic()
                app = s.start_program(program)
                s.find_window("Form1024", timeout=20, pid=app.pid)
                launcher.append((time.monotonic() - t0) * 1000)
                app.stop()
            if os.path.exists(probe):
                rec = harness.Recorder(s).wait_ready()
                p = s.start_program(probe, "--probe", "beep", "1", "300")
                harness.wait_until(lambda: "beeped" in p.stdout(), 10, 0.005)
                called = rec.position()
                p.wait(10)
                levels = harness.loudness(rec.stop(), window_ms=5)
                first = harness.first_onset(levels, -40, after=called - 0.3)
                if first is not None:
                    onset.append((first - called) * 1000)
        del shot
    x_saver, desktop_saver = saver_to_beep(program, args.runs) if os.path.exists(program) else ([], [])
    summary("session start-up", startup)
    summary("screenshot", shots)
    if launcher:
        summary("launcher visible", launcher)
    if onset:
        summary("beep onset", onset)
        print("  (beep onset is read against the recording's clock: +-20 ms)")
    if x_saver:
        summary("saver to beep, X", x_saver)
        summary("saver to beep, bus", desktop_saver)


def saver_to_beep(program, runs):
    """The launcher's first beep after a saver comes on, both ways, in one session."""
    x_saver, desktop_saver = [], []
    with harness.Session(bus=True) as s, ScreenSaverService(s) as desktop:
        app = s.start_program(program)
        s.find_window("Form1024", timeout=20, pid=app.pid)
        with harness.Recorder(s) as rec:
            rec.wait_ready()
            for _ in range(runs):
                for turn, figures in ((s.screen_saver, x_saver), (desktop.set_active, desktop_saver)):
                    mark = rec.position()
                    turn(True)
                    harness.wait_until(lambda: rec.position() > mark + 0.6, 10, 0.01)
                    turn(False)
                    harness.wait_until(lambda: rec.position() > mark + 1.5, 10, 0.01)
                    first = harness.first_onset(harness.loudness(rec.samples(), window_ms=5), -40, after=mark)
                    if first is not None:
                        figures.append((first - mark) * 1000)
        app.stop()
    return x_saver, desktop_saver


if __name__ == "__main__":
    main()
