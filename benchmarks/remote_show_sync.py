#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How far /show's seconds lie from the program's own, in headless Chromium on the same host.

    python3 benchmarks/remote_show_sync.py --binary build/ci/src/quorvane [--seconds 120]

Runs the program under Xvfb with its remote server on, opens the six-digit timer, counts down
from 00:10:00 (paused and started again every 10 s, so the seconds fall at new places between
the browser's frames), and opens /show in two headless Chromiums at once: one straight to the
program, one through a proxy on 127.0.0.1 that holds every chunk 20 ± 10 ms each way (order
kept, as TCP keeps it). All traffic stays on loopback.

The program's true second: the instant its count steps, which the server announces beforehand as
`nextTick` on its wall clock (CLOCK_REALTIME); a WebSocket viewer in this script keeps those
after which the value did step.
The page's second: the animation frame in which /show changed its digits, on the browser's clock
(performance.timeOrigin + performance.now()), mapped to this host's CLOCK_REALTIME by the
shortest of 20 round trips through WebDriver. For each change of the seconds digit, the gap to
the nearest true second is one sample. Printed: p50, p95 and worst of the gap, and the mean
signed gap (negative: early). Figures only; nothing is asserted.
"""

import argparse
import asyncio
import json
import os
import random
import statistics
import sys
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from harness import remote  # noqa: E402
from harness.browser import Browser, free_port, with_selenium  # noqa: E402

LAUNCHER_START_SIX = (2595, 3720, 3480, 330)
SETTLE = 4.0  # seconds of samples left out while the pages take their first clock samples
RESTART_EVERY = 10.0


class Loop:
    """An asyncio loop on a thread of its own."""

    def __init__(self):
        self.loop = asyncio.new_event_loop()
        threading.Thread(target=self.loop.run_forever, daemon=True).start()

    def run(self, coroutine):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop)


async def delaying_proxy(listen_port, target_port, low_ms, high_ms):
    """127.0.0.1:listen_port -> 127.0.0.1:target_port, each chunk held low..high ms each way."""
    loop = asyncio.get_running_loop()

    async def pump(reader, writer):
        last = 0.0
        try:
            while True:
                chunk = await reader.read(65536)
                if not chunk:
                    break
                release = max(loop.time() + random.uniform(low_ms, high_ms) / 1000, last)
                last = release
                loop.call_at(release, writer.write, chunk)
        finally:
            loop.call_at(max(last, loop.time()) + 0.001, writer.close)

    async def accept(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        await asyncio.gather(pump(client_reader, server_writer), pump(server_reader, client_writer))

    server = await asyncio.start_server(accept, "127.0.0.1", listen_port)
    return server


async def tick_watcher(port, key, ticks, stop):
    """A viewer that writes down each announced nextTick at which the count did step (a pause
    just before a tick cancels it)."""
    import websockets

    async with websockets.connect(f"ws://127.0.0.1:{port}/ws") as ws:
        await ws.send(json.dumps({"tag": "hello", "payload": {"protocol": 1, "key": key, "name": "benchmark"}}))
        state = {}
        while not stop.is_set():
            try:
                message = json.loads(await asyncio.wait_for(ws.recv(), 0.5))
            except asyncio.TimeoutError:
                continue
            payload = message.get("payload", {})
            if message.get("tag") == "welcome":
                state = dict(payload.get("state", {}))
            elif message.get("tag") == "state":
                if "value" in payload and payload["value"] != state.get("value") and state.get("nextTick"):
                    ticks.add(state["nextTick"])
                state.update(payload)


def browser_offset(browser):
    """The browser's clock minus this host's CLOCK_REALTIME, in ms, from the shortest round trip."""
    best = None
    for _ in range(20):
        before = time.time() * 1000
        seen = browser.js("return performance.timeOrigin + performance.now();")
        after = time.time() * 1000
        if best is None or after - before < best[0]:
            best = (after - before, seen - (before + after) / 2)
    return best[1], best[0]


def gaps(changes, ticks, offset, since):
    """Signed ms from each change of the digits to the nearest true second."""
    out = []
    ordered = sorted(ticks)
    for c in changes:
        if c["dark"]:
            continue
        at = c["at"] - offset
        if at < since or not ordered:
            continue
        nearest = min(ordered, key=lambda t: abs(t - at))
        if abs(nearest - at) < 500:
            out.append(at - nearest)
    return out


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    with_selenium()
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--seconds", type=float, default=120)
    args = parser.parse_args()

    port, proxy_port = free_port(), free_port()
    loop = Loop()
    with harness.Session(width=1024, height=768) as s:
        program = s.start_program(os.path.abspath(args.binary), f"--remote={port}")
        links = remote.Links.wait(program)
        s.click_twips(s.find_window("Form1024", timeout=20), *LAUNCHER_START_SIX)
        s.find_window("SixDigit1024")
        loop.run(delaying_proxy(proxy_port, port, 10, 30)).result(5)

        ticks, stop = set(), threading.Event()
        watcher = loop.run(tick_watcher(port, links.view, ticks, stop))
        with Browser(s.dir, size=(1280, 720), name="direct") as direct, \
                Browser(s.dir, size=(1280, 720), name="delayed") as delayed:
            direct.open(f"http://127.0.0.1:{port}/show#key={links.view}")
            delayed.open(f"http://127.0.0.1:{proxy_port}/show#key={links.view}")
            for b in (direct, delayed):
                b.wait("return document.body.getAttribute('data-connection') === 'connected'", 15)

            def api(command, **query):
                with urllib.request.urlopen(links.api(command, **query), timeout=5) as answer:
                    return json.load(answer)
            api("set", time="00:10:00")
            api("start")
            since = time.time() * 1000 + SETTLE * 1000
            time.sleep(SETTLE)
            # Frames come every 1/60 s and ticks every second, so within one run the tick keeps
            # one phase to the frames; a pause and a start at a random moment draw a new one.
            end = time.monotonic() + args.seconds
            while time.monotonic() < end - RESTART_EVERY:
                time.sleep(RESTART_EVERY)
                api("pause")
                time.sleep(random.uniform(0.2, 1.2))
                api("start")
            time.sleep(max(0.0, end - time.monotonic()))
            results = []
            for b in (direct, delayed):
                offset, trip = browser_offset(b)
                changes = b.js("return quorvane.view.changes;")
                sync = b.js("var s = quorvane.connection.clock.best(); return s && [s.offset, s.delay];")
                results.append((b.name, gaps(changes, ticks, offset, since), offset, trip, sync))
            api("stop")
        stop.set()
        watcher.result(5)
        program.stop()

    print(f"/show against the program's true second, {args.seconds:.0f} s of counting, {len(ticks)} ticks")
    print()
    print("| path | changes | p50 | p95 | worst | mean (signed) |")
    print("|---|---|---|---|---|---|")
    for name, values, offset, trip, sync in results:
        label = "same host" if name == "direct" else "through a proxy adding 20 ± 10 ms each way"
        if not values:
            print(f"| {label} | 0 | – | – | – | – |")
            continue
        absolute = [abs(v) for v in values]
        print(f"| {label} | {len(values)} | {percentile(absolute, 50):.1f} ms | {percentile(absolute, 95):.1f} ms "
              f"| {max(absolute):.1f} ms | {statistics.mean(values):+.1f} ms |")
    print()
    for name, values, offset, trip, sync in results:
        if values:
            print(f"{name}: signed gaps from {min(values):+.1f} to {max(values):+.1f} ms")
        print(f"{name}: browser clock - host clock {offset:+.2f} ms (round trip {trip:.1f} ms); "
              f"page's best sample: offset {sync[0]:+.2f} ms, round trip {sync[1]:.2f} ms" if sync else name)


if __name__ == "__main__":
    main()
