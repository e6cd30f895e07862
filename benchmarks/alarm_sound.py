# SPDX-License-Identifier: GPL-3.0-or-later
"""The ringing alarm on the real sound engine: figures printed, never asserted.

    python3 benchmarks/alarm_sound.py [--build build/ci] [--rounds 5] [--seconds 4]
                                      [--servers pulseaudio pipewire]

In a session with a null sink, under PulseAudio and then under PipeWire (with WirePlumber and
pipewire-pulse), the alarm player (benchmarks/alarmprobe.cpp) is told to play and to stop through
a pipe, and the sink's monitor is recorded:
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
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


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


SERVERS = {"pulseaudio": "PulseAudio", "pipewire": "PipeWire"}


def measure(probe_path, server, rounds, seconds):
    onsets, silences, ringing, silent = [], [], [], []
    with harness.Session(wm=False, sound_server=server) as s:
        with harness.AlarmProbe(s, probe_path) as probe, harness.Recorder(s) as rec:
            rec.wait_ready()
            for _ in range(rounds):
                mark = rec.position()
                probe.play()
                time.sleep(1.0)
                ringing.append(rate(probe.pid, seconds))
                onset = harness.first_onset(levels_from(rec, mark), -40)
                if onset is not None:
                    onsets.append(onset * 1000)
                mark = rec.position()
                probe.stop()
                time.sleep(0.6)
                last = harness.last_sound(levels_from(rec, mark), -60)
                silences.append(0.0 if last is None else (last + 0.01) * 1000)
                silent.append(rate(probe.pid, seconds))
    return {"onset after the play call, ms": onsets, "sound still heard after Stop, ms": silences,
            "wake-ups/s of the whole process while ringing": ringing, "wake-ups/s after Stop": silent}


def cell(values):
    values = sorted(values)
    if not values:
        return "–"
    return f"{statistics.median(values):.1f} ({values[-1]:.1f})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--servers", nargs="+", choices=list(SERVERS), default=list(SERVERS))
    args = parser.parse_args()
    probe_path = os.path.join(args.build, "benchmarks", "alarmprobe")
    figures = {server: measure(probe_path, server, args.rounds, args.seconds) for server in args.servers}

    print(f"alarm on a null sink, {args.rounds} rounds; median (worst)\n")
    print("| | " + " | ".join(SERVERS[server] for server in args.servers) + " |")
    print("|---|" + "---|" * len(args.servers))
    for name in next(iter(figures.values())):
        print(f"| {name} | " + " | ".join(cell(figures[server][name]) for server in args.servers) + " |")


if __name__ == "__main__":
    main()
