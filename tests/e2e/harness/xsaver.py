# SPDX-License-Identifier: GPL-3.0-or-later
"""The X server's screen saver as the server itself reports it (libXss XScreenSaverQueryInfo)."""

import ctypes
import ctypes.util


class _Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


_SCREEN_SAVER_ON = 1
_libs = None


def _load():
    global _libs
    if _libs is None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xss = ctypes.CDLL(ctypes.util.find_library("Xss") or "libXss.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Info)]
        _libs = (x11, xss)
    return _libs


def screen_saver_on(display):
    """True while the saver of the X server at `display` (":5") is on."""
    x11, xss = _load()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open X display {display}")
    try:
        info = _Info()
        if not xss.XScreenSaverQueryInfo(dpy, x11.XDefaultRootWindow(dpy), ctypes.byref(info)):
            raise RuntimeError("the X server has no screen-saver extension")
        return info.state == _SCREEN_SAVER_ON
    finally:
        x11.XCloseDisplay(dpy)
