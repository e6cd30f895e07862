# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README picture: a six-digit count running on a 1024 x 768 screen, panel in front.

    PYTHONPATH=tests/e2e python3 tests/e2e/readme_screenshot.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump --out docs/screenshot.png
"""

import sys
import time

import harness
from harness import digits
import test_display_layouts as displays


def main():
    args, variant = digits.picture_options("SixDigit1024", "docs/screenshot.png")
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
