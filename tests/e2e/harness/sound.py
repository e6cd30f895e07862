# SPDX-License-Identifier: GPL-3.0-or-later
"""What the program plays, recorded from the null sink's monitor, and measures of it."""

import argparse
import array
import math
import os
import subprocess
import sys
import threading
import time

from . import procs

RATE = 44100
SILENCE_DB = -120.0
# The alarm tests' levels on the sink's monitor: heard at or above, silent below.
HEARD_DB = -40.0
SILENT_DB = -60.0


def probe_option():
    """Takes --probe PATH (the alarm probe) off the command line and returns it."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--probe", required=True)
    args, sys.argv[1:] = parser.parse_known_args(sys.argv[1:])
    return args.probe


class Recorder:
    """Records the session's test_sink as 16-bit mono samples.

    rec = Recorder(session); rec.wait_ready()   # parec takes up to ~1 s to deliver
    mark = rec.now()                            # this moment on the sink's clock
    ...do something audible...
    samples = rec.stop()
    """

    def __init__(self, session, rate=RATE, source="test_sink.monitor"):
        if not session.pulse:
            raise RuntimeError("the session has no sound server")
        self.rate = rate
        self._buf = bytearray()
        self._lock = threading.Lock()
        self._first_data = None
        self._origin = None  # monotonic time of the recording's first sample, at the least lag seen
        self._proc = procs.spawn(
            ["parec", "-d", source, "--raw", "--format=s16le", f"--rate={rate}", "--channels=1",
             "--latency-msec=20"],
            env=session.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._thread = threading.Thread(target=self._pump, daemon=True)
        self._thread.start()

    def _pump(self):
        stream = self._proc.stdout
        while True:
            chunk = stream.read1(8192)
            if not chunk:
                break
            arrived = time.monotonic()
            with self._lock:
                if self._first_data is None:
                    self._first_data = arrived
                self._buf += chunk
                # A chunk cannot arrive before its last sample was played into the sink, so the
                # chunk that came soonest tells best when the recording began.
                origin = arrived - len(self._buf) // 2 / self.rate
                if self._origin is None or origin < self._origin:
                    self._origin = origin

    def wait_ready(self, timeout=10.0):
        """Waits until samples flow (the monitor sends silence while nothing plays)."""
        procs.wait_until(lambda: self.position() > 0.05, timeout, 0.02,
                         "no data from the sound server's monitor")
        return self

    def position(self):
        """Seconds of sound recorded so far; a mark for "after this point" in the levels."""
        with self._lock:
            return len(self._buf) // 2 / self.rate

    def now(self):
        """This moment in seconds of the recording, on the sink's clock: a mark that a busy test
        process cannot make late, as position() is when the reading thread falls behind."""
        with self._lock:
            if self._origin is None:
                return 0.0
            return time.monotonic() - self._origin

    def moment(self, seconds):
        """The monotonic time at which the sink played the recording's place `seconds`."""
        with self._lock:
            return None if self._origin is None else self._origin + seconds

    def heard(self, after=0.0):
        """When the sound first reached HEARD_DB (10 ms windows) at or after `after`, or None."""
        return first_onset(loudness(self.samples(), 10), HEARD_DB, after)

    def samples(self):
        with self._lock:
            data = bytes(self._buf[:len(self._buf) // 2 * 2])
        return array.array("h", data)

    def stop(self):
        """Ends the recording; returns all samples."""
        procs.stop(self._proc, timeout=2)
        self._thread.join(2)
        self._proc.stdout.close()
        return self.samples()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if not self._proc.stdout.closed:
            self.stop()
        return False


def rms_db(samples):
    """RMS level in dBFS (full-scale square wave = 0 dB; silence = -120)."""
    if not samples:
        return SILENCE_DB
    total = sum(s * s for s in samples)
    if total == 0:
        return SILENCE_DB
    return max(SILENCE_DB, 10 * math.log10(total / len(samples) / (32768.0 * 32768.0)))


def peak(samples):
    return max((abs(s) for s in samples), default=0)


def loudness(samples, window_ms=20, rate=RATE):
    """[(t_seconds, dBFS)] per window of window_ms, t at the window's start."""
    step = max(1, int(rate * window_ms / 1000))
    return [(i / rate, rms_db(samples[i:i + step])) for i in range(0, len(samples), step)]


def first_onset(levels, threshold_db=-40.0, after=0.0):
    """Time of the first window at or above threshold_db at or after `after`, or None."""
    for t, db in levels:
        if t >= after and db >= threshold_db:
            return t
    return None


def last_sound(levels, threshold_db=-40.0, after=0.0):
    """Start time of the last window at or above threshold_db, or None."""
    found = None
    for t, db in levels:
        if t >= after and db >= threshold_db:
            found = t
    return found


def spans(levels, threshold_db=-40.0, min_gap=0.1):
    """[(start, end)] of the stretches at or above threshold_db; gaps shorter than min_gap join."""
    result = []
    step = levels[1][0] - levels[0][0] if len(levels) > 1 else 0.0
    for t, db in levels:
        if db < threshold_db:
            continue
        if result and t - result[-1][1] <= min_gap:
            result[-1] = (result[-1][0], t + step)
        else:
            result.append((t, t + step))
    return result


def dominant_frequency(samples, rate=RATE, low=100, high=5000, step=10):
    """The strongest frequency between low and high Hz (a coarse Goertzel scan)."""
    best, best_power = None, -1.0
    n = len(samples)
    if n == 0:
        return None
    for f in range(low, high + 1, step):
        coeff = 2 * math.cos(2 * math.pi * f / rate)
        s1 = s2 = 0.0
        for x in samples:
            s1, s2 = x + coeff * s1 - s2, s1
        power = s1 * s1 + s2 * s2 - coeff * s1 * s2
        if power > best_power:
            best, best_power = f, power
    return best


class AlarmProbe:
    """The alarm player on the real sound engine (benchmarks/alarmprobe.cpp), told what to do
    line by line: play(), stop(), volume(level), beep(), count(). Each call returns once the
    probe has made the call, which itself never waits for the sound server."""

    def __init__(self, session, path):
        self.log_path = os.path.join(session.dir, f"alarmprobe-{time.monotonic_ns()}.log")
        with open(self.log_path, "wb") as log:
            self._proc = procs.spawn([path], env=session.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=log)
        self.pid = self._proc.pid
        self.outputs = self._outputs(self._proc.stdout.readline())

    @staticmethod
    def _outputs(line):
        words = line.split()
        if len(words) != 2 or words[0] != b"outputs":
            raise RuntimeError(f"alarmprobe said {line!r}")
        return int(words[1])

    def _tell(self, command):
        self._proc.stdin.write(command.encode() + b"\n")
        self._proc.stdin.flush()
        answer = []
        while True:
            line = self._proc.stdout.readline()
            if not line:
                raise RuntimeError("alarmprobe ended")
            if line.strip() == b"done":
                return answer
            answer.append(line)

    def log(self):
        """What the probe wrote to its standard error: the sound engine's warnings."""
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def play(self):
        self._tell("play")

    def stop(self):
        self._tell("stop")

    def volume(self, level):
        self._tell(f"volume {level}")

    def beep(self):
        self._tell("beep")

    def count(self):
        return self._outputs(self._tell("count")[0])

    def close(self):
        if self._proc.poll() is None:
            try:
                self._proc.stdin.write(b"quit\n")
                self._proc.stdin.flush()
                self._proc.wait(5)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                pass
        procs.stop(self._proc)
        for pipe in (self._proc.stdin, self._proc.stdout):
            try:
                pipe.close()
            except BrokenPipeError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
