# SPDX-License-Identifier: GPL-3.0-or-later
"""A venue of rooms through an MQTT broker: Debian's mosquitto on loopback with a password file
and topic ACLs, two real rooms each on its own X server (Hall A with the command ACL, which hosts
/venue; Hall B a plain room), and 100 simulated rooms publishing as a room does.

/venue in headless Chromium lists all 102; a command for one room changes only its digits (read
on its screen), a command for all reaches both; a start at a time of day changes both rooms'
seconds within 20 ms of each other on the X servers; the broker killed and started again while
they count; a room killed shows offline through its will; a wrong password is told and leaves
the count alone; a room user's command is dropped by the broker's ACL.

The tests run in order and share the rooms: each leaves them as the next expects.

    python3 test_venue.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import datetime
import json
import math
import os
import re
import signal
import statistics
import tempfile
import time
import unittest

import harness
import test_road as road
from harness import digits, mqtt, remote
from harness.atspi import ACCESSIBLE_ENV, accessible_objects
from harness.browser import Browser, isolate_network
from harness.secondwatch import SecondsWatch
from test_remote_pages import axe_option

AXE = None  # axe.min.js, from --axe

VENUE = "Expo Centre"
REAL = ["Hall A", "Hall B"]
# Names a page must keep as text and as keys: markup, quotes, a name objects have of their own.
SIMULATED = [f"Room {i:03d}" for i in range(1, 98)] + ['<img src=x onerror="window.ran = 3">Hall & Co', "__proto__", "Salle été 1"]
SKEWED = "Room 007"          # a simulated room whose clock is 400 ms ahead
SKEW_LIMIT = 0.020           # s: two rooms started at one instant change their seconds this close
BACK_WITHIN = 5.0            # s: rooms back on /venue after the broker returns
WILL_WITHIN = 8.5            # s: a vanished room marked offline (the broker: 1.5 x a keep-alive of 5 s)
QUIET_ENV = {"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"}  # no announcement from a test
# A wrong password, as the link tells it (mosquitto answers one with "not authorised").
REFUSED = re.compile(r"the broker refused the user name or password")


def screen_of(session):
    """The six-digit display opened from the launcher, read from the session's X server."""
    launcher = session.find_window("Form1024", timeout=20)
    session.click_twips(launcher, *road.COMMAND1)
    variant = road.variant("SixDigit1024")
    display = session.find_window(variant["name"])
    harness.wait_until(lambda: session.window_geometry(display) == (0, 0, session.width, session.height), 10,
                       0.1, "the display does not cover the screen")
    fast = harness.FastScreen(session.display)
    return road.Screen(session, fast, variant, display)


def watched_start(rooms, send, seconds):
    """Every room stopped at 00:30:00, then one start at a time of day 3 s ahead (a whole second),
    sent by send(at), at in seconds since the epoch. Returns what each room's X server showed of
    its seconds from then on for `seconds` s: one {second: reading} per room."""
    for room in rooms:
        room.api("stop", ok=(200, 409))  # 409: nothing to stop
        room.api("set", time="00:30:00")
    for room in rooms:
        harness.wait_until(lambda: room.read() == "003000", 5, 0.05,
                           f"{room.name} does not show 003000: {room.read()}")
    at = math.ceil(time.time()) + 3
    # The instant on the host's clock, as time.monotonic(): both X servers' reads are on it.
    zero = at - time.time() + time.monotonic()
    watches = [SecondsWatch(r.session.display, r.screen.variant, r.screen.origin, zero, 1800) for r in rooms]
    try:
        send(at)
        time.sleep(max(0.0, zero + seconds - 0.3 - time.monotonic()))
        return [{s.n: s for s in w.between(zero + 0.5, zero + seconds)} for w in watches]
    finally:
        for w in watches:
            w.close()


def closely_seen(a, b):
    """The seconds that both rooms' readings a and b bound within 10 ms."""
    return [n for n in sorted(set(a) & set(b))
            if None not in (a[n].lo, a[n].hi, b[n].lo, b[n].hi)
            and a[n].hi - a[n].lo < 0.010 and b[n].hi - b[n].lo < 0.010]


def seconds_of(reading):
    return int(reading[0:2]) * 3600 + int(reading[2:4]) * 60 + int(reading[4:6])


class Room:
    """A real room: the program in a session of its own, with its remote on and in the venue."""

    def __init__(self, broker, name, session, password=None, env=None, binary=None):
        self.name, self.session = name, session
        self.password_file = broker.password_file_of(name, password)
        self.program = session.start_program(
            binary or harness.binary(), "--remote=0", "--venue", broker.url(), "--room", name, "--venue-user", name,
            "--venue-password-file", self.password_file, env=dict(QUIET_ENV, **(env or {})))
        self.links = remote.Links.wait(self.program)
        self.screen = screen_of(session)

    def read(self):
        return self.screen.read()

    def api(self, command, ok=(200,), **query):
        status, body = remote.curl(self.links.api(command, **query))
        assert status in ok, (command, status, body)
        return body


class Venue(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="quorvane-venue-")
        cls.broker = mqtt.Broker(os.path.join(cls.dir, "broker"), VENUE, REAL + SIMULATED, control=["Hall A"])
        cls.broker.start()
        cls.addClassCleanup(cls.broker.stop)
        cls.watcher = mqtt.Watcher(cls.broker, "Hall A")
        cls.addClassCleanup(cls.watcher.close)
        cls.pool = mqtt.RoomPool(cls.broker, SIMULATED, own_thread=[SKEWED, "Room 001"])
        cls.pool.rooms[SKEWED].offset_ms = 400.0
        cls.pool.start()
        cls.addClassCleanup(cls.pool.stop)
        cls.sessions = []
        for bus in (False, True):   # Hall B's Remote window is read over AT-SPI
            s = harness.Session(width=1024, height=768, bus=bus).__enter__()
            cls.sessions.append(s)
            cls.addClassCleanup(s.close)
        cls.rooms = {name: Room(cls.broker, name, s, env=ACCESSIBLE_ENV if s.bus else None)
                     for name, s in zip(REAL, cls.sessions)}
        cls.browser = Browser(cls.dir, size=(1280, 900), name="venue").__enter__()
        cls.addClassCleanup(cls.browser.close)
        a = cls.rooms["Hall A"].links
        cls.browser.open(a.url(f"/venue#key={a.control}"))

    def tearDown(self):
        b = self.browser
        self.assertEqual(b.outside_requests(), [], "/venue asked beyond this machine")
        thrown = [e for e in b.console_errors() if "Uncaught" in e.get("message", "")]
        self.assertEqual(thrown, [], "/venue threw")
        result = self._outcome.result
        if any(t is self for t, _ in result.failures + result.errors):
            for room in self.rooms.values():
                print(f"--- {room.name} stderr ---\n{room.program.stderr()[-4000:]}")
            print(f"--- broker ---\n{self.broker.log()[-3000:]}")

    # ---- the page ------------------------------------------------------------------------

    def tile(self, name):
        """What /venue holds of a room: its status, the time its digits show, its clock line."""
        return self.browser.js("""
            var t = quorvaneVenue.tiles[arguments[0]];
            if (!t) return null;
            return {status: t.li.getAttribute('data-status'), text: t.digits ? t.digits.text : null,
                    clock: t.clock.textContent, warning: t.li.classList.contains('clock-warning'),
                    message: t.message.hidden ? null : t.message.textContent,
                    elements: t.message.children.length,
                    serverTime: t.room && t.room.state ? t.room.state.serverTime : null};""", name)

    def command(self, room, button=None, field=None, value=None):
        """A command sent from /venue's form as a person would; returns the answer line."""
        b = self.browser
        b.js("window.scrollTo(0, 0); var s = document.getElementById('target'); s.value = arguments[0];"
             "s.dispatchEvent(new Event('change'));", room)
        if field:
            box = b.driver.find_element("id", field)
            # A time field takes its value from script: typing into one follows the browser's locale.
            b.js("arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('input'));", box, value)
        b.driver.find_element("css selector", button).click()
        return b.wait("var a = document.getElementById('answer').textContent;"
                      "return a && a.slice(-1) !== '…' ? a : null;", 5, f"no answer to {button} for {room}")

    def all_read(self, expected, timeout=5):
        for room in self.rooms.values():
            harness.wait_until(lambda: room.read() == expected, timeout, 0.05,
                               f"{room.name} does not show {expected}: {room.read()}")

    # ---- the tests, in order -------------------------------------------------------------

    def test_0_the_fields_read_times_as_the_program_does(self):
        # [typed, what is sent (null: refused on the page)]
        durations = [["00:20:00", "00:20:00"], ["5:00", "00:05:00"], ["90", "00:01:30"], [" 1:2:3 ", "01:02:03"],
                     ["23:59:59", "23:59:59"], ["24:00:00", None], ["", None], ["1:2:3:4", None],
                     ["-5", None], ["1e3", None], ["12:xx", None], ["0:75", None], ["100:00", "01:40:00"]]
        got = self.browser.js("return arguments[0].map(function (r) { return QuorvaneVenue.readDuration(r[0]); })",
                              durations)
        self.assertEqual(got, [want for _, want in durations])
        # A time of day: today's instant on this machine's calendar, whatever the zone.
        days = [["14:05", (14, 5, 0)], ["14:05:09", (14, 5, 9)], ["00:00:00", (0, 0, 0)], ["24:00", None],
                ["9:60", None], ["noon", None], ["", None]]
        now = time.time() * 1000
        got = self.browser.js("var now = arguments[1]; return arguments[0].map(function (r) {"
                              " return QuorvaneVenue.instantOfTimeOfDay(r[0], now); })", days, now)
        today = datetime.datetime.fromtimestamp(now / 1000)
        for (text, want), at in zip(days, got):
            expected = None if want is None else \
                today.replace(hour=want[0], minute=want[1], second=want[2], microsecond=0).timestamp() * 1000
            self.assertEqual(at, expected, text)

    def test_1_venue_lists_every_room_and_commands_reach_their_rooms_only(self):
        b = self.browser
        b.wait("return document.body.getAttribute('data-connection') === 'connected'", 20, "/venue did not connect")
        b.wait("return document.body.getAttribute('data-rooms') === '102'", 20,
               "/venue does not list 102 rooms")
        harness.wait_until(lambda: all((self.tile(n) or {}).get("status") == "online" for n in REAL), 10, 0.1,
                           "the real rooms are not online on /venue")
        names = b.js("return Array.prototype.map.call(document.querySelectorAll('.room-name'),"
                     " function (h) { return [h.textContent, h.children.length]; })")
        self.assertEqual(sorted(n for n, _ in names), sorted(REAL + SIMULATED), "names not shown as sent")
        self.assertFalse(any(children for _, children in names), "a room's name became markup")
        # A simulated room counting on /venue as it publishes, its nextTick on its own clock
        # (brought into view: rooms out of sight are painted as they come into it).
        b.js("quorvaneVenue.tiles['Room 042'].li.scrollIntoView()")
        state = self.watcher.of(f"{mqtt.prefix(VENUE)}/rooms/Room 042/state")[-1][1]
        harness.wait_until(lambda: self.tile("Room 042")["text"] in
                           (state["time"], mqtt.time_text(state["value"] - 1), mqtt.time_text(state["value"] - 2)),
                           3, 0.1, f"Room 042 on /venue is not {state['time']}: {self.tile('Room 042')}")
        # The room whose clock runs 400 ms ahead is warned of; a room in step is not.
        harness.wait_until(lambda: self.tile(SKEWED)["warning"], 20, 0.2,
                           f"no clock warning for {SKEWED}: {self.tile(SKEWED)}")
        self.assertRegex(self.tile(SKEWED)["clock"], r"\b(3[6-9]\d|4[0-3]\d) ms ahead")
        self.assertFalse(self.tile("Room 001")["warning"], self.tile("Room 001"))
        # Each room's digits turn at its own nextTick, its clock mapped to the page's through the
        # offset: not at the message's arrival, and not 400 ms early for the room ahead.
        b.js("window.scrollTo(0, 0)")
        time.sleep(3.5)
        for name in (SKEWED, "Room 001"):
            offset = self.pool.rooms[name].offset_ms
            due = {mqtt.time_text(p["value"] - 1): p["nextTick"] - offset
                   for _, p in self.watcher.of(f"{mqtt.prefix(VENUE)}/rooms/{name}/state") if p.get("nextTick")}
            turns, last = [], None
            for room, text, at in b.js("return quorvaneVenue.changes.list()"):
                if room == name and text != last:
                    if last is not None and text in due:
                        turns.append(at - due[text])
                    last = text
            self.assertGreaterEqual(len(turns), 2, f"{name} did not turn on /venue")
            self.assertLess(abs(statistics.median(turns)), 25, f"{name} turned off its ticks by {turns} ms")

        before = {n: r.read() for n, r in self.rooms.items()}
        self.assertEqual(self.command("Hall B", "#set", "set-time", "00:20:00"), "Set 00:20:00 for Hall B: sent")
        harness.wait_until(lambda: self.rooms["Hall B"].read() == "002000", 5, 0.05, "Hall B was not set")
        time.sleep(0.5)
        self.assertEqual(self.rooms["Hall A"].read(), before["Hall A"], "a command for Hall B changed Hall A")
        self.assertFalse(any(r.applied for r in self.pool.rooms.values()), "a simulated room took Hall B's command")

        self.assertEqual(self.command("*", "#set", "set-time", "00:30:00"), "Set 00:30:00 for all rooms: sent")
        self.all_read("003000")
        harness.wait_until(lambda: all(r.applied and r.applied[-1][0] == "set" for r in self.pool.rooms.values()),
                           5, 0.1, "the simulated rooms did not all take the command for all rooms")

        # A message for one room, with markup in it: text on its tile, never elements.
        text = '<img src=x onerror="window.ran = 1">Wrap up'
        self.assertEqual(self.command("Room 003", "#message-send", "message-text", text),
                         "Message for Room 003: sent")
        harness.wait_until(lambda: self.tile("Room 003")["message"] == text, 5, 0.1, "the message is not shown")
        self.assertEqual(self.tile("Room 003")["elements"], 0)
        self.assertIsNone(b.js("return window.ran === undefined ? null : window.ran"), "a script ran")

        # Nothing serious for axe-core, with 102 rooms and the commands shown.
        self.assertTrue(AXE and os.path.exists(AXE), f"axe-core is missing: {AXE}")
        with open(AXE, encoding="utf-8") as f:
            b.js(f.read())
        found = b.driver.execute_async_script(
            "var done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']}).then(function (r) {"
            "  done(r.violations.map(function (v) { return {id: v.id, impact: v.impact,"
            "    nodes: v.nodes.slice(0, 5).map(function (n) { return n.target.join(' '); })}; })); },"
            "  function (e) { done([{id: 'axe failed', impact: 'critical', nodes: [String(e)]}]); });")
        self.assertEqual([v for v in found if v["impact"] in ("serious", "critical")], [],
                         json.dumps(found, indent=1))

    def test_2_a_room_user_cannot_command_another_room(self):
        # Hall B's own /venue, with its control key: its broker user may not publish commands.
        hall_b = self.rooms["Hall B"].links
        with Browser(self.dir, size=(412, 915), name="hall-b") as other:
            other.open(hall_b.url(f"/venue#key={hall_b.control}"))
            other.wait("return document.body.getAttribute('data-rooms') === '102'", 20, "Hall B's /venue is empty")
            other.js("var s = document.getElementById('target'); s.value = 'Hall A';"
                     "s.dispatchEvent(new Event('change'));")
            other.driver.find_element("css selector", "[data-command=start]").click()
            answer = other.wait("var a = document.getElementById('answer').textContent;"
                                "return a && a.slice(-1) !== '…' ? a : null;", 5, "no answer on Hall B's /venue")
            # The broker's refusal (MQTT 5's PUBACK) comes back to the page.
            self.assertRegex(answer, r"^Start for Hall A: refused: \S", answer)
            # Also straight to the broker, as a simulated room's user.
            mqtt.publish(self.broker, "Room 001", f"{mqtt.prefix(VENUE)}/rooms/Hall A/cmd", mqtt.command("start"))
            time.sleep(2.0)
            self.assertEqual(self.rooms["Hall A"].read(), "003000", "a room user's command started Hall A")
            self.assertFalse(self.rooms["Hall A"].api("state")["running"])

            # With the view key the page watches and offers no command.
            other.open(hall_b.url(f"/venue?view#key={hall_b.view}"))
            other.wait("return document.body.getAttribute('data-rooms') === '102'", 20, "the view link lists no rooms")
            self.assertTrue(other.js("return document.getElementById('commands').hidden &&"
                                     " document.querySelectorAll('.room-choose:not([hidden])').length === 0"))
            self.assertIn("view link", other.js("return document.getElementById('status-text').textContent"))

    def start_at_skews(self):
        """Both real rooms started at a time of day 3 s ahead (a whole second, as the field takes
        it); [(second, lo, hi)]: bounds of how much later Hall B changed its seconds than Hall A,
        for each of the first seconds where both watches saw closely."""
        def send(at):
            shown = datetime.datetime.fromtimestamp(at).strftime("%H:%M:%S")
            self.assertEqual(self.command("*", "#start-at-send", "start-at", shown),
                             f"Start at {shown} for all rooms: sent")
        a, b = watched_start(list(self.rooms.values()), send, 4.5)
        for n in sorted(set(a) & set(b)):
            for s in (a[n], b[n]):
                # "early" from a read that went out before the second and came back after it
                # says only that the watch lost the processor across it.
                self.assertFalse(s.kind in ("stuck", "wrong") or s.kind == "early" and s.hi < 0,
                                 f"second {n}: {a[n]} {b[n]}")
        return [(n, b[n].lo - a[n].hi, b[n].hi - a[n].lo) for n in closely_seen(a, b)]

    def test_3_start_at_a_time_of_day_starts_both_rooms_together(self):
        # Each room ticks on from its own start, so every second of one start shows the start's
        # skew plus that second's lateness of each screen; the median of the seconds is the
        # start's. A start measured on a machine that lost the processor meanwhile (wide bounds,
        # or one room's timer woken late by the load) is measured again, not judged loosely.
        tries = []
        for attempt in range(3):
            skews = self.start_at_skews()
            mids = [(lo + hi) / 2 for _, lo, hi in skews]
            tries.append(", ".join(f"{n}: {lo * 1000:.1f}..{hi * 1000:.1f}" for n, lo, hi in skews) or "none")
            if len(mids) >= 2 and abs(statistics.median(mids)) <= SKEW_LIMIT:
                break
        print("Hall B's seconds after Hall A's (ms), each start: " + "; ".join(tries))
        self.assertGreaterEqual(len(mids), 2, "no start was watched closely enough on both screens")
        self.assertLessEqual(abs(statistics.median(mids)), SKEW_LIMIT, f"three starts apart: {tries}")

    def test_4_broker_killed_and_back_mid_count(self):
        for room in self.rooms.values():
            self.assertTrue(room.api("state")["running"], f"{room.name} is not counting")
        # One command, and then the same again after the outage, as a broker's redelivery
        # would bring it: applied once.
        once = mqtt.command("add", {"seconds": 60})
        mqtt.publish(self.broker, "Hall A", f"{mqtt.prefix(VENUE)}/rooms/Hall B/cmd", once)
        time.sleep(0.5)
        b_before, t_before = seconds_of(self.rooms["Hall B"].read()), time.monotonic()

        readings = {n: [] for n in self.rooms}
        self.broker.kill()
        outage = time.monotonic()
        while time.monotonic() - outage < 3.0:
            for n, r in self.rooms.items():
                readings[n].append((time.monotonic(), r.read()))
            time.sleep(0.1)
        self.broker.start()
        back = time.time() * 1000
        returned = time.monotonic()
        for n, r in self.rooms.items():
            # Counting on through the outage: one step a second.
            runs = road.runs(readings[n])
            self.assertGreaterEqual(len(runs), 3, f"{n} stopped counting without the broker: {runs}")
            steps = [seconds_of(x) - seconds_of(y) for x, y in zip(runs, runs[1:])]
            self.assertTrue(all(s == 1 for s in steps), f"{n}: {runs}")

        def back_on_venue():
            return all((self.tile(n) or {}).get("status") == "online" and
                       (self.tile(n)["serverTime"] or 0) > back for n in REAL + ["Room 050"])
        harness.wait_until(back_on_venue, BACK_WITHIN + 2, 0.1, "the rooms did not come back on /venue")
        self.assertLess(time.monotonic() - returned, BACK_WITHIN, "the rooms took too long to come back")

        mqtt.publish(self.broker, "Hall A", f"{mqtt.prefix(VENUE)}/rooms/Hall B/cmd", once)
        time.sleep(1.0)
        b_now, elapsed = seconds_of(self.rooms["Hall B"].read()), time.monotonic() - t_before
        # Counting down from b_before for `elapsed` seconds, with nothing added again.
        self.assertLess(abs((b_before - b_now) - elapsed), 2.0,
                        f"Hall B from {b_before} to {b_now} in {elapsed:.1f} s: the command applied twice?")
        acks = [p for _, p in self.watcher.of(f"{mqtt.prefix(VENUE)}/rooms/Hall B/ack")
                if isinstance(p, dict) and p.get("id") == once["id"]]
        self.assertEqual(len(acks), 1, acks)

    def test_5_a_room_killed_shows_offline_through_its_will(self):
        room = self.rooms["Hall B"]
        room.program.proc.send_signal(signal.SIGKILL)
        killed = time.monotonic()
        harness.wait_until(lambda: self.tile("Hall B")["status"] == "offline", WILL_WITHIN, 0.1,
                           "Hall B is not offline on /venue")
        print(f"Hall B offline on /venue {time.monotonic() - killed:.2f} s after SIGKILL")
        # The broker's will, retained, as any client of the venue sees it.
        topic = f"{mqtt.prefix(VENUE)}/rooms/Hall B/online"
        harness.wait_until(lambda: self.watcher.of(topic)[-1][1] in (False, b"false"), 2, 0.05,
                           f"no will from Hall B: {self.watcher.of(topic)[-3:]}")
        self.assertEqual(self.tile("Hall A")["status"], "online")

        # A simulated room gone the same way, then cleared from the broker (its retained state
        # emptied, as an operator would): off the page.
        self.pool.kill("Room 097")
        harness.wait_until(lambda: self.tile("Room 097")["status"] == "offline", WILL_WITHIN, 0.1,
                           "Room 097 is not offline on /venue")
        mqtt.publish(self.broker, "Room 097", f"{mqtt.prefix(VENUE)}/rooms/Room 097/state", b"", retain=True)
        self.browser.wait("return !quorvaneVenue.tiles['Room 097'] && document.body.getAttribute('data-rooms') === '101'"
                          " && !Array.prototype.some.call(document.getElementById('target').options,"
                          " function (o) { return o.value === 'Room 097'; })", 5, "Room 097 stayed on /venue")

    def test_6_a_wrong_password_is_told_and_the_count_goes_on(self):
        s = self.sessions[1]
        room = self.rooms["Hall B"]
        room.program.stop()
        wrong = Room(self.broker, "Hall B", s, password="not the password", env=ACCESSIBLE_ENV)
        self.rooms["Hall B"] = wrong
        harness.wait_until(lambda: REFUSED.search(wrong.program.stderr() + wrong.program.stdout()), 15, 0.1,
                           "the refusal is not in the log")
        wrong.api("set", time="00:00:30", start=1)
        seen = wrong.screen.watch(seconds=2.5)
        self.assertGreaterEqual(len(road.runs(seen)), 2, f"the count does not go on: {road.runs(seen)}")
        # Told once for the outage, however often the link tries again.
        time.sleep(3)
        log = wrong.program.stderr() + wrong.program.stdout()
        self.assertEqual(len(REFUSED.findall(log)), 1, log[-2000:])
        # The Remote window (F9 from the panel) says why.
        panel = s.find_window("TimerSixDigit1024")
        s.activate(panel)
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 10, 0.1, "the panel has no keyboard")
        s.key("F9")
        s.find_window("Remote", timeout=10)
        objects = accessible_objects(s, "Quorvane", until=lambda objs: any(
            REFUSED.search((o.get("text") or "") + (o.get("name") or "") + (o.get("description") or ""))
            for o in objs))
        self.assertTrue(objects)
        harness.wait_until(lambda: self.tile("Hall B")["status"] == "offline", 5, 0.1,
                           "Hall B with a wrong password shows online")


if __name__ == "__main__":
    isolate_network()
    road._layout = digits.layout_option()
    AXE = axe_option()
    harness.main()
