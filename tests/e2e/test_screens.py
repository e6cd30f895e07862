# SPDX-License-Identifier: GPL-3.0-or-later
"""Real screens: the class's own, wide and short ones, and two at once.

- On a screen of the class's own size the layout stays exactly where the layout table puts it;
  nothing but the digits, dots and captions lights up. (Other sizes: test_room_screens.py.)
- On a screen of the class's width and taller (SixDigit1024 on 1024 x 1440) the layout is the
  class's own and its lower band lies on the screen: each level button takes effect, and
  STOP / RESET ALARM ends the blinking, the digits lit.
- On wide, short laptop screens every panel lies wholly on the screen, and its Volume slider and
  PreFlash field take a click.
- A laptop (primary) and a projector to its right: the display fills the projector with the
  projector's width class, the panel stays on the laptop, F7 on the panel moves the display to
  the laptop and back, and when the projector is unplugged the display comes to the laptop.

    python3 test_screens.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump
"""

import time

import harness
import test_display_layouts as layouts
import test_road as road
from harness import digits

BUTTONS = {6: road.COMMAND1, 4: road.COMMAND5, 2: road.COMMAND6}
COUNT_NAMES = {2: "Two", 4: "Four", 6: "Six"}
CLASS_SCREENS = {640: (640, 480), 800: (800, 600), 1024: (1024, 768), 1280: (1280, 1024),
                 1400: (1400, 1050), 1600: (1600, 1200)}
NEXT_SCREEN_KEY = "F7"


def fit(variant, width, height):
    """(factor, (x, y)): how the window's layout stands on its class screen."""
    assert (width, height) == CLASS_SCREENS[variant["width"]], "only the class screen is exact"
    return 1.0, (0, 0)


def scaled_rect(rect, factor, offset):
    x, y, w, h = rect
    return (round(x * factor) + offset[0], round(y * factor) + offset[1], round(w * factor),
            round(h * factor))


def scaled(variant, factor, offset):
    """The variant's layout as it stands on the screen: every place grown and moved."""
    out = dict(variant)
    out["segments"] = [[scaled_rect(e, factor, offset) for e in group] for group in variant["segments"]]
    out["dots"] = [scaled_rect(d, factor, offset) for d in variant["dots"]]
    for name in ("hours", "minutes", "seconds", "label6"):
        if variant[name]:
            out[name] = scaled_rect(variant[name], factor, offset)
    return out


def lit_mask(shot):
    """A bytearray with 1 for every pixel that is not black, row by row."""
    rgb = shot.to_ppm().split(b"\n", 3)[3]
    lit = bytes(1 if v >= 40 else 0 for v in range(256))
    n = len(rgb) // 3
    r = int.from_bytes(rgb[0::3].translate(lit), "big")
    g = int.from_bytes(rgb[1::3].translate(lit), "big")
    b = int.from_bytes(rgb[2::3].translate(lit), "big")
    return bytearray((r | g | b).to_bytes(n, "big"))


def clear(mask, width, height, rect):
    x, y, w, h = rect
    x0, x1 = max(0, x), min(width, x + w)
    if x0 >= x1:
        return
    for row in range(max(0, y), min(height, y + h)):
        mask[row * width + x0:row * width + x1] = bytes(x1 - x0)


def first_set(mask, width):
    count = mask.count(1)
    if not count:
        return 0, None
    i = mask.index(1)
    return count, (i % width, i // width)


def digits_box(variant, text):
    """(left, top, right, bottom) of the segments lit to show text."""
    lit = {v: k for k, v in digits.DIGITS.items()}
    groups = reversed(variant["segments"][:variant["digits"]])  # Seg1 is the rightmost
    rects = [e for group, char in zip(groups, text) for e, on in zip(group, lit[char]) if on]
    return (min(x for x, _, _, _ in rects), min(y for _, y, _, _ in rects),
            max(x + w for x, _, w, _ in rects), max(y + h for _, y, _, h in rects))


def red_box(shot, band, outside):
    """(left, top, right, bottom) of the red pixels between the rows of band, leaving out the
    rectangle `outside` (the panel)."""
    w = shot.width
    red = digits.red_mask(shot)
    clear(red, w, shot.height, outside)
    _, top, _, bottom = band
    xs, ys = [], []
    for row in range(max(0, top), min(shot.height, bottom)):
        line = red[row * w:(row + 1) * w]
        if 1 in line:
            xs += [line.index(1), w - 1 - line[::-1].index(1)]
            ys.append(row)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


class BigScreen(harness.SessionTestCase):
    """One session per screen size; each window opens in a fresh copy of the program."""

    shared_session = True
    windows = []

    def check_windows(self):
        for name in self.windows:
            with self.subTest(name), self.running():
                self.check_window(road.variant(name))

    def check_window(self, variant):
        s = self.session
        if variant["width"] == layouts_class(s.width):
            launcher = s.find_window("Form1024", timeout=20)
            s.click_twips(launcher, *BUTTONS[variant["digits"]])
            display, panel = s.find_window(variant["name"]), s.find_window(variant["panel"])
        else:
            display, panel = layouts.open_variant(s, variant)
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                           f"{variant['name']} does not cover the screen: {s.window_geometry(display)}")
        layouts.type_time(s, panel, variant)

        factor, offset = fit(variant, s.width, s.height)
        shown = scaled(variant, factor, offset)
        expected = layouts.EXPECTED[variant["digits"]]
        shot, seen = layouts.read_screen(s, shown, (0, 0), lambda text: text == expected, timeout=10)
        self.assertEqual(seen, expected, f"{variant['name']} reads {seen!r}")

        # The digits stand where the grown layout puts them.
        frame = s.frame_geometry(panel)
        want = digits_box(shown, expected)
        box = red_box(shot, want, frame)
        tolerance = 0 if factor == 1 else 1 + round(factor)
        self.assertIsNotNone(box, "no red digits")
        self.assertTrue(all(abs(a - b) <= tolerance for a, b in zip(box, want)),
                        f"digits at {box}, expected {want} (factor {factor:.3f})")
        print(f"{variant['name']} on {s.width}x{s.height}: factor {factor:.3f}, digits "
              f"{100 * (box[2] - box[0]) / s.width:.0f} % of the width, "
              f"{100 * (box[3] - box[1]) / s.height:.0f} % of the height")

        # Nothing else lights up: no lower band, no parked digit, no cover.
        lit = lit_mask(shot)
        allowed = [layouts.grow(e, 2) for group in shown["segments"][:shown["digits"]] for e in group]
        dots = (layouts.DOTS_SEEN_FOURDIGIT1024 if variant["name"] == "FourDigit1024"
                else layouts.DOTS_SEEN[variant["digits"]])
        allowed += [layouts.grow(shown["dots"][i], 2) for i in dots]
        allowed += [layouts.grow(shown[n], round(6 * factor))
                    for n in ("hours", "minutes", "seconds", "label6") if shown[n]]
        allowed.append(frame)
        for rect in allowed:
            clear(lit, shot.width, shot.height, rect)
        count, where = first_set(lit, shot.width)
        self.assertEqual(count, 0, f"{variant['name']}: {count} lit pixels where nothing should "
                                   f"show, first at {where}")


def layouts_class(width):
    """The class a start choice opens for a screen width (the bands above 1024 wide)."""
    return 1600 if width > 1440 else 1400 if width > 1366 else 1280 if width > 1024 else 1024


globals().update(harness.per_screen(BigScreen, [
    # The class's own screen: exactly as the layout table has it.
    ((1600, 1200), {"windows": ["SixDigit1600"]}),
], test_windows=BigScreen.check_windows))


# SixDigit1024's lower band, in twips of its client area, and a bar of its rightmost digit that
# every digit but 5 and 6 lights: dark only while blinking.
BAND = {"Bright": (6945, 18795, 765, 375), "Medium": (7785, 18795, 765, 375),
        "Dim": (8625, 18795, 765, 375), "StopAlarm": (9780, 19950, 2370, 1620),
        "Alarmcoverstarttext": (7800, 18210, 1890, 600)}
SEG1_UPPER_RIGHT = (14865, 1320, 300, 2310)
# TimerSixDigit1024's seconds field and Start.
PANEL_SECONDS, PANEL_START = (2250, 525, 510, 480), (4290, 120, 615, 375)
# Each level: the digits' red, and the button then selected (grey 128; the others grey 64).
LEVELS = [("Medium", 192), ("Bright", 255), ("Dim", 128)]
SELECTED, UNSELECTED = (128, 128, 128), (64, 64, 64)


class TallScreen(harness.SessionTestCase):
    """The class's width and taller: the class layout with its lower band on the screen."""

    def check_band(self):
        s = self.session
        self.start()
        s.click_twips(s.find_window("Form1024", timeout=20), *BUTTONS[6])
        display, panel = s.find_window("SixDigit1024"), s.find_window("TimerSixDigit1024")
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                           f"the display does not cover the screen: {s.window_geometry(display)}")
        origin = s.window_client_origin(display)
        screen = harness.FastScreen(s.display)
        self.addCleanup(screen.close)

        def at(twips, inset=None):
            left, top, width, height = (s.twips_to_px(t) for t in twips)
            return (origin[0] + left + (width // 2 if inset is None else inset),
                    origin[1] + top + (height // 2 if inset is None else inset))

        def state():
            """The digits' red and the fills of the level buttons, clear of their captions."""
            shot = screen.shot(s.width, s.height)
            return (shot.pixel(*at(SEG1_UPPER_RIGHT)),) + tuple(
                shot.pixel(*at(BAND[name], 3)) for name, _ in LEVELS)

        s.click_px(*at(BAND["Alarmcoverstarttext"]))  # the alarm cover lies over the level buttons
        harness.wait_until(lambda: state()[2] == SELECTED, 5, 0.05, "the alarm cover did not go")
        for name, red in LEVELS:
            with self.subTest(level=name):
                s.click_px(*at(BAND[name]))
                want = ((red, 0, 0),) + tuple(SELECTED if n == name else UNSELECTED for n, _ in LEVELS)
                harness.wait_until(lambda: state() == want, 5, 0.05,
                                   f"{name} had no effect: {state()}, expected {want}")

        # A count of one second rings; STOP / RESET ALARM ends the blinking lit, on Bright.
        px, py, _, _ = s.window_geometry(panel)
        for twips in (PANEL_SECONDS, PANEL_START):
            left, top, width, height = (s.twips_to_px(t) for t in twips)
            s.click_px(px + left + width // 2, py + top + height // 2)
            if twips == PANEL_SECONDS:
                s.type_text("1")
        harness.wait_until(lambda: state()[0] == (0, 0, 0), 10, 0.02, "the digits never blinked")
        s.click_px(*at(BAND["StopAlarm"]))
        harness.wait_until(lambda: state() == ((255, 0, 0), UNSELECTED, SELECTED, UNSELECTED), 5, 0.05,
                           f"STOP / RESET ALARM had no effect: {state()}")
        # Still blinking, the digits would go dark within 400 ms.
        end = time.monotonic() + 1.0
        while time.monotonic() < end:
            self.assertEqual(state()[0], (255, 0, 0), "the blinking went on")
            time.sleep(0.02)


globals().update(harness.per_screen(TallScreen, [((1024, 1440), {})], test_band=TallScreen.check_band))


class ShortScreen(harness.SessionTestCase):
    """Wide, short laptop screens: each start button's panel lies wholly on the screen."""

    shared_session = True

    def check_panels(self):
        s = self.session
        for digit_count, button in BUTTONS.items():
            with self.subTest(digits=digit_count), self.running():
                launcher = s.find_window("Form1024", timeout=20)
                s.click_twips(launcher, *button)
                variant = road.variant(f"{COUNT_NAMES[digit_count]}Digit{layouts_class(s.width)}")
                panel = s.find_window(variant["panel"])
                s.find_window(variant["name"])

                def inside():
                    x, y, w, h = s.frame_geometry(panel)
                    return x >= 0 and y >= 0 and x + w <= s.width and y + h <= s.height

                harness.wait_until(inside, 10, 0.1,
                                   f"{variant['panel']} reaches off the screen: {s.frame_geometry(panel)}")
                self.check_takes_click(panel, variant, "Slider1", None, 0.15)
                self.check_takes_click(panel, variant, "TextPreFlash", "9", 0.5)

    def check_takes_click(self, panel, variant, name, typed, at):
        """A click (and what is typed after it) changes the control's face."""
        s = self.session
        px, py, _, _ = s.window_geometry(panel)
        x, y, w, h = variant["panelControls"][name]
        area = (px + x, py + y, w, h)
        before = s.screenshot().crop(*area).to_ppm()
        s.click_px(px + x + round(w * at), py + y + h // 2)
        if typed:
            s.type_text(typed)
        harness.wait_until(lambda: s.screenshot().crop(*area).to_ppm() != before, 5, 0.2,
                           f"{name} of {variant['panel']} took no click")


globals().update(harness.per_screen(
    ShortScreen, [((1280, 720), {}), ((1536, 864), {}), ((1600, 900), {})],
    test_panels=ShortScreen.check_panels))


LAPTOP = ("LAPTOP", 0, 0, 1280, 1024)
PROJECTOR = ("PROJECTOR", 1280, 0, 1920, 1080)


class TwoScreens(harness.SessionTestCase):
    """A laptop (primary) and a projector to its right, on one X screen."""

    session_options = {"width": 3200, "height": 1080}

    def test_display_on_the_projector_and_back(self):
        s = self.session
        s.set_monitors([LAPTOP, PROJECTOR])
        self.start()
        launcher = s.find_window("Form1024", timeout=20)
        x, y, w, h = s.frame_geometry(launcher)
        self.assertLessEqual(x + w, LAPTOP[3], "the launcher is not on the laptop")
        s.click_twips(launcher, *road.COMMAND1)
        # 1920 wide opens the 1600 class; the laptop's 1280 would have opened SixDigit1280.
        display = s.find_window("SixDigit1600")
        panel = s.find_window("TimerSixDigit1600")
        on = {name: (x, y, w, h) for name, x, y, w, h in (LAPTOP, PROJECTOR)}

        def fills(monitor):
            harness.wait_until(lambda: s.window_geometry(display) == on[monitor], 10, 0.1,
                               f"the display does not fill the {monitor}: {s.window_geometry(display)}")

        fills("PROJECTOR")
        x, y, w, h = s.frame_geometry(panel)
        self.assertTrue(x >= 0 and y >= 0 and x + w <= LAPTOP[3] and y + h <= LAPTOP[4],
                        f"the panel is not on the laptop: {(x, y, w, h)}")

        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1600", 5, 0.1, "the panel has no keyboard")

        for monitor in ("LAPTOP", "PROJECTOR"):
            s.key(NEXT_SCREEN_KEY)
            fills(monitor)
            harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1600", 5, 0.1,
                               "the panel lost the keyboard")
        x, y, w, h = s.frame_geometry(panel)
        self.assertLessEqual(x + w, LAPTOP[3], "the panel followed the display")

        # The projector is unplugged: the display comes to the screen that is left.
        s.remove_monitor(PROJECTOR[0])
        fills("LAPTOP")


if __name__ == "__main__":
    road._layout = digits.layout_option()
    harness.main()
