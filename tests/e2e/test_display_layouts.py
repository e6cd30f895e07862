# SPDX-License-Identifier: GPL-3.0-or-later
"""Every display window, on a screen of its own class, shows the time typed into its panel.

For each screen size the real program opens the three windows of that class through the
launcher's hidden grid, the time 12:34:56 is typed into the panel's fields, and the digits are
read back from a screenshot at the segment places of the layout table (from
quorvane_layoutdump): lit is red, dark is black. Nothing else on the screen may be red.

    python3 test_display_layouts.py --binary build/ci/src/quorvane \
        --layoutdump build/ci/tests/display/quorvane_layoutdump
"""

import time

import harness
from harness import digits
# is_black and load_layout are also used through this module by the scripts that import it.
from harness.digits import decode, is_black, load_layout, red_mask  # noqa: F401

# Where the launcher keeps its switch and its grid, in twips of its client area.
GRID_SWITCH = (-15, -15, 315, 330)
GRID_LEFT = {2: 7725, 4: 7950, 6: 8175}
GRID_TOP = {1600: 4755, 1400: 4980, 1280: 5205, 1024: 5415, 800: 5625, 640: 5835}
GRID_CELL = 195

SCREENS = [(640, 480), (800, 600), (1024, 768), (1280, 1024), (1400, 1050), (1600, 1200)]

TYPED = [("Text1", "12"), ("Text2", "34"), ("Text3", "56")]
FIELDS = {2: ["Text3"], 4: ["Text2", "Text3"], 6: ["Text1", "Text2", "Text3"]}
# What the user must read, left to right.
EXPECTED = {2: "56", 4: "3456", 6: "123456"}
# The colon dots a screen of the class shows.
DOTS_SEEN = {2: [], 4: [2, 3], 6: [0, 1, 2, 3]}
DOTS_SEEN_FOURDIGIT1024 = [0, 1]

_layout = None


def layout():
    return _layout


def stray_red(shot, variant, origin, panel_rect):
    """Red pixels outside what the user is meant to see: (count, one example)."""
    w, h = shot.width, shot.height
    ox, oy = origin
    allowed = []
    for group in variant["segments"][:variant["digits"]]:
        allowed += group
    dots = DOTS_SEEN_FOURDIGIT1024 if variant["name"] == "FourDigit1024" else DOTS_SEEN[variant["digits"]]
    allowed += [grow(variant["dots"][i], 1) for i in dots]
    # Text may reach a little beyond its label.
    for name in ("hours", "minutes", "seconds", "label6"):
        if variant[name]:
            allowed.append(grow(variant[name], 6))
    allowed = [(x + ox, y + oy, rw, rh) for x, y, rw, rh in allowed]
    allowed.append(panel_rect)

    red = red_mask(shot)
    for x, y, rw, rh in allowed:
        x0, x1 = max(0, x), min(w, x + rw)
        if x0 >= x1:
            continue
        for row in range(max(0, y), min(h, y + rh)):
            red[row * w + x0:row * w + x1] = bytes(x1 - x0)
    count = red.count(1)
    if not count:
        return 0, None
    i = red.index(1)
    return count, (i % w, i // w)


def grow(rect, by):
    x, y, w, h = rect
    return (x - by, y - by, w + 2 * by, h + 2 * by)


def open_variant(s, variant):
    """Opens the variant's display window through the launcher's grid; returns (display, panel)."""
    launcher = s.find_window("Form1024", timeout=20)
    s.click_twips(launcher, *GRID_SWITCH)
    s.click_twips(launcher, GRID_LEFT[variant["digits"]], GRID_TOP[variant["width"]], GRID_CELL, GRID_CELL)
    display = s.find_window(variant["name"])
    panel = s.find_window(variant["panel"])
    return display, panel


def click_panel_control(s, panel, variant, name):
    controls = variant["panelControls"]
    if name not in controls:
        raise AssertionError(f"{variant['panel']} has no {name}")
    px, py, _, _ = s.window_geometry(panel)
    x, y, w, h = controls[name]
    s.click_px(px + x + w // 2, py + y + h // 2)


def type_time(s, panel, variant):
    """Types 12, 34 and 56 into the fields the panel uses."""
    for name, text in TYPED:
        if name in FIELDS[variant["digits"]]:
            click_panel_control(s, panel, variant, name)
            s.type_text(text)


def read_screen(s, variant, origin, wanted, timeout=5.0):
    """Screenshots until the digits read `wanted` or the time is up: (shot, digits read)."""
    deadline = time.monotonic() + timeout
    while True:
        shot = s.screenshot()
        seen = decode(shot, variant, origin)
        if wanted(seen) or time.monotonic() > deadline:
            return shot, seen


class ClassScreen(harness.SessionTestCase):
    """One session per screen size; subclasses set session_options."""

    def check_class(self):
        for variant in [v for v in layout()["variants"] if v["width"] == self.session.width]:
            with self.subTest(variant["name"]), self.running():
                self.check_variant(variant)

    def check_variant(self, variant):
        s = self.session
        display, panel = open_variant(s, variant)
        harness.wait_until(lambda: s.window_geometry(display)[2:] == (s.width, s.height), timeout=10,
                           message=f"{variant['name']} does not cover the screen: "
                                   f"{s.window_geometry(display)}")
        origin = s.window_client_origin(display)
        type_time(s, panel, variant)

        expected = EXPECTED[variant["digits"]]
        shot, seen = read_screen(s, variant, origin, lambda text: text == expected)
        self.assertEqual(seen, expected, f"{variant['name']} reads {seen!r}")

        # The panel with its title bar and border.
        px, py, pw, ph = s.window_geometry(panel)
        count, where = stray_red(shot, variant, origin, (px - 8, py - 40, pw + 16, ph + 48))
        self.assertEqual(count, 0, f"{variant['name']}: {count} red pixels where nothing should show, "
                                   f"first at {where}")


globals().update(harness.per_screen(ClassScreen, [(size, {}) for size in SCREENS],
                                    test_three_variants=ClassScreen.check_class))


if __name__ == "__main__":
    _layout = digits.layout_option()
    harness.main()
