"""Blinking on a real screen: at the end of a count the digits go dark and light again every
200 ms, and Stop on the panel ends it with the digits lit, whichever phase is showing.

SixDigit1024 on a 1024 x 768 screen; the phases are read from screenshots at the segment places
of the layout table (from quorvane_layoutdump).

    python3 test_display_blink.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import ctypes
import ctypes.util
import time

import harness
import test_display_layouts as layouts
from harness import digits

VARIANT = "SixDigit1024"
# A phase lasts 200 ms; a run of equal samples spans at most one phase (and less than two
# sampling steps more, on a loaded machine).
LONGEST_PHASE_SEEN = 0.2 + 0.1

_layout = None


def variant():
    return next(v for v in _layout["variants"] if v["name"] == VARIANT)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class FastScreen:
    """The screen read straight from the X server: an `import` screenshot takes over half a
    second, far longer than a blink phase; this takes a few milliseconds."""

    def __init__(self, display_name):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = self.x.XDefaultRootWindow(self.display)

    def close(self):
        self.x.XCloseDisplay(self.display)

    def shot(self, width, height):
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        img = self.x.XGetImage(self.display, self.root, 0, 0, width, height, all_planes, z_pixmap)
        try:
            i = img.contents
            if i.bits_per_pixel != 32:
                raise RuntimeError(f"{i.bits_per_pixel} bits per pixel")
            data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            return _Shot(data, i.bytes_per_line)
        finally:
            self.x.XFree(img.contents.data)
            self.x.XFree(img)


class _Shot:
    def __init__(self, data, stride):
        self.data, self.stride = data, stride

    def pixel(self, x, y):
        o = y * self.stride + x * 4
        return (self.data[o + 2], self.data[o + 1], self.data[o])  # B, G, R, unused in memory


_screen = None


def phase(s, origin):
    """'lit' (the digits read 000000), 'dark' (every segment black) or what was read."""
    shot = _screen.shot(s.width, s.height)
    v = variant()
    seen = layouts.decode(shot, v, origin)
    if seen == "000000":
        return "lit"
    ox, oy = origin
    every = [e for g in v["segments"][:6] for e in g]
    if all(layouts.is_black(shot.pixel(ox + x + w // 2, oy + y + h // 2)) for x, y, w, h in every
           if w < h):
        return "dark"
    return seen


def watch(s, origin, seconds, step=0.02):
    """[(time, phase)] sampled every `step` seconds."""
    out = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        out.append((time.monotonic(), phase(s, origin)))
        time.sleep(step)
    return out


def runs(samples):
    """[(phase, first time, last time)] of consecutive equal samples."""
    out = []
    for t, p in samples:
        if out and out[-1][0] == p:
            out[-1] = (p, out[-1][1], t)
        else:
            out.append((p, t, t))
    return out


class Blink(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}

    def count_to_the_end(self, display, panel, origin):
        """One second on the panel, Start, and wait for the digits to go dark."""
        s = self.session
        layouts.click_panel_control(s, panel, variant(), "Text3")
        s.type_text("1")
        layouts.click_panel_control(s, panel, variant(), "Command1")
        harness.wait_until(lambda: phase(s, origin) == "dark", timeout=10,
                           message="the digits never went dark after the count")

    def test_blinks_and_stop_ends_it_lit(self):
        global _screen
        s = self.session
        _screen = FastScreen(s.env["DISPLAY"])
        self.addCleanup(_screen.close)
        self.start()
        display, panel = layouts.open_variant(s, variant())
        harness.wait_until(lambda: s.window_geometry(display)[2:] == (s.width, s.height), timeout=10)
        origin = s.window_client_origin(display)

        for trial, delay in enumerate((0.0, 0.1, 0.25)):
            with self.subTest(trial=trial):
                self.count_to_the_end(display, panel, origin)
                seen = runs(watch(s, origin, 2.0))
                phases = [p for p, _, _ in seen]
                self.assertIn("lit", phases, f"no lit phase after the first dark one: {seen}")
                self.assertIn("dark", phases, f"no dark phase: {seen}")
                self.assertEqual(set(phases), {"lit", "dark"}, f"a half-drawn picture: {seen}")
                # Runs in the middle are whole phases; the first and last may be cut by the window.
                for p, first, last in seen[1:-1]:
                    self.assertLess(last - first, LONGEST_PHASE_SEEN, f"{p} lasted too long: {seen}")

                # Stop now lies on Start's place; then Reset takes that place.
                time.sleep(delay)
                layouts.click_panel_control(s, panel, variant(), "Command1")
                after = watch(s, origin, 1.2)
                self.assertTrue(all(p == "lit" for _, p in after[-3:]),
                                f"Stop after {delay} s left {runs(after)}")
                layouts.click_panel_control(s, panel, variant(), "Command1")  # Reset
                harness.wait_until(lambda: s.is_viewable(display), timeout=5)


if __name__ == "__main__":
    _layout = digits.layout_option()
    harness.main()
