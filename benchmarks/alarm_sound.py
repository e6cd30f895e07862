# SPDX-License-Identifier: GPL-3.0-or-later
"""The ringing alarm on the real sound engine: figures printed, never asserted.

    python3 benchmarks/alarm_sound.py [--build build/ci] [--rounds 5] [--seconds 4]

In a session with a PulseAudio null sink, the alarm player (benchmarks/alarmprobe.cpp) is told to
play and to stop through a pipe, and the sink's monitor is recorded:
onset: from the play call to the first 10 ms at -40 dBFS; the same call the panel makes at the end
  of a count, so it is the onset after the end of the count;
silence after Stop: from the stop call to the end of the last 10 ms at -60 dBFS (0: none);
  both read against the recording's position when the call was made, so they include the
  recording's own lag (parec's 20 ms fragments);
wake-ups/s: voluntary context switches summed over all threads of the process, while ringing
  and while silent after a Stop.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import procs  # noqa: E402


def wakeups(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def rate(pid, seconds):
    before = wakeups(pid)
    time.sleep(seconds)
    return (wakeups(pid) - before) / seconds


def levels_from(rec, mark):
    """10 ms levels of the recording from mark on, times relative to mark."""
    return harness.loudness(rec.samples()[int(mark * harness.sound.RATE):], window_ms=10)


def row(name, values, unit):
    values = sorted(values)
    print(f"| {name} | {statistics.median(values):.1f} | {values[0]:.1f} | {values[-1]:.1f} | {unit} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=4.0)
    args = parser.parse_args()
    probe_path = os.path.join(args.build, "benchmarks", "alarmprobe")

    onsets, silences, ringing, silent = [], [], [], []
    with harness.Session() as s:
        probe = procs.spawn([probe_path], env=s.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)

        def tell(command):
            probe.stdin.write(command.encode() + b"\n")
            probe.stdin.flush()
            while probe.stdout.readline().strip() != b"done":
                pass

        try:
            probe.stdout.readline()  # the output count: the engine is connected
            with harness.Recorder(s) as rec:
                rec.wait_ready()
                for _ in range(args.rounds):
                    mark = rec.position()
                    tell("play")
                    time.sleep(1.0)
                    ringing.append(rate(probe.pid, args.seconds))
                    onset = harness.first_onset(levels_from(rec, mark), -40)
                    if onset is not None:
                        onsets.append(onset * 1000)
                    mark = rec.position()
                    tell("stop")
                    time.sleep(0.6)
                    last = harness.last_sound(levels_from(rec, mark), -60)
                    silences.append(0.0 if last is None else (last + 0.01) * 1000)
                    silent.append(rate(probe.pid, args.seconds))
            probe.stdin.write(b"quit\n")
            probe.stdin.flush()
            probe.wait(5)
        finally:
            procs.stop(probe)

    print(f"alarm on a PulseAudio null sink, {args.rounds} rounds\n")
    print("| figure | median | min | max | unit |")
    print("|---|---|---|---|---|")
    row("onset after the play call", onsets, "ms")
    row("sound after Stop", silences, "ms")
    row("wake-ups while ringing", ringing, "1/s")
    row("wake-ups after Stop", silent, "1/s")


if __name__ == "__main__":
    main()
