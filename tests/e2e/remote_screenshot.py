# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's picture of the remote: a phone showing /control beside the projector.

    PYTHONPATH=tests/e2e python3 tests/e2e/remote_screenshot.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump --out docs/remote.png

A laptop and a projector on one X screen, the count on the projector; /control in a phone-sized
headless Chromium. The projector is shown at a third of its size, the phone at its CSS size.
"""

import os
import subprocess
import sys
import time

import harness
from harness import digits, remote
import test_display_layouts as displays
import test_screens as screens
from harness.browser import Browser, free_port, with_selenium

def main():
    with_selenium()
    args, variant = digits.picture_options("SixDigit1600", "docs/remote.png")
    laptop, projector = screens.LAPTOP, screens.PROJECTOR
    port = free_port()
    with harness.Session(laptop[3] + projector[3], max(laptop[4], projector[4])) as s:
        s.set_monitors([laptop, projector])
        program = s.start_program(args.binary, f"--remote={port}")
        try:
            links = remote.Links.wait(program)
            launcher = s.find_window("Form1024", timeout=20)
            s.click_twips(launcher, *screens.BUTTONS[6])
            display = s.find_window(variant["name"])
            harness.wait_until(lambda: s.window_geometry(display)[0] == projector[1], 10, 0.1,
                               "the display is not on the projector")
            with Browser(s.dir, size=(412, 915), name="phone") as phone:
                phone.open(f"http://127.0.0.1:{port}/control#key={links.control}")
                phone.wait("return document.body.getAttribute('data-connection') === 'connected'", 15)
                # Set and started from the phone, as the picture shows it.
                for field, text in (("hours", "0"), ("minutes", "5"), ("seconds", "0")):
                    box = phone.driver.find_element("id", field)
                    box.clear()
                    box.send_keys(text)
                phone.driver.find_element("id", "set").click()
                phone.wait("return document.getElementById('answer').textContent.indexOf('done') > 0", 5)
                phone.driver.find_element("id", "startpause").click()
                phone.wait("return document.getElementById('answer').textContent === 'Start: done'", 5)
                time.sleep(2.4)
                # The sound notice went with the first key typed, as it goes with a first tap.
                phone_png = os.path.join(s.dir, "phone.png")
                phone.screenshot(phone_png)
                shot, seen = displays.read_screen(s, variant, (projector[1], 0), lambda text: "?" not in text)
                if "?" in seen:
                    sys.exit(f"the display reads {seen!r}; no picture taken")
            projector_png = os.path.join(s.dir, "projector.png")
            crop = f"{projector[3]}x{projector[4]}+{projector[1]}+0"
            subprocess.run(["convert", "ppm:-", "-crop", crop, "+repage", "-resize", "50%", projector_png],
                           input=shot.to_ppm(), check=True)
            grey = "#303030"
            subprocess.run(["convert", "-background", grey, projector_png, "-size", "32x1", f"xc:{grey}", phone_png,
                            "-gravity", "center", "+append", "-bordercolor", grey, "-border", "24", args.out],
                           check=True)
            print(f"{args.out}: the projector reads {seen}")
        finally:
            program.stop()


if __name__ == "__main__":
    main()
