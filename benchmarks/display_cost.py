# SPDX-License-Identifier: GPL-3.0-or-later
"""Cost of the display, printed, never asserted: CPU time of the program while a six-digit count
runs on SixDigit1600 (a 1600 x 1200 Xvfb screen under openbox), and while its digits blink at
the end of a count; the X server's share beside it. Pixels repainted per refresh come from the
display_repaint benchmark, run at the end when it is built. Goal: under 1 % of one core while
counting.

    python3 benchmarks/display_cost.py [--build build/ci] [--seconds 60]
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
import test_display_layouts as layouts  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of a process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def xvfb_pid(session):
    # The session's first server is its X server.
    servers = [p for p in getattr(session, "_servers", []) if "Xvfb" in str(p.args)]
    return servers[0].pid if servers else None


def measure(session, program, seconds):
    pids = {"program": program.proc.pid, "X server": xvfb_pid(session)}
    before = {k: cpu_seconds(p) for k, p in pids.items() if p}
    start = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - start
    return {k: 100.0 * (cpu_seconds(pids[k]) - v) / wall for k, v in before.items()}


def report(what, shares, seconds):
    parts = "   ".join(f"{k} {v:5.2f} %" for k, v in shares.items())
    print(f"{what:<34} {parts}   of one core over {seconds:.0f} s")


def run(build, layout, seconds, typed, blinking):
    variant = next(v for v in layout["variants"] if v["name"] == "SixDigit1600")
    with harness.Session(width=1600, height=1200) as s:
        program = s.start_program(os.path.join(build, "src", "quorvane"))
        display, panel = layouts.open_variant(s, variant)
        harness.wait_until(lambda: s.window_geometry(display)[2:] == (s.width, s.height), timeout=10)
        origin = s.window_client_origin(display)
        for name, text in typed:
            layouts.click_panel_control(s, panel, variant, name)
            s.type_text(text)
        layouts.click_panel_control(s, panel, variant, "Command1")
        if blinking:
            x, y, w, h = variant["segments"][0][1]
            harness.wait_until(lambda: layouts.is_black(s.screenshot().pixel(origin[0] + x + w // 2,
                                                                              origin[1] + y + h // 2)),
                               timeout=10, message="the digits never blinked")
        time.sleep(2)  # past the start
        shares = measure(s, program, seconds)
        program.stop()
    return shares


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    layout = layouts.load_layout(os.path.join(args.build, "tests", "display", "quorvane_layoutdump"))

    counting = run(args.build, layout, args.seconds, [("Text1", "10"), ("Text2", "00"), ("Text3", "00")], False)
    report("six-digit count running", counting, args.seconds)
    blinking = run(args.build, layout, args.seconds, [("Text3", "1")], True)
    report("blinking (alarm sound included)", blinking, args.seconds)

    repaint = os.path.join(args.build, "benchmarks", "display_repaint")
    if os.path.exists(repaint):
        print("\nrepainted per refresh (offscreen, 1600 x 1200):")
        sys.stdout.flush()
        subprocess.run([repaint], stderr=subprocess.DEVNULL, check=False)


if __name__ == "__main__":
    main()
