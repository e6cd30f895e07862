# SPDX-License-Identifier: GPL-3.0-or-later
"""The screen read straight from the X server through Xlib, for watching what changes faster
than an `import` screenshot can follow.

    with FastScreen(session.display) as fast:
        shot = fast.shot(session.width, session.height); shot.pixel(x, y)
"""

import ctypes
import ctypes.util
import time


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

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def shot(self, width, height):
        """The screen as the X server had it at some moment within shot.taken, a (sent, answered)
        pair of time.monotonic() readings, the clock the X server keeps its own time on."""
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        sent = time.monotonic()
        img = self.x.XGetImage(self.display, self.root, 0, 0, width, height, all_planes, z_pixmap)
        answered = time.monotonic()
        try:
            i = img.contents
            if i.bits_per_pixel != 32:
                raise RuntimeError(f"{i.bits_per_pixel} bits per pixel")
            data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            return _Shot(data, i.bytes_per_line, (sent, answered))
        finally:
            self.x.XFree(img.contents.data)
            self.x.XFree(img)

    def pixel(self, x, y):
        """One pixel as (r, g, b), read on its own: a round trip of a few bytes."""
        img = self.x.XGetImage(self.display, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)
        try:
            b, g, r = ctypes.string_at(img.contents.data, 3)
            return (r, g, b)
        finally:
            self.x.XFree(img.contents.data)
            self.x.XFree(img)


class _Shot:
    def __init__(self, data, stride, taken):
        self.data, self.stride, self.taken = data, stride, taken

    def pixel(self, x, y):
        o = y * self.stride + x * 4
        return (self.data[o + 2], self.data[o + 1], self.data[o])  # B, G, R, unused in memory
