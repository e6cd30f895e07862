# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README picture: a six-digit count running on a 1024 x 768 screen, panel in front.

    PYTHONPATH=tests/e2e python3 tests/e2e/readme_screenshot.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump --out docs/screenshot.png
"""

import argparse
import sys
import time

import harness
import test_display_layouts as displays


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--layoutdump", required=True)
    parser.add_argument("--out", default="docs/screenshot.png")
    args = parser.parse_args()

    variant = next(v for v in displays.load_layout(args.layoutdump)["variants"]
                   if v["name"] == "SixDigit1024")
    with harness.Session(1024, 768) as s:
        program = s.start_program(args.binary)
        try:
            display, panel = displays.open_variant(s, variant)
            origin = s.window_client_origin(display)
            displays.type_time(s, panel, variant)
            displays.click_panel_control(s, panel, variant, "Command1")  # Start
            # A second or two into the count, so the picture shows it under way.
            time.sleep(1.5)
            shot, seen = displays.read_screen(s, variant, origin, lambda text: "?" not in text)
            if "?" in seen:
                sys.exit(f"the display reads {seen!r}; no picture taken")
            shot.save(args.out)
            print(f"{args.out}: the display reads {seen}")
        finally:
            program.stop()


if __name__ == "__main__":
    main()
