# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's second picture: a laptop with the launcher and the panel, and a projector
to its right with the count under way, shown at half size.

    PYTHONPATH=tests/e2e python3 tests/e2e/screens_screenshot.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump --out docs/screens.png
"""

import argparse
import subprocess
import sys
import time

import harness
import test_display_layouts as displays
import test_screens as screens


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--layoutdump", required=True)
    parser.add_argument("--out", default="docs/screens.png")
    args = parser.parse_args()

    variant = next(v for v in displays.load_layout(args.layoutdump)["variants"]
                   if v["name"] == "SixDigit1600")
    laptop, projector = screens.LAPTOP, screens.PROJECTOR
    with harness.Session(laptop[3] + projector[3], max(laptop[4], projector[4])) as s:
        s.set_monitors([laptop, projector])
        program = s.start_program(args.binary)
        try:
            launcher = s.find_window("Form1024", timeout=20)
            s.click_twips(launcher, *screens.BUTTONS[6])
            display, panel = s.find_window(variant["name"]), s.find_window(variant["panel"])
            harness.wait_until(lambda: s.window_geometry(display)[0] == projector[1], 10, 0.1,
                               "the display is not on the projector")
            displays.type_time(s, panel, variant)
            displays.click_panel_control(s, panel, variant, "Command1")  # Start
            time.sleep(1.5)
            shot, seen = displays.read_screen(s, variant, (projector[1], 0), lambda text: "?" not in text)
            if "?" in seen:
                sys.exit(f"the display reads {seen!r}; no picture taken")
            subprocess.run(["convert", "ppm:-", "-resize", "50%", args.out], input=shot.to_ppm(), check=True)
            print(f"{args.out}: the projector reads {seen}")
        finally:
            program.stop()


if __name__ == "__main__":
    main()
