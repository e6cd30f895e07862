# SPDX-License-Identifier: GPL-3.0-or-later
"""The remote control's cost, printed, never asserted. On a 1024 x 768 Xvfb screen under openbox,
with SixDigit1024 open, everything on loopback:

- command to digits: from a `set` sent over HTTP (curl, and a kept-alive connection), WebSocket
  and OSC to the moment the X server holds the new digits (read straight from it), p50 and p95;
- wake-ups of the program per second while counting: the remote control off, on with 0, 1 and 20
  WebSocket viewers.

Targets: p95 <= 20 ms on the same host; <= 25 wake-ups/s counting with 20 viewers; with the remote
off nothing changes.

    python3 benchmarks/remote_latency.py [--build build/ci] [--rounds 40] [--seconds 20]
"""

import argparse
import asyncio
import glob
import http.client
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
import test_road as road  # noqa: E402
from harness import digits, remote  # noqa: E402


def wakeups(pid):
    """{thread id: voluntary context switches so far}."""
    counts = {}
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        counts[status.split("/")[4]] = int(line.split()[1])
        except OSError:
            pass  # a thread that ended
    return counts


def rate(pid, seconds):
    """Wake-ups per second of all the process's threads; a thread that comes and goes meanwhile
    counts from zero, one that ends counts no more."""
    before, start = wakeups(pid), time.monotonic()
    time.sleep(seconds)
    after = wakeups(pid)
    woke = sum(n - before.get(tid, 0) for tid, n in after.items())
    return woke / (time.monotonic() - start)


def open_six(s, program, layout):
    launcher = s.find_window("Form1024", timeout=20)
    s.click_twips(launcher, *road.COMMAND1)
    v = next(x for x in layout["variants"] if x["name"] == "SixDigit1024")
    display = s.find_window(v["name"])
    s.find_window(v["panel"])
    harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1)
    fast = harness.FastScreen(s.display)
    return road.Screen(s, fast, v, display)


def timed(screen, send, expected):
    """Milliseconds from the send to the digits on the X server."""
    start = time.monotonic()
    send()
    while screen.read() != expected:
        if time.monotonic() - start > 5:
            raise RuntimeError(f"{expected} never shown")
    return (time.monotonic() - start) * 1000


def percentiles(samples):
    s = sorted(samples)
    return statistics.median(s), s[min(len(s) - 1, int(round(0.95 * (len(s) - 1))))]


def latency(s, screen, links, rounds):
    results = {}
    values = [(f"0:{10 + i % 40:02d}", f"0000{10 + i % 40:02d}") for i in range(rounds)]

    results["HTTP (curl, a new connection each)"] = [
        timed(screen, lambda t=t: remote.curl(links.api("set", time=t)), want) for t, want in values]

    conn = http.client.HTTPConnection("127.0.0.1", links.port, timeout=5)

    def keep_alive(t):
        conn.request("GET", f"/api/v1/set?key={links.control}&time={t}")
        conn.getresponse().read()
    results["HTTP (kept-alive connection)"] = [timed(screen, lambda t=t: keep_alive(t), want) for t, want in values]
    conn.close()

    async def ws_rounds():
        ws, _ = await remote.ws_connect(links, name="bench")
        out = []
        for t, want in values:
            start = time.monotonic()
            await ws.send(json.dumps({"tag": "set", "payload": {"time": t}}))
            while screen.read() != want:
                await asyncio.sleep(0)
                if time.monotonic() - start > 5:
                    raise RuntimeError(f"{want} never shown")
            out.append((time.monotonic() - start) * 1000)
            await remote.ws_next(ws, "ack")
        await ws.close()
        return out
    results["WebSocket"] = asyncio.run(ws_rounds())

    client = remote.OscClient(links.osc)
    results["OSC (UDP)"] = [timed(screen, lambda t=t: client.send("/quorvane/set", t), want) for t, want in values]
    client.close()
    return results


def viewers_rate(links, pid, count, seconds):
    async def run():
        # One address holds at most 16 connections: the viewers come from several, as in a room.
        sockets = [(await remote.ws_connect(links, key=links.view, name=f"viewer {i}",
                                            local_addr=(f"127.0.0.{11 + i % 8}", 0)))[0] for i in range(count)]

        async def drain(ws):
            try:
                while True:
                    await ws.recv()
            except Exception:
                pass
        tasks = [asyncio.create_task(drain(ws)) for ws in sockets]

        await asyncio.sleep(1.5)
        measured = await asyncio.to_thread(rate, pid, seconds)
        for ws in sockets:
            await ws.close()
        for t in tasks:
            t.cancel()
        return measured
    return asyncio.run(run())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    binary = os.path.join(args.build, "src", "quorvane")
    layout = digits.load_layout(os.path.join(args.build, "tests", "display", "quorvane_layoutdump"))

    with harness.Session(width=1024, height=768) as s:
        program = s.start_program(binary)
        screen = open_six(s, program, layout)
        s.type_text("23")
        s.click_twips(s.find_window("TimerSixDigit1024"), 4290, 120, 615, 375)  # Start
        time.sleep(1.5)
        off = rate(program.proc.pid, args.seconds)
        program.stop()

    with harness.Session(width=1024, height=768) as s:
        program = s.start_program(binary, "--remote=0", "--osc=0", env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"})
        links = remote.Links.wait(program, osc=True)
        screen = open_six(s, program, layout)
        results = latency(s, screen, links, args.rounds)
        remote.curl(links.api("set", time="23:00:00"))
        remote.curl(links.api("start"))
        time.sleep(1.5)
        rates = {0: rate(program.proc.pid, args.seconds)}
        for n in (1, 20):
            rates[n] = viewers_rate(links, program.proc.pid, n, args.seconds)
        still = remote.state(links)
        if still["status"] != "running":
            raise RuntimeError(f"the count stopped: {still}")
        program.stop()

    print(f"Command to digits on the X server, {args.rounds} rounds each (ms):\n")
    print("| transport | p50 | p95 |\n|---|---|---|")
    for name, samples in results.items():
        p50, p95 = percentiles(samples)
        print(f"| {name} | {p50:.1f} | {p95:.1f} |")
    print(f"\nWake-ups of the program per second while counting, over {args.seconds:.0f} s:\n")
    print("| remote control | wake-ups/s |\n|---|---|")
    print(f"| off | {off:.1f} |")
    for n, r in rates.items():
        print(f"| on, {n} WebSocket viewer{'s' if n != 1 else ''} | {r:.1f} |")


if __name__ == "__main__":
    main()
