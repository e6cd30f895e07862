# SPDX-License-Identifier: GPL-3.0-or-later
"""A headless sway (wlroots) beside a session: a Wayland desktop with XWayland, as Debian's sway
runs it, for programs started in the session.

sway refuses to run as root, so it runs as `nobody` in a runtime folder of its own; the session's
programs reach it through a link to its socket in their own runtime folder. Keys go in through
wtype (the virtual-keyboard protocol), pictures come from grim (screencopy), and what sway thinks
of each window from `swaymsg -t get_tree`. There is no pointer: wlroots' example virtual pointer
(libwlroots-examples) crashes sway 1.7 with its first motion.

    with Sway(session, 1024, 768) as sway:
        app = session.start_program(binary, env=sway.env())     # xcb on XWayland
        views = sway.views(app.pid)
"""

import json
import os
import pwd
import shutil
import subprocess
import tempfile

from . import procs
from .image import Image

USER = "nobody"


def _as_user(user):
    info = pwd.getpwnam(user)

    def switch():
        os.setgid(info.pw_gid)
        os.setgroups([])
        os.setuid(info.pw_uid)

    return info, switch


class Sway:
    def __init__(self, session, width=1024, height=768, outputs=1):
        self.session = session
        self.width = width
        self.height = height
        self.outputs = outputs
        self.dir = None
        self.display = None  # XWayland's, as sway gives it to its children
        self.socket = None   # the socket's name in the session's runtime folder
        self._proc = None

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
        info, switch = _as_user(USER)
        self.dir = tempfile.mkdtemp(prefix="quorvane-sway-")
        os.chown(self.dir, info.pw_uid, info.pw_gid)
        os.chmod(self.dir, 0o700)
        display_file = os.path.join(self.dir, "display")
        config = os.path.join(self.dir, "config")
        with open(config, "w", encoding="utf-8") as f:
            for i in range(1, self.outputs + 1):
                f.write(f"output HEADLESS-{i} mode {self.width}x{self.height} "
                        f"position {(i - 1) * self.width},0\n")
            f.write("xwayland enable\n"
                    f"exec sh -c 'echo \"$DISPLAY\" > {display_file}'\n")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.dir, "XDG_RUNTIME_DIR": self.dir,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
               "WLR_HEADLESS_OUTPUTS": str(self.outputs), "LC_ALL": "C.UTF-8"}
        log = open(os.path.join(self.session.dir, "sway.log"), "wb")
        with log:
            # Not through procs.spawn: the switch of user has to happen in the child.
            self._proc = subprocess.Popen(["sway", "-c", config], env=env, stdout=log, stderr=subprocess.STDOUT,
                                          stdin=subprocess.DEVNULL, start_new_session=True, preexec_fn=switch)
        procs._live.append(self._proc)

        def ready():
            if self._proc.poll() is not None:
                raise RuntimeError("sway ended:\n" + self.session.log_text("sway"))
            if not (os.path.exists(display_file) and self._ipc_socket()):
                return False
            with open(display_file, encoding="utf-8") as f:
                self.display = f.read().strip() or None
            return self.display is not None and self._wayland_socket() is not None

        procs.wait_until(ready, 30, 0.1, "sway did not start")
        # XWayland lets in its own user alone; the session's programs run as root.
        subprocess.run(["xhost", "+si:localuser:" + pwd.getpwuid(os.getuid()).pw_name],
                       env={**env, "DISPLAY": self.display}, preexec_fn=switch, check=True,
                       capture_output=True, timeout=30)
        self.socket = "wayland-sway"
        os.symlink(os.path.join(self.dir, self._wayland_socket()),
                   os.path.join(self.session.env["XDG_RUNTIME_DIR"], self.socket))

    def _wayland_socket(self):
        found = [n for n in os.listdir(self.dir) if n.startswith("wayland-") and not n.endswith(".lock")]
        return found[0] if found else None

    def _ipc_socket(self):
        found = [n for n in os.listdir(self.dir) if n.startswith("sway-ipc.")]
        return os.path.join(self.dir, found[0]) if found else None

    def close(self):
        if self._proc:
            procs.stop(self._proc, timeout=3)
            self._proc = None
        if self.socket:
            try:
                os.unlink(os.path.join(self.session.env["XDG_RUNTIME_DIR"], self.socket))
            except FileNotFoundError:
                pass
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def env(self, **extra):
        """The environment of a program on this desktop: both displays named, as a Wayland login
        gives them; QT_QPA_PLATFORM as the program's user leaves it (unset) unless given."""
        env = {"WAYLAND_DISPLAY": self.socket, "DISPLAY": self.display, "XDG_SESSION_TYPE": "wayland",
               "XDG_CURRENT_DESKTOP": "sway", "QT_QPA_PLATFORM": ""}
        env.update(extra)
        return env

    def _tool_env(self):
        return {**self.session.env, "WAYLAND_DISPLAY": self.socket, "SWAYSOCK": self._ipc_socket()}

    def run(self, argv, check=True, timeout=20, x11=False):
        """Runs a tool on this desktop (on its XWayland with x11=True); returns its stdout."""
        env = self._tool_env()
        if x11:
            env["DISPLAY"] = self.display
        result = subprocess.run(argv, env=env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed ({result.returncode}): {result.stderr.decode().strip()}")
        return result.stdout

    # ---- what sway knows ----------------------------------------------------------------------

    def tree(self):
        return json.loads(self.run(["swaymsg", "-r", "-t", "get_tree"]))

    def views(self, pid=None):
        """Every window sway manages (of one process when pid is given), as tree nodes; each has
        "shell" ("xdg_shell" or "xwayland"), "rect", "fullscreen_mode", "visible", "focused",
        "inhibit_idle", "name", and "output" (added here: the output it is on)."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node["name"]
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                if pid is None or node["pid"] == pid:
                    found.append({**node, "output": output})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.tree(), None)
        return found

    def command(self, text):
        return json.loads(self.run(["swaymsg", "-r", text]))

    # ---- input and pictures -------------------------------------------------------------------

    def key(self, *names):
        """Presses keys by XKB name ("Tab", "space", "F7", "3"), one after another, on one keyboard."""
        # A new virtual keyboard each time: its keymap reaches the client (through XWayland, every
        # X client) with the first key, which a client may still be reading when that key comes.
        argv = ["wtype", "-s", "400"]
        for name in names:
            argv += ["-k", name, "-s", "50"]
        self.run(argv)

    def screenshot(self, output=None):
        """An output as an Image (the first unless named)."""
        argv = ["grim", "-t", "ppm"]
        if output:
            argv += ["-o", output]
        return Image.from_ppm(self.run(argv + ["-"]))
