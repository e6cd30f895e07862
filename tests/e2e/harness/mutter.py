# SPDX-License-Identifier: GPL-3.0-or-later
"""GNOME's mutter as a headless Wayland compositor with XWayland, in a session that has a bus and
PipeWire (Session(bus=True, sound_server="pipewire")).

The session's X tools (xdotool, xprop, xwininfo) are pointed at mutter's XWayland while it runs,
so Session's window and input helpers work on its X11 windows. Pictures come from mutter's
ScreenCast service: one frame of a monitor's PipeWire stream, through GStreamer.

    with Mutter(session) as mutter:
        app = session.start_program(binary, env=mutter.env())
        shot = mutter.screenshot()
"""

import glob
import os
import subprocess

from . import procs
from .image import Image

SERVICE = "org.gnome.Mutter.ScreenCast"


class Mutter:
    def __init__(self, session, width=1024, height=768):
        self.session = session
        self.width = width
        self.height = height
        self.socket = "wayland-mutter"
        self._proc = None
        self._saved = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        s = self.session
        env = {k: v for k, v in s.env.items() if k != "DISPLAY"}
        env["XDG_CURRENT_DESKTOP"] = "GNOME"
        with open(os.path.join(s.dir, "mutter.log"), "wb") as log:
            self._proc = procs.spawn(["mutter", "--headless", "--wayland", "--sm-disable", "--virtual-monitor",
                                      f"{self.width}x{self.height}", "--wayland-display", self.socket],
                                     env=env, stdout=log, stderr=subprocess.STDOUT)
        run = s.env["XDG_RUNTIME_DIR"]

        def ready():
            if self._proc.poll() is not None:
                raise RuntimeError("mutter ended:\n" + s.log_text("mutter"))
            text = s.log_text("mutter")
            return os.path.exists(os.path.join(run, self.socket)) and "Using public X11 display" in text

        procs.wait_until(ready, 30, 0.1, "mutter did not start")
        display = s.log_text("mutter").split("Using public X11 display ", 1)[1].split(",", 1)[0]
        auth = glob.glob(os.path.join(run, ".mutter-Xwaylandauth.*"))
        self._saved = {k: s.env.get(k) for k in ("DISPLAY", "XAUTHORITY")}
        s.env["DISPLAY"] = display
        if auth:
            s.env["XAUTHORITY"] = auth[0]

    def close(self):
        if self._saved is not None:
            for k, v in self._saved.items():
                if v is None:
                    self.session.env.pop(k, None)
                else:
                    self.session.env[k] = v
            self._saved = None
        if self._proc:
            procs.stop(self._proc, timeout=3)
            self._proc = None

    def env(self, **extra):
        """A program's environment on this desktop, as a GNOME Wayland login gives it."""
        return {"WAYLAND_DISPLAY": self.socket, "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                "QT_QPA_PLATFORM": "", **extra}

    def screenshot(self):
        """The virtual monitor as an Image, from one frame of its screen cast."""
        import dbus  # Debian's, for /usr/bin/python3
        from dbus.mainloop.glib import DBusGMainLoop
        from gi.repository import GLib

        DBusGMainLoop(set_as_default=True)
        bus = dbus.bus.BusConnection(self.session.env["DBUS_SESSION_BUS_ADDRESS"])
        cast = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/ScreenCast"), SERVICE)
        session_path = cast.CreateSession({})
        session = dbus.Interface(bus.get_object(SERVICE, session_path), SERVICE + ".Session")
        stream_path = session.RecordMonitor("", {})
        node = []
        loop = GLib.MainLoop()

        def added(node_id):
            node.append(int(node_id))
            loop.quit()

        match = bus.add_signal_receiver(added, "PipeWireStreamAdded", SERVICE + ".Stream", path=stream_path)
        session.Start()
        GLib.timeout_add(10000, loop.quit)
        loop.run()
        match.remove()
        try:
            if not node:
                raise RuntimeError("mutter's screen cast gave no stream")
            # The first frames may come before the monitor's picture: take the third.
            frame = os.path.join(self.session.dir, "cast-%d.rgbx")
            # Four bytes a pixel: rows need no padding at any width.
            subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={node[0]}", "num-buffers=3", "!",
                            "videoconvert", "!", f"video/x-raw,format=RGBx,width={self.width},height={self.height}",
                            "!", "multifilesink", f"location={frame}"],
                           env=self.session.env, capture_output=True, timeout=30, check=True)
        finally:
            session.Stop()
            bus.close()
        with open(frame % 2, "rb") as f:
            rgbx = f.read()
        rgb = bytearray(len(rgbx) // 4 * 3)
        for i in range(3):
            rgb[i::3] = rgbx[i::4]
        return Image(self.width, self.height, bytes(rgb))
