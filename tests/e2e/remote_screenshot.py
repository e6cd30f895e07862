# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's picture of the remote: a phone showing /control beside the projector.

    PYTHONPATH=tests/e2e python3 tests/e2e/remote_screenshot.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump --out docs/remote.png

A laptop and a projector on one X screen, the count on the projector; /control in a phone-sized
headless Chromium. The projector is shown at a third of its size, the phone at its CSS size.
"""

import argparse
import os
import re
import subprocess
import sys
import time
import urllib.request

import harness
import test_display_layouts as displays
import test_screens as screens
from harness.browser import Browser, free_port

LINK = re.compile(r"http://[^\s/]+:\d+/(control|show)#key=([0-9a-f]{32})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--layoutdump", required=True)
    parser.add_argument("--out", default="docs/remote.png")
    args = parser.parse_args()

    variant = next(v for v in displays.load_layout(args.layoutdump)["variants"]
                   if v["name"] == "SixDigit1600")
    laptop, projector = screens.LAPTOP, screens.PROJECTOR
    port = free_port()
    with harness.Session(laptop[3] + projector[3], max(laptop[4], projector[4])) as s:
        s.set_monitors([laptop, projector])
        program = s.start_program(args.binary, f"--remote={port}")
        try:
            keys = harness.wait_until(lambda: dict(LINK.findall(program.stdout())) or None, 20, 0.1, "no links")
            launcher = s.find_window("Form1024", timeout=20)
            s.click_twips(launcher, *screens.BUTTONS[6])
            display = s.find_window(variant["name"])
            harness.wait_until(lambda: s.window_geometry(display)[0] == projector[1], 10, 0.1,
                               "the display is not on the projector")
            with Browser(s.dir, size=(412, 915), name="phone") as phone:
                phone.open(f"http://127.0.0.1:{port}/control#key={keys['control']}")
                phone.wait("return document.body.getAttribute('data-connection') === 'connected'", 15)
                for command in ("set?time=00:05:00&", "start?"):
                    urllib.request.urlopen(f"http://127.0.0.1:{port}/api/v1/{command}key={keys['control']}").read()
                time.sleep(2.4)
                phone.driver.find_element("id", "sound").click()  # the notice gone, as after a first tap
                time.sleep(0.3)
                phone_png = os.path.join(s.dir, "phone.png")
                phone.screenshot(phone_png)
                shot, seen = displays.read_screen(s, variant, (projector[1], 0), lambda text: "?" not in text)
                if "?" in seen:
                    sys.exit(f"the display reads {seen!r}; no picture taken")
            projector_png = os.path.join(s.dir, "projector.png")
            crop = f"{projector[3]}x{projector[4]}+{projector[1]}+0"
            subprocess.run(["convert", "ppm:-", "-crop", crop, "+repage", "-resize", "50%", projector_png],
                           input=shot.to_ppm(), check=True)
            subprocess.run(["convert", "-background", "#303030", projector_png, phone_png, "-gravity", "center",
                            "-splice", "24x24", "+append", "-splice", "24x24", "-gravity", "southeast",
                            "-splice", "24x24", args.out], check=True)
            print(f"{args.out}: the projector reads {seen}")
        finally:
            program.stop()


if __name__ == "__main__":
    main()
