# SPDX-License-Identifier: GPL-3.0-or-later
"""Digits as large as the room's screen, on the desktops people use.

- On the screens rooms have, from a projector's 1920x1080 to a laptop's 1280x800, the red
  digits stand centred, span most of the screen's width or height, lie wholly on it, and no
  lit digit pixel lies under the panel.
- On ultrawide screens (2560x1080, 3440x1440) the captions stand whole, clear of the panel's
  frame; on short screens (1366x768) the panel may cover their lower half.
- The display is a full-screen window over a desktop panel (tint2 with its strut), and the
  timer panel is in front of it with the keyboard.
- A brightness key on the panel paints the digits as the display's level buttons do.
- A laptop and a projector: F7 takes the digits to the laptop, whole and centred, and back; a
  new resolution lays them out again.
- Under openbox, mutter, kwin and xfwm4 with a desktop panel: the display full screen, the
  panel in front and in place through ten Resets and a raise of the display, the display
  minimised (the panel staying on the screen) and restored; minimised again, then the panel
  minimised and restored: the restore brings the display back to full screen.

    python3 test_room_screens.py --binary build/ci/src/quorvane
"""

import time

import harness
from harness.digits import is_red, red_mask

LAUNCHER_START = {6: (2595, 3720, 3480, 330), 4: (2595, 4080, 3480, 330), 2: (2595, 4425, 3480, 330)}
NAMES = {2: "Two", 4: "Four", 6: "Six"}
# Reset at rest, in twips of the panel's client area.
RESET = {"TimerSixDigit1600": (6945, 180, 3840, 375), "TimerSixDigit1024": (5790, 120, 2805, 375)}
TYPED = "58"
# Column runs of red a row of digits makes: each digit one, each pair of colon dots one.
RUNS = {2: 2, 4: 5, 6: 8}


def width_class(width):
    """The class a start button opens for a screen width (the bands from 1024 up; 1366 opens
    the 1024 class)."""
    return 1600 if width > 1440 else 1400 if width > 1366 else 1024 if width == 1366 or width <= 1024 \
        else 1280


class Digits:
    """The row of digits as seen in a screenshot: the first band of rows holding red, from the
    top (the captions stand below it, apart), measured in screen pixels."""

    def __init__(self, shot, area):
        x0, y0, w, h = area
        crop = shot.crop(x0, y0, w, h)
        mask = red_mask(crop)
        rows = [mask[y * w:(y + 1) * w] for y in range(h)]
        first = next((y for y, row in enumerate(rows) if 1 in row), None)
        self.found = first is not None
        if not self.found:
            return
        last = first
        columns = 0
        while last < h and 1 in rows[last]:
            columns |= int.from_bytes(rows[last], "big")
            last += 1
        lit = columns.to_bytes(w, "big")
        xs = [x for x in range(w) if lit[x]]
        self.left, self.right = x0 + xs[0], x0 + xs[-1] + 1
        self.top, self.bottom = y0 + first, y0 + last
        self.runs = 1 + sum(1 for a, b in zip(xs, xs[1:]) if b > a + 1)
        # Inside the top bar of the first digit lit there.
        row = min(first + 2, last - 1)
        self.colour = crop.pixel(rows[row].index(1) + 2, row)

    def __repr__(self):
        if not self.found:
            return "no digits"
        return f"digits {self.left}..{self.right} x {self.top}..{self.bottom}, {self.runs} runs"


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


class Room(harness.SessionTestCase):
    """Shared helpers: open a display from the launcher, wait for it to settle, measure."""

    def open_display(self, digit_count):
        s = self.session
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *LAUNCHER_START[digit_count])
        name = f"{NAMES[digit_count]}Digit{width_class(s.width)}"
        display, panel = s.find_window(name), s.find_window("Timer" + name)
        harness.wait_until(lambda: s.focused_role() == "Timer" + name, 10, 0.1, "the panel has no keyboard")
        return display, panel

    def start_six(self):
        """The program started and its six-digit display opened; returns display and panel."""
        self.digit_count = 6
        self.start()
        return self.open_display(6)

    def assert_full_screen(self, display, screen=None):
        s = self.session
        screen = screen or (0, 0, s.width, s.height)
        harness.wait_until(lambda: s.window_geometry(display) == screen
                           and "_NET_WM_STATE_FULLSCREEN" in s.window_state(display), 10, 0.1,
                           f"the display is not full screen: {s.window_geometry(display)} "
                           f"{s.window_state(display)}")

    def assert_panel_in_front(self, display, panel):
        s = self.session
        harness.wait_until(lambda: s.stacking().index(panel) > s.stacking().index(display), 5, 0.1,
                           "the panel is behind its display")

    def settled_digits(self, area, digit_count, panel):
        """The digits once the display has laid them out round the panel's final place."""
        s = self.session
        seen = {}

        def settled():
            frame = s.frame_geometry(panel)
            d = Digits(s.screenshot(), area)
            seen.update(digits=d, frame=frame)
            return d.found and d.runs == RUNS[digit_count] and self.digits_clear(d, frame) and \
                frame == s.frame_geometry(panel)

        try:
            harness.wait_until(settled, 10, 0.3)
        except AssertionError:
            pass  # the assertions below say what is wrong
        return seen["digits"], seen["frame"]

    @staticmethod
    def digits_clear(d, frame):
        return not overlaps((d.left, d.top, d.right - d.left, d.bottom - d.top), frame)

    def assert_large_and_centred(self, d, frame, area, label):
        x0, y0, w, h = area
        self.assertTrue(d.found, f"{label}: no red digits")
        self.assertEqual(d.runs, RUNS[self.digit_count], f"{label}: {d}")
        left, right = d.left - x0, x0 + w - d.right
        self.assertLessEqual(abs(left - right), 0.03 * w, f"{label}: margins {left} / {right}")
        # Most of the width, or of the height the panel leaves above it on this screen (where the
        # digits and their captions stand on an ultrawide screen).
        room = frame[1] - y0 if overlaps(frame, area) and frame[1] > y0 + h / 2 else h
        span_w, span_h = (d.right - d.left) / w, (d.bottom - d.top) / room
        self.assertTrue(span_w >= 0.8 or span_h >= 0.55,
                        f"{label}: digits span {span_w:.0%} of the width, {span_h:.0%} of the "
                        f"{room} rows above the panel")
        self.assertTrue(d.left > x0 and d.right < x0 + w and d.top > y0 and d.bottom < y0 + h,
                        f"{label}: digits reach the screen's edge: {d}")
        self.assertTrue(self.digits_clear(d, frame), f"{label}: the panel {frame} covers {d}")
        print(f"{label}: {span_w:.0%} of the width, {span_h:.0%} of the {room} rows above the panel, "
              f"margins {left} / {right}")


def captions_box(shot, d, frame):
    """(left, top, right, bottom) of the red below the digits, the panel's frame left out, and
    whether each third of the digits' span has some (hours, minutes, seconds)."""
    mask = red_mask(shot)
    w = shot.width
    fx, fy, fw, fh = frame
    xs, ys = [], []
    thirds = [False] * 3
    span = d.right - d.left
    for y in range(d.bottom, shot.height):
        row = mask[y * w:(y + 1) * w]
        if fy <= y < fy + fh:
            row[max(0, fx):fx + fw] = bytes(len(row[max(0, fx):fx + fw]))
        if 1 not in row:
            continue
        ys.append(y)
        xs += [row.index(1), w - 1 - row[::-1].index(1)]
        for i in range(3):
            part = row[d.left + i * span // 3:d.left + (i + 1) * span // 3]
            thirds[i] = thirds[i] or 1 in part
    if not xs:
        return None, thirds
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1), thirds


class RoomScreen(Room):
    """One session per screen size, a fresh copy of the program per digit count."""

    shared_session = True
    counts = [6]
    captions_clear = False

    def check_screen(self):
        s = self.session
        for self.digit_count in self.counts:
            with self.subTest(digits=self.digit_count), self.running():
                display, panel = self.open_display(self.digit_count)
                self.assert_full_screen(display)
                s.type_text(TYPED)
                area = (0, 0, s.width, s.height)
                d, frame = self.settled_digits(area, self.digit_count, panel)
                self.assert_large_and_centred(d, frame, area, f"{self.digit_count} digits, {s.width}x{s.height}")
                if self.captions_clear:
                    self.assert_captions_clear(d, frame)

    def assert_captions_clear(self, d, frame):
        """Every caption (one under each pair of digits) whole and clear of the panel's frame."""
        box, thirds = captions_box(self.session.screenshot(), d, frame)
        self.assertIsNotNone(box, "no captions below the digits")
        left, top, right, bottom = box
        self.assertEqual(thirds, [True] * 3, f"a caption is missing: {thirds}")
        self.assertFalse(overlaps((left, top, right - left, bottom - top), frame),
                         f"the panel {frame} covers the captions {box}")
        print(f"captions {box}, panel {frame}")

    def check_brightness_keys(self):
        """F4, F3, F2 on the panel: the digits red 128, 192, 255, as Dim, Medium and Bright."""
        s = self.session
        self.digit_count = 6
        with self.running():
            _, panel = self.open_display(6)
            s.type_text(TYPED)
            area = (0, 0, s.width, s.height)
            d, _ = self.settled_digits(area, 6, panel)
            for key, red in (("F4", 128), ("F3", 192), ("F2", 255)):
                s.key(key)
                harness.wait_until(lambda: Digits(s.screenshot(), area).colour == (red, 0, 0), 5, 0.2,
                                   f"{key} did not paint the digits red {red}")


globals().update(harness.per_screen(RoomScreen, [
    ((1920, 1080), {"counts": [6, 4, 2], "test_brightness_keys": RoomScreen.check_brightness_keys}),
    ((3840, 2160), {}),
    ((2560, 1080), {"captions_clear": True}),
    ((3440, 1440), {"captions_clear": True}),
    ((1366, 768), {}),
    ((1440, 900), {"counts": [2]}),
    ((1280, 800), {"counts": [4]}),
], test_screen=RoomScreen.check_screen))


class DockScreen(Room):
    """A desktop panel 40 pixels high along the top, with its strut: the display covers it."""

    def check_over_the_dock(self):
        s = self.session
        display, panel = self.start_six()
        self.assert_full_screen(display)
        self.assert_panel_in_front(display, panel)
        dock = s.dock_window()
        harness.wait_until(lambda: s.stacking().index(display) > s.stacking().index(dock), 5, 0.1,
                           "the dock stays over the display")
        s.type_text(TYPED)
        area = (0, 0, s.width, s.height)
        self.settled_digits(area, 6, panel)
        band = s.screenshot().crop(0, 0, s.width, harness.DOCK_HEIGHT)
        stray = [(x, y) for y in range(band.height) for x in range(0, band.width, 2)
                 if max(band.pixel(x, y)) >= 40 and not is_red(band.pixel(x, y))]
        self.assertFalse(stray, f"the dock shows over the display, first at {stray[:1]}")


globals().update({"Dock" + name: cls for name, cls in harness.per_screen(DockScreen, [
    ((1920, 1080), {"session_options": {"width": 1920, "height": 1080, "dock": "top"}}),
    ((1024, 768), {"session_options": {"width": 1024, "height": 768, "dock": "top"}}),
], test_over_the_dock=DockScreen.check_over_the_dock).items()})


LAPTOP = ("LAPTOP", 0, 0, 1280, 1024)
PROJECTOR = ("PROJECTOR", 1280, 0, 1920, 1080)


class LaptopAndProjector(Room):
    session_options = {"width": 3200, "height": 1080}

    def test_digits_follow_the_screen(self):
        s = self.session
        s.set_monitors([LAPTOP, PROJECTOR])
        display, panel = self.start_six()
        on = {name: (x, y, w, h) for name, x, y, w, h in (LAPTOP, PROJECTOR)}
        self.assert_full_screen(display, on["PROJECTOR"])
        s.type_text(TYPED)
        spans = {}
        for monitor in ("PROJECTOR", "LAPTOP", "PROJECTOR"):
            if spans:
                s.key("F7")
            self.assert_full_screen(display, on[monitor])
            d, frame = self.settled_digits(on[monitor], 6, panel)
            self.assert_large_and_centred(d, frame, on[monitor], f"on the {monitor.lower()}")
            spans.setdefault(monitor, d.right - d.left)
        self.assertGreater(spans["PROJECTOR"], spans["LAPTOP"], "not larger again on the projector")


class ResolutionChange(Room):
    session_options = {"width": 1920, "height": 1080}

    def test_new_resolution_lays_the_digits_out_again(self):
        """1920 x 1080, then 1280 x 800 (xrandr --mode), then back: each time the digits fit."""
        s = self.session
        display, panel = self.start_six()
        s.type_text(TYPED)
        spans = []
        for width, height in ((1920, 1080), (1280, 800), (1920, 1080)):
            if spans:
                s.set_mode(width, height)
            area = (0, 0, width, height)
            self.assert_full_screen(display, area)
            d, frame = self.settled_digits(area, 6, panel)
            self.assert_large_and_centred(d, frame, area, f"after a change to {width}x{height}")
            spans.append(d.right - d.left)
        self.assertLess(spans[1], spans[0])
        self.assertEqual(spans[2], spans[0])


class Desktops(Room):
    """The window managers of GNOME, KDE, Xfce and openbox, each with a desktop panel."""

    def check_desktop(self):
        s = self.session
        display, panel = self.start_six()
        self.assert_full_screen(display)
        self.assert_panel_in_front(display, panel)
        place = s.frame_geometry(panel)
        reset = RESET[s.window_role(panel)]
        for _ in range(10):
            s.click_twips(panel, *reset)
            harness.wait_until(lambda: s.active_role() == s.window_role(panel), 5, 0.1,
                               "Reset left the panel without the keyboard")
        self.assertEqual(s.frame_geometry(panel), place, "Reset moved the panel")
        self.assert_panel_in_front(display, panel)
        # A raise of the display, as a click on it would: the panel stays in front.
        s.run(["xdotool", "windowraise", str(display)])
        self.assert_panel_in_front(display, panel)
        self.assert_full_screen(display)

        # Minimised by the window manager's own means, the display leaves the panel on the
        # screen; the window manager's restore brings it back, the panel again in front.
        s.run(["xdotool", "windowminimize", str(display)])
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in s.window_state(display), 5, 0.1,
                           f"the display was not minimised: {s.window_state(display)}")
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in s.window_state(panel)
                           and s.is_viewable(panel), 5, 0.1, "the panel went with the display")
        self.assertIn("_NET_WM_STATE_HIDDEN", s.window_state(display), "the panel brought the display back")
        s.activate(display)
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in s.window_state(display), 5, 0.1,
                           "the display did not come back")
        self.assert_full_screen(display)
        self.assert_panel_in_front(display, panel)
        harness.wait_until(lambda: s.frame_geometry(panel) == place, 5, 0.1,
                           f"the restore moved the panel: {s.frame_geometry(panel)}, was {place}")

        # Minimised again, then the panel minimised and restored: the panel's restore brings the
        # display back to full screen, whatever state it was in. (mutter minimises no window that
        # offers no minimise button, as the panel does not.)
        if not self.minimises_panel:
            return
        s.run(["xdotool", "windowminimize", str(display)])
        harness.wait_until(lambda: s.wm_state(display) == "Iconic" and s.is_viewable(panel), 5, 0.1,
                           f"the display is {s.wm_state(display)}, the panel {s.wm_state(panel)}")
        time.sleep(2)  # the user's minimising, well after the window manager's own
        s.run(["xdotool", "windowminimize", str(panel)])
        harness.wait_until(lambda: s.wm_state(panel) == "Iconic", 5, 0.1,
                           f"the panel was not minimised: {s.wm_state(panel)}")
        self.assertEqual(s.wm_state(display), "Iconic")
        s.activate(panel)
        harness.wait_until(lambda: s.wm_state(display) == "Normal" and s.wm_state(panel) == "Normal",
                           5, 0.1, f"the panel's restore left the display {s.wm_state(display)}")
        self.assert_full_screen(display)
        self.assert_panel_in_front(display, panel)


globals().update({
    f"Desktop_{wm}": type(f"Desktop_{wm}", (Desktops,), {
        "__module__": __name__, "test_desktop": Desktops.check_desktop,
        "session_options": {"width": 1920, "height": 1080, "wm": wm, "dock": dock},
        "minimises_panel": minimises_panel})
    for wm, dock, minimises_panel in (("openbox", "top", True), ("mutter", "top", False),
                                      ("kwin", "bottom", True), ("xfwm4", "top", True))
})


if __name__ == "__main__":
    harness.main()
