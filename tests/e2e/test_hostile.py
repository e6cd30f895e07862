# SPDX-License-Identifier: GPL-3.0-or-later
"""The remote control on a venue's hostile network, on loopback only: one program with the
six-digit timer counting, attacked from 127.0.0.2 by each row of harness.hostile.ATTACKS in turn
(wrk, slowhttptest, floods, held requests, OSC floods over UDP, a churn of 2,000 WebSocket
connections), while the stage manager's control client on 127.0.0.3 asks for the state over new
HTTP connections and a kept WebSocket. Through every attack the program must live, answer the stage manager, give its
open files and memory back, and change its seconds digit on time on the X server.

The script runs in a network namespace of its own (see harness.hostile.isolate). On a shared
host the stage (the program, the X server, the digit watch) runs in scheduling groups weighted as
a machine of its own would be, and the attackers at nice 10: another machine's processor. The
program's own threads share their group as they would on a laptop, so a network thread that
took the processor from the digits would still show.

    python3 test_hostile.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import math
import sys
import time

import harness
import test_road as road
from harness import digits, hostile, remote
from harness.secondwatch import LATE, SecondsWatch, click_stamped

VARIANT = "SixDigit1024"
LENGTH = 23 * 3600  # the count: long enough for any run
STAMP_SLACK = 0.003  # the Start click's stamp: how long the click may take to reach the X server
START_SLACK = 0.008  # from the Start click's stamp to the program's own second
STAGE_NICE = -10
SECONDS = 10  # each attack's length here (over 100 seconds in all, so the p99 is not the worst); the benchmark runs them longer

ANSWERED = 0.99  # of the control client's requests, through every attack
SLOW_P99_MS = 100  # the control client's p99 through the slow attacks
GROWTH_MB = 32  # RSS above its start, through each memory attack
CEILING_MB = 150  # RSS ever
SETTLE_MB = 5  # RSS after an attack, above its start
# The seconds digit's lateness in a sanitizer build, several times slower at everything: what it
# measures is the instrumentation's, so it is held to a looser bound there (a digit stuck behind
# the network would be seconds late in any build).
SANITIZED_LATE = 0.050


def set_stage(session, app):
    """The six-digit timer open, counting down from 23:00:00 since a Start click; returns the
    links and the watch of its seconds digit."""
    s = session
    # The stage (the program, its X server, the watch) weighted as a machine of its own against
    # the rest of a busy host; inside its group the program's threads share as they would.
    for pid in (app.pid, s.x_server_pid):
        harness.procs.share_cpu(pid, STAGE_NICE, group_only=True)
    links = remote.Links.wait(app, osc=True)
    launcher = s.find_window("Form1024", timeout=20)
    s.click_twips(launcher, *road.COMMAND1)
    v = road.variant(VARIANT)
    display, panel = s.find_window(v["name"]), s.find_window(v["panel"])
    harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                       "the display does not cover the screen")
    harness.wait_until(lambda: remote.curl(links.api("state"))[0] == 200, 10, 0.1, "no timer open")
    px, py, _, _ = s.window_geometry(panel)
    x, y, w, h = v["panelControls"]["Command1"]
    for _ in range(10):
        remote.curl(links.api("reset"))
        remote.curl(links.api("set", time="23:00:00"))
        sent, clicked = click_stamped(s.display, px + x + w // 2, py + y + h // 2)
        state = harness.wait_until(lambda: (lambda st: st["status"] == "running" and st)(remote.state(links)),
                                   5, 0.05, "Start did not start the count")
        # The program's own next second against the click's stamp on our monotonic clock: a
        # click taken late or stamped late by a busy machine would move every true second.
        wall_minus_mono = time.time() - time.monotonic()
        phase = (state["nextTick"] / 1000 - wall_minus_mono - clicked + 0.5) % 1.0 - 0.5
        if clicked - sent < STAMP_SLACK and -STAMP_SLACK < phase < START_SLACK:
            break
        harness.procs.warn(f"the click took {(clicked - sent) * 1000:.0f} ms, the program's second falls "
                           f"{phase * 1000:.0f} ms after its stamp; again")
    else:
        raise AssertionError("the count never started on time")
    origin = s.window_client_origin(display)
    return links, SecondsWatch(s.display, v, origin, clicked, LENGTH)


class Hostile(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}

    def test_the_remote_survives_a_hostile_network(self):
        # No announcement from a test, even where a system bus with avahi-daemon runs.
        app = self.start("--remote=0", "--osc=0", env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"})
        links, watch = set_stage(self.session, app)
        self.addCleanup(watch.close)
        self.sanitized = hostile.sanitized(app.pid)
        # What every client does once (the pages, a hello) is not what an attack leaves behind.
        self.assertIsNone(hostile.control_works(links.port, links.control))
        results = []
        for attack in hostile.ATTACKS:
            with self.subTest(attack.name):
                settle = float("inf") if self.sanitized else SETTLE_MB  # waits for open files alone
                results.append(hostile.run_attack(app, links, watch, attack, SECONDS, settle_mb=settle))
                self.check(results[-1])
            if not app.running():
                break
        print("\n" + hostile.table(results) + "\n\n" + hostile.outcomes(results), file=sys.stderr)

        seconds = [s for r in results for s in r.seconds]
        self.assertGreater(len(seconds), sum(r.span for r in results) / 2, "the digit watch missed seconds")
        # p99 within 20 ms (50 in a sanitizer build): at most the last 1 % later beyond doubt.
        late = [s for s in seconds if s.late(SANITIZED_LATE if self.sanitized else LATE)]
        allowed = len(seconds) - math.ceil(0.99 * len(seconds))
        self.assertLessEqual(len(late), allowed, f"the seconds digit changed late: {late}")

    def check(self, r):
        self.assertTrue(r.alive, "the program ended")
        self.assertIsNone(r.after_check, "a page load, a GET and a WebSocket hello after the attack")
        self.assertGreaterEqual(r.answered(), ANSWERED, f"the control client: {r.control}")
        if r.attack.group == "slow":
            self.assertLessEqual(r.control_ms(0.99), SLOW_P99_MS, f"the control client: {r.control}")
        before, peak, after = r.rss
        if not self.sanitized:
            if r.attack.group == "memory":
                self.assertLessEqual(peak - before, GROWTH_MB, "RSS grew")
            self.assertLessEqual(peak, CEILING_MB, "RSS")
            self.assertLessEqual(after, before + SETTLE_MB, "RSS did not come back")
        self.assertLessEqual(r.files[1], r.files[0], "open files did not come back")
        if r.attack.group == "churn":
            hung = {k: v for k, v in r.counts.items() if k.endswith(": hung")}
            self.assertEqual(hung, {}, f"connections the server never ended: {r.counts}")
            self.assertGreaterEqual(sum(r.counts.values()), 2000)


if __name__ == "__main__":
    hostile.isolate()
    road._layout = digits.layout_option()
    harness.main()
