# SPDX-License-Identifier: GPL-3.0-or-later
"""A private desktop for one test: Xvfb, a window manager (openbox unless asked for another),
optionally a desktop panel, and a sound server (PulseAudio or PipeWire) with a null sink."""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time

from . import procs, xsaver
from .image import Image
from .soundserver import SoundServer

TWIPS_PER_INCH = 1440.0

# The window managers of the desktops people use, as they run on a bare X server.
WINDOW_MANAGERS = {
    "openbox": (["openbox", "--sm-disable"], {}),
    "mutter": (["mutter", "--replace", "--x11", "--sm-disable"], {"XDG_CURRENT_DESKTOP": "GNOME"}),
    "kwin": (["kwin_x11", "--replace"], {"XDG_CURRENT_DESKTOP": "KDE", "QT_QPA_PLATFORM": "xcb"}),
    "xfwm4": (["xfwm4", "--replace", "--compositor=off"], {"XDG_CURRENT_DESKTOP": "XFCE"}),
}
DOCK_HEIGHT = 40


class Program:
    """A program started in a session; its output goes to files so it can never block on a pipe."""

    def __init__(self, proc, name, out_path, err_path):
        self.proc = proc
        self.name = name
        self.pid = proc.pid
        self._out_path = out_path
        self._err_path = err_path

    def running(self):
        return self.proc.poll() is None

    @property
    def returncode(self):
        return self.proc.poll()

    def wait(self, timeout=10.0):
        """Waits for the program to end by itself; returns its exit code."""
        return self.proc.wait(timeout)

    def stop(self, timeout=5.0):
        return procs.stop(self.proc, timeout)

    def stdout(self):
        return _read_text(self._out_path)

    def stderr(self):
        return _read_text(self._err_path)


def _read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Session:
    """Context manager: a fresh X server (with a window manager and a sound server) for children.

    with Session() as s:
        app = s.start_program(binary)
        wid = s.find_window("Form1024")
        s.click_twips(wid, 2595, 3720, 3480, 330)
    """

    def __init__(self, width=1024, height=768, dpi=None, wm=True, pulse=True, depth=24, bus=False,
                 dock=None, sound_server="pulseaudio", sound_card=True, sound_settings=False):
        """wm: True (openbox), False (none) or a name of WINDOW_MANAGERS; dock: None, "top" or
        "bottom", a desktop panel DOCK_HEIGHT pixels high there (tint2, with its strut).
        pulse: a sound server at all; sound_server: "pulseaudio" or "pipewire" (which brings the
        session bus); sound_card=False: only the server's stand-in sink; sound_settings: the
        per-stream settings a desktop's server keeps (see harness.soundserver)."""
        self.width = width
        self.height = height
        self.dpi = dpi
        self.wm = "openbox" if wm is True else wm
        self.dock = dock
        self.pulse = pulse
        self.sound_server = sound_server
        self.sound_card = sound_card
        self.sound_settings = sound_settings
        self.sound = None
        # The desktops' own window managers and PipeWire expect a session bus.
        self.bus = (bus or self.wm not in (False, None, "openbox")
                    or (pulse and sound_server == "pipewire"))
        self.depth = depth
        self.display = None
        self.env = None
        self.dir = None
        self.startup_seconds = None
        self._servers = []
        self._programs = []

    # ---- lifetime -------------------------------------------------------------------------

    def __enter__(self):
        started = time.monotonic()
        self.dir = tempfile.mkdtemp(prefix="quorvane-e2e-")
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        self.startup_seconds = time.monotonic() - started
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        run_dir = os.path.join(self.dir, "run")
        home = os.path.join(self.dir, "home")
        os.mkdir(run_dir, 0o700)
        os.mkdir(home, 0o700)
        base = {k: v for k, v in os.environ.items()
                if k not in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "QT_QPA_PLATFORM",
                             "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION")}
        base.update({
            "HOME": home,
            "XDG_RUNTIME_DIR": run_dir,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            # No session bus unless asked for (bus=True): nothing may start a stray dbus-launch.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
            "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            # An explicit server also stops libpulse from spawning one of its own.
            "PULSE_SERVER": "unix:" + os.path.join(run_dir, "pulse", "native"),
        })
        base.pop("DISPLAY", None)
        self.env = base
        self._start_x()
        if self.dpi:
            self.run(["xrdb", "-merge"], input=f"Xft.dpi: {self.dpi}\n")
        if self.bus:
            self._start_bus()
        if self.wm:
            self._start_wm()
        if self.dock:
            self._start_dock()
        if self.pulse:
            self.sound = SoundServer.create(self.sound_server, self.env, self.dir, sink=self.sound_card,
                                            desktop=self.sound_settings)
            self.sound.start()

    @property
    def x_server_pid(self):
        return self._servers[0].pid

    def close(self):
        for program in reversed(self._programs):
            program.stop(timeout=3)
        self._programs.clear()
        if self.sound:
            self.sound.close()
            self.sound = None
        for proc in reversed(self._servers):
            procs.stop(proc, timeout=3)
        self._servers.clear()
        if self.dir and not os.environ.get("QUORVANE_E2E_KEEP"):
            shutil.rmtree(self.dir, ignore_errors=True)

    def _log(self, name):
        return open(os.path.join(self.dir, name + ".log"), "wb")

    def log_text(self, name):
        """The captured output of a server: "xvfb", "openbox", "pulseaudio", "pipewire", ..."""
        return _read_text(os.path.join(self.dir, name + ".log"))

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            with self._log("xvfb") as log:
                proc = procs.spawn(
                    ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                     f"{self.width}x{self.height}x{self.depth}", "-nolisten", "tcp", "-noreset"],
                    env=self.env, stdout=log, stderr=subprocess.STDOUT, pass_fds=(write_fd,))
            self._servers.append(proc)
            os.close(write_fd)
            write_fd = None
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or proc.poll() is not None:
                    raise RuntimeError("Xvfb did not start:\n" + self.log_text("xvfb"))
                ready, _, _ = select.select([read_fd], [], [], left)
                if ready:
                    chunk = os.read(read_fd, 64)
                    if not chunk:
                        raise RuntimeError("Xvfb did not start:\n" + self.log_text("xvfb"))
                    number += chunk
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_wm(self):
        argv, extra = WINDOW_MANAGERS[self.wm]
        with self._log(self.wm) as log:
            proc = procs.spawn(argv, env={**self.env, **extra}, stdout=log, stderr=subprocess.STDOUT)
        self._servers.append(proc)

        def ready():
            if proc.poll() is not None:
                raise RuntimeError(f"{self.wm} ended:\n" + self.log_text(self.wm))
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in out

        procs.wait_until(ready, timeout=30, message=f"{self.wm} did not take the screen")

    def _start_dock(self):
        """tint2 across the top or bottom edge, with the strut a desktop panel has."""
        with open("/etc/xdg/tint2/tint2rc", encoding="utf-8") as f:
            config = f.read()
        config = re.sub(r"(?m)^panel_size = .*$", f"panel_size = 100% {DOCK_HEIGHT}", config)
        config = re.sub(r"(?m)^panel_position = .*$", f"panel_position = {self.dock} center horizontal",
                        config)
        config = re.sub(r"(?m)^strut_policy = .*$", "strut_policy = follow_size", config)
        path = os.path.join(self.dir, "tint2rc")
        with open(path, "w", encoding="utf-8") as f:
            f.write(config)
        with self._log("tint2") as log:
            proc = procs.spawn(["tint2", "-c", path], env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self._servers.append(proc)
        procs.wait_until(lambda: self.dock_window() is not None, 15, 0.1, "tint2 did not appear")
        # The window manager has taken the strut in once the work area leaves the band out.
        procs.wait_until(lambda: self.work_area() != (0, 0, self.width, self.height), 15, 0.1,
                         "the window manager ignored the dock's strut")

    def dock_window(self):
        out = self.run(["xdotool", "search", "--class", "tint2"], check=False)
        for wid in (int(x) for x in out.split() if x.isdigit()):
            if "_NET_WM_STRUT_PARTIAL(CARDINAL)" in self.run(["xprop", "-id", str(wid),
                                                                "_NET_WM_STRUT_PARTIAL"], check=False):
                return wid
        return None

    def work_area(self):
        """The root window's first _NET_WORKAREA: (x, y, width, height)."""
        out = self.run(["xprop", "-root", "_NET_WORKAREA"], check=False)
        found = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])[:4]]
        return tuple(found) if len(found) == 4 else None

    def stacking(self):
        """Managed windows, bottom first (_NET_CLIENT_LIST_STACKING)."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False)
        return [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", out.partition("#")[2])]

    def _start_bus(self):
        """A private session bus at $XDG_RUNTIME_DIR/bus, as a desktop login would have."""
        address = "unix:path=" + os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        with self._log("dbus") as log:
            proc = procs.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--address=" + address, "--print-address=1"],
                               env=self.env, stdout=subprocess.PIPE, stderr=log)
        self._servers.append(proc)
        ready, _, _ = select.select([proc.stdout], [], [], 15)
        line = proc.stdout.readline().decode().strip() if ready else ""
        proc.stdout.close()
        if not line:
            raise RuntimeError("dbus-daemon did not start:\n" + self.log_text("dbus"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = line

    # ---- programs -------------------------------------------------------------------------

    def run(self, argv, check=True, input=None, timeout=20):
        """Runs a short tool in the session; returns its stdout."""
        result = subprocess.run(argv, env=self.env, input=input, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    def start_program(self, path, *args, env=None, cwd=None):
        """Starts a program in the session; stdout and stderr are kept (Program.stdout())."""
        name = os.path.basename(path)
        index = len(self._programs)
        out_path = os.path.join(self.dir, f"{name}.{index}.out")
        err_path = os.path.join(self.dir, f"{name}.{index}.err")
        child_env = dict(self.env)
        if env:
            child_env.update(env)
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            proc = procs.spawn([path, *args], env=child_env, stdout=out, stderr=err, cwd=cwd)
        program = Program(proc, name, out_path, err_path)
        self._programs.append(program)
        return program

    # ---- windows --------------------------------------------------------------------------

    def windows(self, pid=None, visible=True):
        """X window ids of top-level client windows (of one process when pid is given)."""
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        else:
            argv += ["--class", "."]  # client windows; leaves out the window manager's frames
        out = self.run(argv, check=False)
        return [int(line) for line in out.split() if line.strip().isdigit()]

    def window_role(self, wid):
        out = self.run(["xprop", "-id", str(wid), "WM_WINDOW_ROLE"], check=False)
        match = re.search(r'=\s*"(.*)"', out)
        return match.group(1) if match else None

    def find_windows(self, role, pid=None, visible=True):
        return [w for w in self.windows(pid, visible) if self.window_role(w) == role]

    def find_window(self, role, timeout=10.0, pid=None, visible=True):
        """The window whose WM_WINDOW_ROLE is role; waits for it to be mapped."""

        def found():
            matches = self.find_windows(role, pid, visible)
            return matches[0] if matches else None

        return procs.wait_until(found, timeout, 0.1, f"no window with role {role!r}")

    def find_window_by_title(self, title, timeout=10.0):
        def found():
            out = self.run(["xdotool", "search", "--onlyvisible", "--name",
                            "^" + re.escape(title) + "$"], check=False)
            ids = [int(x) for x in out.split() if x.isdigit()]
            return ids[0] if ids else None

        return procs.wait_until(found, timeout, 0.1, f"no window titled {title!r}")

    def _xwininfo(self, wid):
        out = self.run(["xwininfo", "-id", str(wid)])
        info = {}
        for line in out.splitlines():
            key, sep, value = line.strip().partition(":")
            if sep:
                info[key.strip()] = value.strip()
        return info

    def window_geometry(self, wid):
        """(x, y, width, height) of the client area, x and y on the screen."""
        info = self._xwininfo(wid)
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                int(info["Width"]), int(info["Height"]))

    def frame_geometry(self, wid):
        """(x, y, width, height) of the window with the window manager's frame round it."""
        x, y, w, h = self.window_geometry(wid)
        out = self.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
        found = re.findall(r"\d+", out.partition("=")[2])
        left, right, top, bottom = (int(v) for v in found) if len(found) == 4 else (0, 0, 0, 0)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def set_monitors(self, monitors):
        """Splits the X screen into monitors: [(name, x, y, width, height)], the first primary.
        Qt sees each as a screen of its own."""
        # The server's one output goes to the first monitor; left to its own automatic monitor
        # it would be one more screen, spanning all the others.
        output = self.run(["xrandr", "--listmonitors"]).splitlines()[1].split()[-1]
        for i, (name, x, y, w, h) in enumerate(monitors):
            # The millimetres only need to give a sane dpi.
            self.run(["xrandr", "--setmonitor", ("*" if i == 0 else "") + name,
                      f"{w}/{round(w * 25.4 / 96)}x{h}/{round(h * 25.4 / 96)}+{x}+{y}",
                      output if i == 0 else "none"])

    def set_mode(self, width, height):
        """Changes the screen's resolution, as `xrandr --output ... --mode ...` does on a desktop."""
        output = self.run(["xrandr", "--listmonitors"]).splitlines()[1].split()[-1]
        mode = f"{width}x{height}"
        if mode not in self.run(["xrandr"]):
            # Xvfb knows only its first mode; a modeline of the right size is all it needs.
            self.run(["xrandr", "--newmode", mode, "60", str(width), str(width + 1), str(width + 2),
                      str(width + 3), str(height), str(height + 1), str(height + 2), str(height + 3)])
            self.run(["xrandr", "--addmode", output, mode])
        self.run(["xrandr", "--output", output, "--mode", mode])

    def remove_monitor(self, name):
        """Unplugs a monitor made by set_monitors (not the first)."""
        self.run(["xrandr", "--delmonitor", name])

    def window_client_origin(self, wid):
        return self.window_geometry(wid)[:2]

    def is_viewable(self, wid):
        try:
            return self._xwininfo(wid).get("Map State") == "IsViewable"
        except RuntimeError:
            return False  # the window is gone

    def window_title(self, wid):
        out = self.run(["xprop", "-id", str(wid), "-notype", "_NET_WM_NAME", "WM_NAME"],
                       check=False)
        for line in out.splitlines():
            match = re.search(r'=\s*"(.*)"\s*$', line)
            if match:
                return match.group(1).replace('\\"', '"').replace("\\\\", "\\")
        return None

    def window_state(self, wid):
        """The _NET_WM_STATE atoms (e.g. {"_NET_WM_STATE_HIDDEN"}); needs the window manager."""
        out = self.run(["xprop", "-id", str(wid), "_NET_WM_STATE"], check=False)
        return set(re.findall(r"_NET_WM_STATE_\w+", out.partition("=")[2]))

    def active_window(self):
        """The active window (from the window manager), else the window with the focus."""
        argv = ["xdotool", "getactivewindow"] if self.wm else ["xdotool", "getwindowfocus"]
        out = self.run(argv, check=False).strip()
        return int(out) if out.isdigit() else None

    def active_role(self):
        wid = self.active_window()
        return self.window_role(wid) if wid else None

    def focused_role(self):
        out = self.run(["xdotool", "getwindowfocus"], check=False).strip()
        return self.window_role(int(out)) if out.isdigit() else None

    # ---- input ----------------------------------------------------------------------------

    @property
    def logical_dpi(self):
        return float(self.dpi or 96)

    def twips_to_px(self, twips):
        return round(twips * self.logical_dpi / TWIPS_PER_INCH)

    def twips_centre(self, wid, left, top, width, height):
        """The screen point at the centre of a control given in twips of the client area."""
        x0, y0 = self.window_client_origin(wid)
        scale = self.logical_dpi / TWIPS_PER_INCH
        return (x0 + round((left + width / 2) * scale), y0 + round((top + height / 2) * scale))

    # No --sync: it waits ~17 s when the pointer is already there, and the server keeps the
    # order of the motion and the click anyway.
    def mouse_move(self, x, y):
        self.run(["xdotool", "mousemove", str(x), str(y)])

    def click_px(self, x, y, button=1, repeat=1):
        argv = ["xdotool", "mousemove", str(x), str(y), "click"]
        if repeat > 1:
            argv += ["--repeat", str(repeat), "--delay", "60"]
        self.run(argv + [str(button)])

    def click_twips(self, wid, left, top, width, height, button=1):
        self.click_px(*self.twips_centre(wid, left, top, width, height), button=button)

    def double_click_twips(self, wid, left, top, width, height, button=1):
        self.click_px(*self.twips_centre(wid, left, top, width, height), button=button, repeat=2)

    def type_text(self, text, delay_ms=20):
        self.run(["xdotool", "type", "--delay", str(delay_ms), "--", text])

    def key(self, *names):
        """Presses keys by X keysym name ("Return", "Tab", "ctrl+a", "F4")."""
        self.run(["xdotool", "key", "--"] + list(names))

    def activate(self, wid):
        self.run(["xdotool", "windowactivate", "--sync", str(wid)], check=False)

    def close_window(self, wid):
        """Asks the window to close, as its close box does (WM_DELETE_WINDOW)."""
        if self.wm:
            self.run(["xdotool", "windowactivate", "--sync", str(wid), "key", "alt+F4"], check=False)
        else:
            self.run(["xdotool", "windowkill", str(wid)], check=False)

    # ---- screen and server settings -------------------------------------------------------

    def screenshot(self):
        """The whole screen as an Image."""
        # Through a file: ImageMagick writes a pipe in small pieces and takes seconds longer.
        path = os.path.join(self.dir, "screenshot.ppm")
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env,
                       capture_output=True, timeout=20, check=True)
        with open(path, "rb") as f:
            data = f.read()
        return Image.from_ppm(data)

    def screen_saver(self, on):
        """Turns the X screen saver on (as a running screen saver) or off."""
        self.run(["xset", "s", "activate" if on else "reset"])

    def screen_saver_on(self):
        """Whether the X server's saver is on now, as the server reports it."""
        return xsaver.screen_saver_on(self.display)

