# SPDX-License-Identifier: GPL-3.0-or-later
"""The session's sound server, as desktops run it: PulseAudio, or PipeWire with WirePlumber and
pipewire-pulse. Either serves the PulseAudio protocol on $PULSE_SERVER with a null sink
"test_sink" whose monitor the Recorder reads.

    server = SoundServer.create("pipewire", env, log_dir)
    server.start()
    server.kill("pipewire"); server.restart()   # a crash of one part, then what died comes back
    server.answer_time()                       # how long `pactl info` takes (None: no answer)

sink=False starts with no output hardware: the servers then offer only their stand-in "auto_null".
desktop=True loads what a desktop's PulseAudio loads to keep per-stream settings
(module-stream-restore); PipeWire's WirePlumber keeps them always.
"""

import os
import signal
import subprocess
import time

from . import procs

class SoundServer:
    PARTS = ()
    NAME = ""

    @staticmethod
    def create(kind, env, log_dir, sink=True, desktop=False):
        cls = {"pulseaudio": PulseAudioServer, "pipewire": PipeWireServer}[kind]
        return cls(env, log_dir, sink, desktop)

    def __init__(self, env, log_dir, sink, desktop):
        self.env = dict(env)
        self.env.pop("DISPLAY", None)
        self.log_dir = log_dir
        self.sink = sink
        self.desktop = desktop
        self.socket = env["PULSE_SERVER"][len("unix:"):]
        self._procs = {}

    # ---- tools ------------------------------------------------------------------------------

    def pactl(self, *args, timeout=10, check=True):
        result = subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(f"pactl {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def answer_time(self, timeout=5.0):
        """Seconds `pactl info` takes to answer; None when it fails or does not answer in time.
        Refused connections answer at once: only a server that hangs makes this slow."""
        started = time.monotonic()
        try:
            subprocess.run(["pactl", "info"], env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return time.monotonic() - started

    def sinks(self):
        """Names of the sinks, as the PulseAudio protocol lists them."""
        out = self.pactl("list", "short", "sinks", check=False)
        return [line.split("\t")[1] for line in out.splitlines() if "\t" in line]

    def default_sink(self):
        return self.pactl("get-default-sink", check=False).strip()

    def wait_ready(self, timeout=15):
        want = "test_sink" if self.sink else "auto_null"

        def ready():
            for name, proc in self._procs.items():
                if proc.poll() is not None:
                    raise RuntimeError(f"{name} ended:\n" + self.log_text(name))
            if self.default_sink() != want:
                self._settle()
                return False
            return True

        procs.wait_until(ready, timeout, 0.05, f"{self.NAME} did not come up with {want}")

    def _settle(self):
        pass

    # ---- parts ------------------------------------------------------------------------------

    def log_text(self, name):
        try:
            with open(os.path.join(self.log_dir, name + ".log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def _spawn(self, name, argv):
        with open(os.path.join(self.log_dir, name + ".log"), "ab") as log:
            self._procs[name] = procs.spawn(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT)

    def running(self, name):
        proc = self._procs.get(name)
        return proc is not None and proc.poll() is None

    def kill(self, *names):
        """Kills parts as a crash would: no goodbye to anyone. Returns once the parts that end
        with them have ended too."""
        for name in names:
            proc = self._procs.get(name)
            if proc is not None and proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait(5)
        for name in self._bound_to(names):
            proc = self._procs.get(name)
            if proc is not None:
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    self.kill(name)

    def _bound_to(self, names):
        return ()

    def start(self):
        self.restart()
        self.wait_ready()
        return self

    def restart(self):
        """Starts, in order, every part that is not running; does not wait for the server."""
        started = [name for name in self.PARTS if not self.running(name)]
        for name in started:
            self._start_part(name)
        self._restarted(started)

    def _restarted(self, names):
        pass

    def close(self):
        for name in reversed(self.PARTS):
            proc = self._procs.pop(name, None)
            if proc is not None:
                procs.stop(proc, timeout=3)


class PulseAudioServer(SoundServer):
    PARTS = ("pulseaudio",)
    NAME = "PulseAudio"

    def _start_part(self, name):
        os.makedirs(os.path.dirname(self.socket), mode=0o700, exist_ok=True)
        modules = []
        if self.sink:
            modules.append("module-null-sink sink_name=test_sink")
        if self.desktop:
            modules.append("module-stream-restore")
        # Its stand-in sink for a machine without output hardware, as desktops load it.
        modules.append("module-always-sink")
        modules.append(f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}")
        argv = ["pulseaudio", "-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1",
                "--disallow-exit", "--use-pid-file=no", "--log-target=stderr"]
        for module in modules:
            argv += ["-L", module]
        self._spawn(name, argv)


class PipeWireServer(SoundServer):
    PARTS = ("pipewire", "wireplumber", "pipewire-pulse")
    NAME = "PipeWire"

    def __init__(self, env, log_dir, sink, desktop):
        super().__init__(env, log_dir, sink, desktop)
        if not self.env.get("DBUS_SESSION_BUS_ADDRESS", "").startswith("unix:"):
            raise RuntimeError("PipeWire needs the session's bus (Session(bus=True))")

    def _start_part(self, name):
        if name == "pipewire":
            # A killed pipewire leaves its socket and lock behind, and a new one will not start.
            for leftover in ("pipewire-0", "pipewire-0.lock"):
                try:
                    os.remove(os.path.join(self.env["XDG_RUNTIME_DIR"], leftover))
                except FileNotFoundError:
                    pass
        self._spawn(name, [name])
        if name == "pipewire":
            # The others connect to its socket at once and end when it is not there yet.
            socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")
            procs.wait_until(lambda: os.path.exists(socket), 10, 0.01, "pipewire made no socket")

    def _bound_to(self, names):
        # WirePlumber ends when the core it manages goes; pipewire-pulse stays, as on a desktop.
        return ("wireplumber",) if "pipewire" in names else ()

    def _restarted(self, names):
        # A WirePlumber started after the second time links nothing to a sink that its
        # predecessors had set up (PipeWire 0.3.65, WirePlumber 0.4.13): a sound card that comes
        # back with it gets a fresh sink, as after the first restart.
        if names == ["wireplumber"] and self.sink:
            self.wait_ready()
            self.pactl("unload-module", "module-null-sink", check=False)

    def _settle(self):
        # The null sink is pipewire-pulse's: it goes with pipewire-pulse and is loaded again.
        # WirePlumber may choose the default late.
        if not self.sink:
            return
        if "test_sink" not in self.sinks():
            self.pactl("load-module", "module-null-sink", "sink_name=test_sink", check=False)
        self.pactl("set-default-sink", "test_sink", check=False)
