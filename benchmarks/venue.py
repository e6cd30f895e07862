# SPDX-License-Identifier: GPL-3.0-or-later
"""A venue's cost, printed, never asserted: mosquitto on loopback (passwords, ACLs), 200
simulated rooms each publishing its state every second, and two real rooms on 1024 x 768 Xvfb
screens of their own (Hall A hosts /venue in headless Chromium at 1280 x 900).

- /venue's main thread in Chromium: task, script, style and layout time per second of wall
  time (DevTools' Performance metrics), with 200 rooms changing their digits every second;
- the hosting program's wake-ups per second (voluntary context switches of all its threads) and
  RSS, beside Hall B, a room of the venue with no page open;
- the broker's CPU;
- a command from /venue to a real room's digits on its X server (the page stamps the send on the
  machine's clock; the X server read in a loop until it holds the new digits), p50 and p95;
- a start at a time of day: how far apart the two real rooms change their seconds digit, watched
  on both X servers against the host's clock (the midpoints of each change's bounds), p50 and p95.

Targets: command to digits p95 <= 30 ms on loopback.

    python3 benchmarks/venue.py --build build/ci [--rooms 200] [--seconds 20] [--rounds 30] [--starts 5]
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
import test_road as road  # noqa: E402
import test_venue as venue  # noqa: E402
from harness import digits, mqtt  # noqa: E402
from harness.browser import Browser  # noqa: E402
from remote_latency import rate  # noqa: E402
from side_by_side import rss_mb  # noqa: E402


def percentiles(samples):
    s = sorted(samples)
    return statistics.median(s), s[min(len(s) - 1, int(round(0.95 * (len(s) - 1))))]


def metrics(browser):
    return {m["name"]: m["value"] for m in browser.cdp("Performance.getMetrics")["metrics"]}


def send_from_page(browser, room, command, args):
    """Sends a command from /venue's own connection; returns the page's stamp of the send (ms
    since the epoch, the machine's clock)."""
    return browser.js("""
        var v = quorvaneVenue, at = performance.timeOrigin + performance.now();
        v.connection.command('venue', {room: arguments[0], command: arguments[1], args: arguments[2]});
        return at;""", room, command, args)


def command_latency(browser, room, rounds):
    out = []
    for i in range(rounds):
        t = f"00:10:{10 + i % 40:02d}"
        want = t.replace(":", "")
        sent = send_from_page(browser, room.name, "set", {"time": t})
        while room.read() != want:
            if time.time() * 1000 - sent > 5000:
                raise RuntimeError(f"{want} never shown on {room.name}")
        out.append(time.time() * 1000 - sent)
        time.sleep(0.2)
    return out


def start_skews(browser, rooms):
    """One start at a time of day for all rooms; [ms Hall B later than Hall A] for each second
    both watches saw closely."""
    a, b = venue.watched_start(rooms, lambda at: send_from_page(browser, "*", "startAt", {"at": at * 1000}), 5.5)
    return [((b[n].lo + b[n].hi) / 2 - (a[n].lo + a[n].hi) / 2) * 1000
            for n in venue.closely_seen(a, b) if a[n].kind == b[n].kind == "timed"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--rooms", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--starts", type=int, default=5)
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.build, "src", "quorvane"))
    road._layout = digits.load_layout(os.path.join(args.build, "tests", "display", "quorvane_layoutdump"))

    folder = tempfile.mkdtemp(prefix="quorvane-venue-bench-")
    sims = [f"Room {i:03d}" for i in range(1, args.rooms + 1)]
    broker = mqtt.Broker(os.path.join(folder, "broker"), venue.VENUE, venue.REAL + sims, control=["Hall A"])
    broker.start()
    pool = mqtt.RoomPool(broker, sims)
    pool.start()
    sessions = [harness.Session(width=1024, height=768).__enter__() for _ in venue.REAL]
    try:
        rooms = [venue.Room(broker, n, s, binary=binary) for n, s in zip(venue.REAL, sessions)]
        host = rooms[0]
        with Browser(folder, size=(1280, 900), name="venue") as b:
            b.open(host.links.url(f"/venue#key={host.links.control}"))
            b.wait(f"return document.body.getAttribute('data-rooms') === '{len(sims) + 2}'", 30,
                   "/venue does not list every room")
            b.cdp("Performance.enable", timeMode="threadTicks")
            time.sleep(3)
            before, broker_before, wall = metrics(b), broker.cpu_seconds(), time.monotonic()
            wake = {r.name: rate(r.program.pid, args.seconds) for r in rooms[:1]}
            after, broker_after, wall = metrics(b), broker.cpu_seconds(), time.monotonic() - wall
            wake[rooms[1].name] = rate(rooms[1].program.pid, min(args.seconds, 10))
            rss = {r.name: rss_mb(r.program.pid) for r in rooms}
            page = {k: (after[k] - before[k]) / wall * 1000 for k in
                    ("TaskDuration", "ScriptDuration", "RecalcStyleDuration", "LayoutDuration")}
            latency = {r.name: command_latency(b, r, args.rounds) for r in rooms}
            starts = [start_skews(b, rooms) for _ in range(args.starts)]
            skews = [x for one in starts for x in one]
    finally:
        pool.stop()
        broker.stop()
        for s in sessions:
            s.close()

    print(f"A venue of {len(sims)} simulated rooms (state every second) and 2 real ones, "
          f"over {args.seconds:.0f} s:\n")
    print("| measure | value |\n|---|---|")
    print(f"| /venue main thread in Chromium: tasks | {page['TaskDuration']:.0f} ms/s |")
    print(f"| of which script / style / layout | {page['ScriptDuration']:.0f} / "
          f"{page['RecalcStyleDuration']:.0f} / {page['LayoutDuration']:.0f} ms/s |")
    print(f"| hosting program (Hall A, /venue open) wake-ups | {wake['Hall A']:.1f} /s |")
    print(f"| a room without a page (Hall B) wake-ups | {wake['Hall B']:.1f} /s |")
    print(f"| RSS Hall A / Hall B | {rss['Hall A']:.0f} / {rss['Hall B']:.0f} MB |")
    print(f"| broker CPU | {(broker_after - broker_before) / wall * 100:.1f} % of a core |")
    print(f"\nCommand from /venue to the room's digits on its X server, {args.rounds} rounds (ms):\n")
    print("| room | p50 | p95 |\n|---|---|---|")
    for name, samples in latency.items():
        p50, p95 = percentiles(samples)
        print(f"| {name}{' (hosts /venue)' if name == 'Hall A' else ''} | {p50:.1f} | {p95:.1f} |")
    print(f"\nStart at a time of day, {args.starts} starts: Hall B's seconds digit after Hall A's, "
          f"{len(skews)} seconds watched closely on both X servers (ms):\n")
    if skews:
        p50, p95 = percentiles([abs(s) for s in skews])
        print("| skew | p50 | p95 | worst |\n|---|---|---|---|")
        print(f"| \\|B − A\\| | {p50:.1f} | {p95:.1f} | {max(abs(s) for s in skews):.1f} |")
        # One start's seconds share its skew (each room ticks on from its own start): a start that
        # came late on one room shows in every second of it.
        print("\nEach start, its seconds' B − A (ms): " + "; ".join(
            ", ".join(f"{x:+.1f}" for x in one) or "none" for one in starts))
    else:
        print("(no second was watched closely enough)")


if __name__ == "__main__":
    main()
