# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's screen pictures: a count under way on a 1920 x 1080 projector and on a
3840 x 2160 TV, the panel in front, each shown 960 pixels wide.

    PYTHONPATH=tests/e2e python3 tests/e2e/screens_screenshot.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump --out docs
"""

import os
import subprocess
import sys
import time

import harness
from harness import digits
import test_display_layouts as displays
import test_room_screens as room

SCREENS = [(1920, 1080), (3840, 2160)]


def main():
    args, variant = digits.picture_options("SixDigit1600", "docs")
    for width, height in SCREENS:
        with harness.Session(width, height) as s:
            program = s.start_program(args.binary)
            try:
                launcher = s.find_window("Form1024", timeout=20)
                s.click_twips(launcher, *room.LAUNCHER_START[6])
                display, panel = s.find_window(variant["name"]), s.find_window(variant["panel"])
                harness.wait_until(lambda: s.window_geometry(display) == (0, 0, width, height), 10, 0.1,
                                   "the display does not fill the screen")
                displays.type_time(s, panel, variant)
                displays.click_panel_control(s, panel, variant, "Command1")  # Start
                time.sleep(2.5)
                shot = s.screenshot()
                # "Time Remaining" stands above the digits once the count runs.
                if not room.Digits(shot, (0, 0, width, height)).found:
                    sys.exit(f"{width}x{height}: nothing red on the screen; no picture taken")
                out = os.path.join(args.out, f"screen-{width}x{height}.png")
                subprocess.run(["convert", "ppm:-", "-resize", "960x", out], input=shot.to_ppm(), check=True)
                print(out)
            finally:
                program.stop()


if __name__ == "__main__":
    main()
