# SPDX-License-Identifier: GPL-3.0-or-later
"""Stand-ins for desktop services, run on a session's bus (Session(bus=True))."""

import os
import subprocess

from . import procs

# python3-dbus is a Debian package: it is there for Debian's interpreter, whichever python3
# runs the tests.
DEBIAN_PYTHON = "/usr/bin/python3"


class ScreenSaverService:
    """screensaver_service.py on the session's bus; the lines it printed are its record.

    with ScreenSaverService(session) as saver:
        ...
        saver.calls("Inhibit")  # ["Inhibit Quorvane|Timer running -> 1"]
    """

    def __init__(self, session, *args):
        self.session = session
        self.args = args
        self.proc = None
        self._out_path = None

    def __enter__(self):
        index = sum(1 for name in os.listdir(self.session.dir) if name.startswith("screensaver."))
        self._out_path = os.path.join(self.session.dir, f"screensaver.{index}.out")
        env = dict(self.session.env)
        env["PYTHONPATH"] = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        with open(self._out_path, "wb") as out:
            self.proc = procs.spawn([DEBIAN_PYTHON, "-m", "harness.screensaver_service", *self.args],
                                    env=env, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT)
        procs.wait_until(lambda: "ready" in self.lines() or self.proc.poll() is not None, 15,
                         message="the screen-saver stand-in did not start")
        if self.proc.poll() is not None:
            raise RuntimeError("the screen-saver stand-in ended:\n" + "\n".join(self.lines()))
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        if self.proc is not None:
            procs.stop(self.proc, timeout=3)
            self.proc.stdin.close()
            self.proc = None

    def lines(self):
        try:
            with open(self._out_path, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def calls(self, name):
        """The recorded lines of one kind: "Inhibit", "UnInhibit", "portal Inhibit", ..."""
        return [line for line in self.lines() if line == name or line.startswith(name + " ")]

    def set_active(self, on):
        """Turns the desktop's saver on or off; it announces the change with ActiveChanged."""
        self.proc.stdin.write(b"active 1\n" if on else b"active 0\n")
        self.proc.stdin.flush()
