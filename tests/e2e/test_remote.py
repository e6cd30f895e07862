# SPDX-License-Identifier: GPL-3.0-or-later
"""The remote control with real clients against the real program: curl, a WebSocket client and
OSC (oscsend, oscdump and raw UDP), all on loopback. The digits are read from the screen, the
alarm from the null sink.

    python3 test_remote.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import asyncio
import datetime
import json
import os
import pathlib
import re
import socket
import subprocess
import time

import harness
import test_road as road
from harness import digits, remote
from harness.digits import DARK

COMMAND1 = road.COMMAND1  # "Start 6 Digit 24 Hour Timer"
PROTOCOL_DOC = pathlib.Path(__file__).resolve().parents[2] / "docs" / "remote-protocol.md"


class Remote(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}
    shared_session = True

    def open(self, env=None):
        """The program with the remote control and OSC on free ports, the six-digit timer open."""
        s = self.session
        # No announcement from a test, even where a system bus with avahi-daemon runs.
        self.app = self.start("--remote=0", "--osc=0", env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:", **(env or {})})
        self.links = remote.Links.wait(self.app, osc=True)
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *COMMAND1)
        v = road.variant("SixDigit1024")
        display = s.find_window(v["name"])
        s.find_window(v["panel"])
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                           "the display does not cover the screen")
        harness.wait_until(lambda: remote.curl(self.links.api("state"))[0] == 200, 10, 0.1, "no timer open")
        fast = harness.FastScreen(s.display)
        self.addCleanup(fast.close)
        self.screen = road.Screen(s, fast, v, display)
        return self.links

    def assert_intact(self, before):
        """The program runs and the count is as it was."""
        self.assertTrue(self.app.running(), "the program ended")
        after = remote.state(self.links)
        for field in ("time", "status", "value", "brightness", "mode"):
            self.assertEqual(after[field], before[field], field)

    def test_http_drives_the_count_the_alarm_and_the_panel(self):
        links = self.open()
        s = self.session
        status, body = remote.curl(links.api("set", time="0:05"))
        self.assertEqual((status, body["time"], body["status"]), (200, "00:00:05", "paused"))
        self.screen.watch(until=lambda r: r == "000005", timeout=5)
        with harness.Recorder(s) as rec:
            rec.wait_ready()
            before = rec.now()
            self.assertEqual(remote.curl(links.api("start"))[0], 200)
            after = rec.now()
            self.screen.watch(until=lambda r: r == "000003", timeout=5)
            status, body = remote.curl(links.api("pause"))
            self.assertEqual((status, body["status"]), (200, "paused"))
            held = road.runs(self.screen.watch(seconds=1.6))
            self.assertEqual(len(held), 1, f"the count moved while paused: {held}")
            paused_for = rec.now() - after
            remote.curl(links.api("start"))
            seen = self.screen.watch(until=lambda r: r == DARK, recorder=rec)
            self.assertEqual(road.runs(seen)[-2:], ["000000", DARK])
            # Five seconds shown and the end found on the sixth tick, the pause besides.
            harness.wait_until(lambda: rec.position() > after + paused_for + 6.5, 20, 0.05, "recording stalled")
            onset = harness.first_onset(harness.loudness(rec.samples()), -40, after=before)
            self.assertIsNotNone(onset, "no alarm")
            self.assertGreater(onset - before, 5.5)
            self.assertEqual(remote.state(links)["status"], "ringing")
            mark = rec.now()
            status, body = remote.curl(links.api("stop"))
            self.assertEqual((status, body["status"], body["ringing"]), (200, "idle", False))
            harness.wait_until(lambda: rec.position() > mark + 1.5, 10, 0.05, "recording stalled")
            last = harness.last_sound(harness.loudness(rec.samples()), -60, after=mark + 0.1)
            if last is not None:
                self.assertLess(last - mark, road.STOP_SILENT_AFTER + 0.2, "the alarm went on after stop")
        lit = road.runs(self.screen.watch(seconds=0.6))
        self.assertEqual(lit, ["000000"])
        status, body = remote.curl(links.api("reset"))
        self.assertEqual((status, body["status"]), (200, "idle"))
        # The panel follows: a time typed after a remote reset counts from the empty fields.
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 5, 0.1, "reset left no focus")
        status, body = remote.curl(links.api("add", seconds=42))
        self.assertEqual(body["time"], "00:00:42")
        self.screen.watch(until=lambda r: r == "000042", timeout=5)
        status, body = remote.curl(links.api("brightness", level="dim"))
        self.assertEqual((status, body["brightness"]), (200, "dim"))

    def test_f9_on_the_panel_opens_the_remote_window(self):
        self.open()
        s = self.session
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 5, 0.1, "the panel has no keyboard")
        s.key("F9")
        window = s.find_window("Remote", timeout=10)
        self.assertIn("Remote", s.window_title(window))

    def test_keys(self):
        links = self.open()
        remote.curl(links.api("set", time="1:00"))
        before = remote.state(links)
        for key in ("", "0" * 32, links.view.upper(), links.control[:-1]):
            with self.subTest(key=key):
                status, body = remote.curl(links.api("start", key=key))
                self.assertEqual(status, 401)
                self.assertIn("error", body)
        # The view key reads, and only reads.
        self.assertEqual(remote.curl(links.api("start", key=links.view))[0], 401)
        self.assertEqual(remote.curl(links.api("state", key=links.view))[0], 200)
        # A bearer key works as well as the query's.
        status, body = remote.curl(links.url("/api/v1/state"), "-H", f"Authorization: Bearer {links.control}")
        self.assertEqual(status, 200)
        self.assert_intact(before)
        # The pages need no key and name none.
        for page in ("/show", "/control"):
            status, body = remote.curl(links.url(page))
            self.assertEqual(status, 200)
            self.assertNotIn(links.control, body)
        self.assertNotIn(links.control, self.app.stderr())
        self.assertNotIn(links.view, self.app.stderr())

    def test_ipv6_loopback(self):
        links = self.open()
        v6 = remote.Links(links.port, links.control, links.view, links.osc, host="[::1]")
        status, body = remote.curl(v6.api("state"))
        self.assertEqual((status, body["timer"]), (200, "TimerSixDigit1024"))

        async def run():
            ws, welcome = await remote.ws_connect(v6)  # Origin http://[::1]:port, the page's own
            self.assertEqual(welcome["tag"], "welcome")
            await ws.close()
        asyncio.run(run())

    def test_wrong_keys_are_slowed_down(self):
        links = self.open()
        # As many wrong keys as the doc says are heard; the next is refused.
        free = int(re.search(r"After (\d+) wrong keys", PROTOCOL_DOC.read_text()).group(1))
        statuses = [remote.curl(links.api("state", key="f" * 32))[0] for _ in range(free + 1)]
        self.assertEqual(statuses, [401] * free + [429])
        # Even the right key waits now; a second later it is heard again.
        self.assertEqual(remote.curl(links.api("state"))[0], 429)
        harness.wait_until(lambda: remote.curl(links.api("state"))[0] == 200, 10, 0.3, "still refused")

    def test_bad_http_requests_change_nothing(self):
        links = self.open()
        remote.curl(links.api("set", time="0:30"))
        before = remote.state(links)
        big_header = "X-Filler: " + "a" * 9000
        rows = [
            ("unknown command", links.api("explode"), (), 404),
            ("NaN", links.api("set", time="nan"), (), 400),
            ("negative", links.api("set", time="-5"), (), 400),
            ("huge", links.api("set", time="1" + "0" * 400), (), 400),
            ("over the limit", links.api("set", time="24:00:00"), (), 400),
            ("add below zero", links.api("add", seconds="-31"), (), 400),
            ("exponent", links.api("add", seconds="1e9"), (), 400),
            ("level", links.api("brightness", level="%00"), (), 400),
            ("unknown parameter", links.api("set", secs="5"), (), 400),
            ("timer not open", links.api("start", timer="TimerTwoDigit640"), (), 409),
            ("timer name trick", links.api("start", timer="..%2F..%2Fetc"), (), 400),
            ("path trick", links.url("/web/../../etc/passwd"), ("--path-as-is",), 404),
            ("encoded path trick", links.url("/web/%2e%2e%2fshow.html"), ("--path-as-is",), 404),
            ("bad utf-8", links.url("/api/v1/st%ffate"), (), 404),
            ("post", links.api("start"), ("-X", "POST"), 405),
            ("unknown method", links.api("start"), ("-X", "BREW"), 501),
            ("headers over 8 KiB", links.api("start"), ("-H", big_header), 431),
            ("body over 64 KiB", links.api("start"), ("-X", "POST", "-H", "Content-Length: 70000"), 413),
            ("chunked body", links.api("start"), ("-X", "POST", "-H", "Transfer-Encoding: chunked", "-d", "x"), 400),
            ("not a WebSocket", links.url("/ws"), (), 426),
            ("WebSocket at another path", links.url("/socket"),
             ("-H", "Connection: Upgrade", "-H", "Upgrade: websocket", "-H", "Sec-WebSocket-Version: 13",
              "-H", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="), 404),
        ]
        for name, url, options, expected in rows:
            with self.subTest(name):
                status, _ = remote.curl(url, *options, timeout=5)
                self.assertEqual(status, expected)
        self.assert_intact(before)

    def test_http_framing_as_the_rfcs_say(self):
        links = self.open()
        head = b"Host: x\r\n"
        # request, status, has a body, closed after the answer, a header it must carry
        rows = [
            ("head like get", b"HEAD /show HTTP/1.1\r\n" + head + b"\r\n", 200, False, False, None),
            ("1.0 closes", b"GET /show HTTP/1.0\r\n\r\n", 200, True, True, None),
            ("1.0 kept alive", b"GET /show HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, True, False, None),
            ("close asked", b"GET /show HTTP/1.1\r\n" + head + b"Connection: close\r\n\r\n", 200, True, True, None),
            ("unknown version", b"GET /show HTTP/9.9\r\n\r\n", 505, True, True, None),
            ("unknown method", b"BREW /show HTTP/1.1\r\n" + head + b"\r\n", 501, True, False, None),
            ("not a websocket", b"GET /ws HTTP/1.1\r\n" + head + b"\r\n", 426, True, False, ("upgrade", "websocket")),
            ("lone upgrade header", b"GET /ws HTTP/1.1\r\n" + head + b"Upgrade: websocket\r\n\r\n", 426, True, False,
             ("upgrade", "websocket")),
            ("post", b"POST /api/v1/start HTTP/1.1\r\n" + head + b"\r\n", 405, True, False, ("allow", "GET, HEAD")),
        ]
        for name, request, status, body, closed, header in rows:
            with self.subTest(name):
                with socket.create_connection(("127.0.0.1", links.port), timeout=5) as sock:
                    sock.sendall(request)
                    reader = sock.makefile("rb")
                    line = reader.readline().split()
                    self.assertEqual(int(line[1]), status)
                    headers = {}
                    while (h := reader.readline().strip()):
                        k, v = h.decode().split(":", 1)
                        headers[k.lower()] = v.strip()
                    length = int(headers["content-length"])
                    self.assertGreater(length, 0)
                    self.assertEqual(headers["x-content-type-options"], "nosniff")
                    if status >= 400:
                        self.assertEqual(headers["content-type"], "application/json")
                        self.assertEqual(headers["cache-control"], "no-store")
                    if header:
                        self.assertEqual(headers.get(header[0]), header[1])
                    if body:
                        self.assertEqual(len(reader.read(length)), length)
                    sock.settimeout(1.5)
                    try:
                        rest = sock.recv(1)
                    except socket.timeout:
                        rest = None
                    # Closed: the end of the stream at once; open: nothing more until asked.
                    self.assertEqual(rest == b"", closed, rest)

    def test_websocket_state_on_each_second_and_clock(self):
        links = self.open()

        async def run():
            ws, welcome = await remote.ws_connect(links, name="stage phone")
            self.assertEqual(welcome["payload"]["role"], "control")
            self.assertEqual(welcome["payload"]["state"]["timer"], "TimerSixDigit1024")
            t0 = time.time() * 1000
            await ws.send(json.dumps({"tag": "ping", "payload": {"t0": t0}}))
            pong = await remote.ws_next(ws, "pong")
            t3 = time.time() * 1000
            # Same host, same clock: the server's stamps lie between the client's.
            self.assertLessEqual(t0 - 5, pong["payload"]["t1"])
            self.assertLessEqual(pong["payload"]["t1"], pong["payload"]["t2"])
            self.assertLessEqual(pong["payload"]["t2"], t3 + 5)
            await ws.send(json.dumps({"tag": "set", "id": "s", "payload": {"time": "0:03"}}))
            self.assertEqual((await remote.ws_next(ws, "ack"))["id"], "s")
            self.screen.watch(until=lambda r: r == "000003", timeout=5)
            await ws.send(json.dumps({"tag": "start", "id": 2}))
            ticks = []
            while True:
                m = await remote.ws_next(ws, "state", timeout=5)
                p = m["payload"]
                if "time" in p:
                    ticks.append((p["time"], p.get("nextTick")))
                if p.get("status") == "ringing":
                    break
            await ws.send(json.dumps({"tag": "stop", "id": 3}))
            await remote.ws_next(ws, "ack")
            await ws.close()
            return ticks

        ticks = asyncio.run(run())
        self.assertEqual([t for t, _ in ticks], ["00:00:02", "00:00:01", "00:00:00"])
        # One second apart on the server's clock.
        steps = [b - a for (_, a), (_, b) in zip(ticks, ticks[1:]) if a and b]
        for step in steps:
            self.assertAlmostEqual(step, 1000, delta=30)

    def test_bad_websocket_messages_change_nothing(self):
        links = self.open()
        remote.curl(links.api("set", time="0:30"))
        before = remote.state(links)

        async def run():
            import websockets
            # Says nothing at all: closed once the hello's time is up, while the rows below run.
            silent = await websockets.connect(links.ws_url())
            ws, _ = await remote.ws_connect(links)
            rows = [
                ("not json", "{start", "not a JSON object"),
                ("array", "[1]", "not a JSON object"),
                ("no tag", "{}", "tag: missing or not a short string"),
                ("unknown", '{"tag":"explode","id":1}', "unknown command"),
                ("NaN", '{"tag":"set","payload":{"time":NaN}}', "not a JSON object"),
                ("wrong type", '{"tag":"set","payload":{"time":[1]}}', "time: a number or a string"),
                ("huge", '{"tag":"set","payload":{"time":1e300}}', None),
                ("negative", '{"tag":"add","payload":{"seconds":-1000}}', None),
                ("over the limit", '{"tag":"set","payload":{"time":"24:00:00"}}', None),
                ("second hello", '{"tag":"hello","payload":{"protocol":1}}', "hello only once"),
                ("bad ping", '{"tag":"ping","payload":{"t0":"now"}}', "t0: not a number"),
            ]
            for name, text, reason in rows:
                with self.subTest(name):
                    await ws.send(text)
                    m = await remote.ws_next(ws)
                    self.assertEqual(m["tag"], "error")
                    if reason:
                        self.assertEqual(m["payload"]["reason"], reason)
            # A binary message and one over 64 KiB: the latter ends the connection (1009).
            await ws.send(b"\x00\x01")
            self.assertEqual((await remote.ws_next(ws))["tag"], "error")
            await ws.send('{"tag":"state","payload":{"x":"' + "a" * 70000 + '"}}')
            with self.assertRaises(Exception) as closed:
                await remote.ws_next(ws)
            self.assertEqual(getattr(closed.exception, "code", None), 1009)

            # Refused at hello: wrong key, view key for a command, other protocol, foreign page.
            bad, welcome = await remote.ws_connect(links, key="0" * 32)
            self.assertEqual(welcome["payload"]["reason"], "unauthorised")
            with self.assertRaises(Exception) as closed:
                await remote.ws_next(bad)
            self.assertEqual(closed.exception.code, 4401)
            viewer, welcome = await remote.ws_connect(links, key=links.view)
            self.assertEqual(welcome["payload"]["role"], "view")
            await viewer.send('{"tag":"start","id":9}')
            m = await remote.ws_next(viewer)
            self.assertEqual((m["tag"], m["id"]), ("error", 9))
            await viewer.close()
            foreign = await websockets.connect(links.ws_url(), origin="http://evil.example")
            with self.assertRaises(Exception) as closed:
                await remote.ws_next(foreign)
            self.assertEqual(closed.exception.code, 4403)
            old = await websockets.connect(links.ws_url())
            await old.send('{"tag":"hello","payload":{"protocol":2,"key":"%s"}}' % links.control)
            self.assertEqual((await remote.ws_next(old))["payload"]["reason"], "unsupported protocol")
            with self.assertRaises(Exception) as closed:
                await remote.ws_next(old)
            self.assertEqual(closed.exception.code, 4400)
            with self.assertRaises(Exception) as closed:
                await remote.ws_next(silent, timeout=15)
            self.assertEqual(closed.exception.code, 1008)

        asyncio.run(run())
        self.assert_intact(before)

    def test_64_clients_while_one_controls(self):
        links = self.open()

        async def run():
            viewers = []
            for i in range(63):
                # One address holds at most 16 connections: the viewers come from eight.
                ws, welcome = await remote.ws_connect(links, key=links.view, name=f"viewer {i}",
                                                      local_addr=(f"127.0.0.{11 + i % 8}", 0))
                self.assertEqual(welcome["tag"], "welcome")
                viewers.append(ws)
            controller, _ = await remote.ws_connect(links, name="desk")
            import websockets
            extra = await websockets.connect(links.ws_url())
            with self.assertRaises(Exception) as closed:
                await remote.ws_next(extra)
            self.assertEqual(closed.exception.code, 1013)
            await controller.send(json.dumps({"tag": "set", "payload": {"time": "0:09"}}))
            await controller.send(json.dumps({"tag": "start"}))

            async def sees_count(ws):
                while True:
                    m = await remote.ws_next(ws, "state", timeout=10)
                    if m["payload"].get("time") == "00:00:08":
                        return True
            results = await asyncio.gather(*(sees_count(v) for v in viewers))
            self.assertEqual(len(results), 63)
            await controller.send(json.dumps({"tag": "pause"}))
            await remote.ws_next(controller, "ack")
            for ws in viewers + [controller]:
                await ws.close()

        asyncio.run(run())
        self.assertTrue(self.app.running())

    def test_osc_with_oscsend_and_oscdump(self):
        links = self.open()
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.bind(("127.0.0.1", 0))
        dump_port = probe.getsockname()[1]
        probe.close()
        dump = subprocess.Popen(["oscdump", "-L", str(dump_port)], stdout=subprocess.PIPE, text=True,
                                env=self.session.env)
        self.addCleanup(dump.wait, 5)
        self.addCleanup(dump.terminate)
        time.sleep(0.3)

        def oscsend(path, types="", *args):
            subprocess.run(["oscsend", "127.0.0.1", str(links.osc), path, types, *map(str, args)], check=True,
                           env=self.session.env)

        oscsend("/quorvane/subscribe", "i", dump_port)
        oscsend("/quorvane/set", "s", "00:00:04")
        self.screen.watch(until=lambda r: r == "000004", timeout=5)
        oscsend("/quorvane/start", "i", 1)  # an int where other programs want nothing
        self.screen.watch(until=lambda r: r == "000002", timeout=5)
        oscsend("/quorvane/add", "f", 2.0)
        self.screen.watch(until=lambda r: r in ("000004", "000003"), timeout=5)
        self.screen.watch(until=lambda r: r == DARK, timeout=10)
        oscsend("/quorvane/stop")
        oscsend("/quorvane/unsubscribe", "i", dump_port)
        time.sleep(0.5)
        dump.terminate()
        lines = dump.communicate(timeout=5)[0].splitlines()
        times = [line.split()[-1].strip('"') for line in lines if "/quorvane/time" in line]
        states = [line.split()[-1].strip('"') for line in lines if "/quorvane/state" in line]
        remaining = [int(line.split()[-1]) for line in lines if "/quorvane/remaining" in line]
        folded = [t for i, t in enumerate(times) if i == 0 or times[i - 1] != t]
        self.assertEqual(folded[:3], ["00:00:00", "00:00:04", "00:00:03"], lines)
        self.assertIn("00:00:01", folded)
        self.assertEqual(folded[-1], "00:00:00")
        self.assertIn("running", states)
        self.assertIn("ringing", states)
        self.assertEqual(states[-1], "idle")
        self.assertIn(1, remaining)

    def test_bad_osc_packets_change_nothing(self):
        links = self.open()
        remote.curl(links.api("set", time="0:30"))
        before = remote.state(links)
        set_300 = remote.osc_message("/quorvane/set", 300)
        # answered: with an error (one a second per host, so each row sends from its own), or
        # nothing at all.
        rows = [
            ("unknown", remote.osc_message("/quorvane/explode"), True),
            ("other program", remote.osc_message("/other/start"), False),
            ("pattern matching nothing", remote.osc_message("/quorvane/x*"), False),
            ("NaN", remote.osc_message("/quorvane/set", float("nan")), True),
            ("negative", remote.osc_message("/quorvane/set", -5), True),
            ("huge", remote.osc_message("/quorvane/set", 2 ** 31 - 1), True),
            ("over the limit", remote.osc_message("/quorvane/add", 86399), True),
            ("word", remote.osc_message("/quorvane/set", "soon"), True),
            ("level", remote.osc_message("/quorvane/brightness", 3), True),
            ("no type tags: no time", b"/quorvane/set\0\0\0", True),
            ("truncated", set_300[:-2], False),
            ("bad alignment", b"/quorvane/set\0,i\0\0\0\0\x01", False),
            ("string without end", b"/quorvane/set\0\0\0,s\0\0abcd", False),
            ("garbage", os.urandom(64), False),
            ("bundle of nonsense", b"#bundle\0" + b"\xff" * 16, False),
            ("control bytes", remote.osc_message("/\x1b[31mred\n"), False),
        ]
        for i, (name, packet, answered) in enumerate(rows):
            with self.subTest(name):
                client = remote.OscClient(links.osc, host=f"127.0.0.{20 + i}")
                self.addCleanup(client.close)
                client.send_raw(packet)
                reply = client.receive(timeout=1.5 if answered else 0.3)
                if answered:
                    self.assertIsNotNone(reply)
                    self.assertEqual(reply[0], "/quorvane/error")
                    self.assertLessEqual(len(remote.osc_message(*reply[:1], *reply[1])), 8 * len(packet))
                else:
                    self.assertIsNone(reply)
        self.assert_intact(before)
        # A second error within the second is not sent; the state still is.
        client = remote.OscClient(links.osc, host="127.0.0.19")
        self.addCleanup(client.close)
        client.send("/quorvane/explode")
        self.assertEqual(client.receive(), ("/quorvane/error", ["unknown command"]))
        client.send("/quorvane/explode")
        self.assertIsNone(client.receive(timeout=0.3))
        client.send("/quorvane/state")
        self.assertEqual(client.receive(), ("/quorvane/time", ["00:00:30"]))
        self.assertNotIn("\x1b", self.app.stderr())

    def test_osc_floods_write_a_few_log_lines(self):
        self.open()
        before = self.app.stderr().count("OSC")
        client = remote.OscClient(self.links.osc)
        self.addCleanup(client.close)
        for _ in range(2000):
            client.send_raw(os.urandom(32))

        def answered():  # past what the flood left in the socket's buffer
            client.send("/quorvane/state")
            return client.receive(timeout=0.2) is not None
        try:
            harness.wait_until(answered, 10, 0, "no answer after the flood")
        except TimeoutError:
            print(self.app.running(), self.app.stderr()[-3000:])
            raise
        self.assertLessEqual(self.app.stderr().count("OSC") - before, 10)

    def test_osc_js_argument_types_and_commands(self):
        """Each command with each argument type, sent by npm's osc.js: the state it leads to,
        or the error it gets."""
        links = self.open()
        osc = remote.OscJs(links.osc, env=self.session.env)
        self.addCleanup(osc.close)
        E = "error"
        rows = [
            ("set", [("s", "00:01:00")], {"time": "00:01:00"}),
            ("set", [("s", "90")], {"time": "00:01:30"}),
            ("set", [("i", 90)], {"time": "00:01:30"}),
            ("set", [("h", {"high": 0, "low": 75})], {"time": "00:01:15"}),
            ("set", [("f", 45.4)], {"time": "00:00:45"}),
            ("set", [("d", 120.0)], {"time": "00:02:00"}),
            ("set", [("T",)], {"time": "00:00:01"}),
            ("set", [("i", 61), ("i", 0)], {"time": "00:01:01"}),
            ("set", [], (E, "time: missing")),
            ("set", [("N",)], (E, "time: missing")),
            ("set", [("b", [1, 2, 3])], (E, "time: missing")),
            ("set", [("s", "soon")], (E, "time: not a time (hh:mm:ss, mm:ss or seconds)")),
            ("set", [("i", -5)], (E, "time: negative")),
            ("set", [("s", "24:00:00")], (E, "time: this timer shows at most 23:59:59")),
            ("add", [("i", -10)], {"time": "00:00:20"}),
            ("add", [("f", 10.0)], {"time": "00:00:40"}),
            ("add", [("s", "0:10")], {"time": "00:00:40"}),
            ("add", [("i", -31)], (E, "seconds: the count would leave 00:00:00 to 23:59:59")),
            ("add", [("F",)], {"time": "00:00:30"}),
            ("brightness", [("s", "dim")], {"brightness": "dim"}),
            ("brightness", [("s", "BRIGHT")], {"brightness": "bright"}),
            ("brightness", [("i", 1)], (E, "level: bright, medium or dim")),
            ("start", [], {"status": "running"}),
            ("start", [("i", 1)], {"status": "running"}),
            ("start", [("f", 1.0)], {"status": "running"}),
            ("start", [("T",)], {"status": "running"}),
            ("start", [("s", "go")], {"status": "running"}),
            ("pause", [("i", 0)], (E, "pause: not counting")),
            ("stop", [("i", 1)], {"status": "paused"}),
            ("start", [("i", 1)], (E, "start: stopped; reset first"), "start", "stop"),
            ("explode", [("i", 1)], (E, "unknown command")),
        ]
        for i, (command, args, expected, *before) in enumerate(rows):
            with self.subTest(command=command, args=args, before=before):
                # A fresh paused 00:00:30 on a fresh panel; each row from its own host, so that
                # the limit of one error a second per host does not hide an answer.
                remote.curl(links.api("reset"))
                remote.curl(links.api("set", time="0:30"))
                remote.curl(links.api("brightness", level="medium"))
                for c in before:
                    remote.curl(links.api(c))
                host = f"127.0.0.{40 + i}"
                osc.send(host, "/quorvane/" + command, *args)
                if isinstance(expected, tuple):
                    heard = osc.heard(host, timeout=2, until=lambda a, v: a == "/quorvane/error")
                    self.assertEqual([(a, v) for a, v, _ in heard], [("/quorvane/error", [expected[1]])])
                    after = remote.state(links)
                    self.assertEqual((after["time"], after["status"]), ("00:00:30", "paused"))
                else:
                    heard = osc.heard(host, timeout=0.3)
                    self.assertEqual(heard, [])  # no subscriber: commands are not answered
                    harness.wait_until(lambda: all(remote.state(links)[k] == v for k, v in expected.items()),
                                       3, 0.05, f"{command} {args}: {remote.state(links)}")
                if command == "start":
                    remote.curl(links.api("pause"))

    def test_osc_patterns(self):
        links = self.open()
        osc = remote.OscJs(links.osc, env=self.session.env)
        self.addCleanup(osc.close)
        rows = [
            ("/quorvane/[r-s]e[s-t]", [("s", "0:12")], {"time": "00:00:12"}),  # set, not reset
            ("/quorvane/st?rt", [], {"status": "running"}),
            ("/*/pause", [], {"status": "paused"}),
            ("/quorvane/*/set", [("i", 9)], {"time": "00:00:09"}),  # every open timer by name
            ("/quorvane/Timer*1024/{start,state}", [], {"status": "running"}),
            ("/quorvane/{pause,brightness}", [("s", "dim")], {"status": "paused", "brightness": "dim"}),
            ("/quorvane/[!a-z]*", [], None),
            ("/*", [], None),
        ]
        for pattern, args, expected in rows:
            with self.subTest(pattern):
                before = remote.state(links)
                osc.send("127.0.0.3", pattern, *args)
                if expected is None:
                    time.sleep(0.3)
                    self.assert_intact(before)
                else:
                    harness.wait_until(lambda: all(remote.state(links)[k] == v for k, v in expected.items()),
                                       3, 0.05, f"{pattern}: {remote.state(links)}")
        heard = osc.heard("127.0.0.3", timeout=0.3)
        # {start,state} answered the state; the patterns of nothing answered nothing.
        self.assertEqual([a for a, _, _ in heard], ["/quorvane/time", "/quorvane/remaining", "/quorvane/overtime",
                                                    "/quorvane/message", "/quorvane/state"])

    def test_osc_future_bundles(self):
        links = self.open()
        remote.curl(links.api("set", time="0:30"))
        osc = remote.OscJs(links.osc, env=self.session.env)
        self.addCleanup(osc.close)
        lates = []
        for i in range(5):
            due = time.time() * 1000 + 700
            osc.bundle("127.0.0.3", due, [("/quorvane/set", ("i", 10 + i)), ("/quorvane/state",)])
            # A packet after it must not make it run early.
            osc.send("127.0.0.3", "/quorvane/state")
            heard = osc.heard("127.0.0.3", timeout=3, until=lambda a, v, i=i: v == [f"00:00:{10 + i}"])
            early = [(a, v) for a, v, _ in heard if a == "/quorvane/time" and v == ["00:00:30" if i == 0 else
                                                                                f"00:00:{9 + i}"]]
            self.assertEqual(len(early), 1, heard)
            at = [t for a, v, t in heard if v == [f"00:00:{10 + i}"]]
            self.assertTrue(at, heard)
            lates.append(at[0] - due)
        print(f"future bundles: ran {', '.join(f'{d:+.1f}' for d in lates)} ms from their time")
        # Never early; on time as a rule (the median: one late turn of a loaded machine's event
        # loop is no fault of the queue).
        self.assertGreaterEqual(min(lates), -1)
        self.assertLess(sorted(lates)[len(lates) // 2], 20)
        # A minute ahead at most, and a bounded queue.
        osc.bundle("127.0.0.4", time.time() * 1000 + 61_000, [("/quorvane/start",)])
        self.assertEqual([v for a, v, _ in osc.heard("127.0.0.4", timeout=2, until=lambda a, v: True)],
                         [["bundle: dated more than a minute ahead"]])
        due = time.time() * 1000 + 2500
        for i in range(33):
            osc.bundle("127.0.0.5", due, [("/quorvane/set", ("i", 20 + i))])
        self.assertEqual([v for a, v, _ in osc.heard("127.0.0.5", timeout=2, until=lambda a, v: True)],
                         [["bundle: 32 waiting already"]])
        # The 32 run at their time, in order; the refused one never.
        harness.wait_until(lambda: remote.state(links)["time"] == "00:00:51", 5, 0.05, "the queue did not run")
        time.sleep(0.3)
        self.assertEqual(remote.state(links)["time"], "00:00:51")

    def test_osc_subscription_lifecycle(self):
        lease = 1.5
        links = self.open(env={"QUORVANE_OSC_LEASE_MS": str(int(lease * 1000))})
        remote.curl(links.api("set", time="0:30"))
        osc = remote.OscJs(links.osc, env=self.session.env)
        self.addCleanup(osc.close)
        surface, other = "127.0.0.3", "127.0.0.4"
        names = ["/quorvane/time", "/quorvane/remaining", "/quorvane/overtime", "/quorvane/message",
                 "/quorvane/state"]

        def hears(host, time_text, timeout=2):
            heard = osc.heard(host, timeout=timeout, until=lambda a, v: v == [time_text])
            return [time_text] in [v for _, v, _ in heard]

        # A button's value (1, 1.0, T) is no port: the sender's own.
        for args in ([("i", 1)], [("f", 1.0)], [("T",)], []):
            with self.subTest(subscribe=args):
                osc.send(surface, "/quorvane/subscribe", *args)
                heard = osc.heard(surface, timeout=2, until=lambda a, v: a == "/quorvane/state")
                self.assertEqual([a for a, _, _ in heard], names)
        # state answers subscribers and others alike.
        for host in (surface, other):
            osc.send(host, "/quorvane/state")
            self.assertEqual([a for a, _, _ in osc.heard(host, 2, until=lambda a, v: a == "/quorvane/state")], names)
        remote.curl(links.api("set", time="0:31"))
        self.assertTrue(hears(surface, "00:00:31"))
        self.assertFalse(hears(other, "00:00:31", timeout=0.3))
        # Renewed, it outlives its lease; left alone, it ends after it.
        end = time.monotonic() + 2 * lease
        while time.monotonic() < end:
            osc.send(surface, "/quorvane/subscribe")
            time.sleep(lease / 4)
        osc.heard(surface, 0.2)
        remote.curl(links.api("set", time="0:32"))
        self.assertTrue(hears(surface, "00:00:32"))
        time.sleep(lease + 0.3)
        remote.curl(links.api("set", time="0:33"))
        self.assertFalse(hears(surface, "00:00:33", timeout=0.5))
        # unsubscribe ends it at once.
        osc.send(surface, "/quorvane/subscribe")
        osc.heard(surface, 1, until=lambda a, v: a == "/quorvane/state")
        osc.send(surface, "/quorvane/unsubscribe")
        time.sleep(0.2)
        remote.curl(links.api("set", time="0:34"))
        self.assertFalse(hears(surface, "00:00:34", timeout=0.5))
        # 32 dead ports fill the list; the next surface is refused until their lease runs out.
        for port in range(41000, 41032):
            osc.send("127.0.0.2", "/quorvane/subscribe", ("i", port))
        time.sleep(0.3)
        osc.send(surface, "/quorvane/subscribe")
        self.assertEqual([v for _, v, _ in osc.heard(surface, 2, until=lambda a, v: True)],
                         [["too many subscribers"]])
        time.sleep(lease + 0.2)
        osc.send(surface, "/quorvane/subscribe")
        heard = osc.heard(surface, timeout=2, until=lambda a, v: a == "/quorvane/state")
        self.assertEqual([a for a, _, _ in heard], names)

    def test_state_readable_by_other_sites_commands_not(self):
        links = self.open()

        def head(method, url, *extra):
            out = subprocess.run(["curl", "-s", "-g", "-o", "/dev/null", "-D", "-", "-X", method, *extra, url],
                                 capture_output=True, text=True, timeout=10).stdout.lower()
            return out.split()[1], "access-control-allow-origin: *" in out
        origin = ("-H", "Origin: http://dashboard.example")
        # (method, url, status, readable by any site)
        rows = [
            ("OPTIONS", links.url("/api/v1/state"), "204", True),
            ("GET", links.api("state"), "200", True),
            ("GET", links.api("state", timer="all"), "200", True),
            ("GET", links.api("state", key=""), "401", True),
            ("GET", links.api("set", time="0:30"), "200", False),
            ("OPTIONS", links.url("/api/v1/start"), "405", False),
        ]
        for method, url, status, anyone in rows:
            with self.subTest(method=method, url=url):
                self.assertEqual(head(method, url, *origin), (status, anyone))
        remote.curl(links.api("stop"))

    def test_osc_crew_addresses_with_each_type(self):
        links = self.open()
        client = remote.OscClient(links.osc)
        self.addCleanup(client.close)
        now = datetime.datetime.now() + datetime.timedelta(minutes=10)
        until = now.strftime("%H:%M")
        # (address, arguments, the state's fields after it, or None where /quorvane/error answers)
        rows = [
            ("/quorvane/message", ("<b>Wrap up</b>",), {"message": "<b>Wrap up</b>", "messageFlash": 0}),
            ("/quorvane/message", ("Now", 1), {"message": "Now", "messageFlash": 1}),
            ("/quorvane/message", (5,), None),
            ("/quorvane/message", (5.0,), None),
            ("/quorvane/message", (), {"message": ""}),
            ("/quorvane/blackout", (1,), {"blackout": True}),
            ("/quorvane/blackout", (0.0,), {"blackout": False}),
            ("/quorvane/blackout", ("on",), {"blackout": True}),
            ("/quorvane/blackout", ("off",), {"blackout": False}),
            ("/quorvane/until", (1430,), None),
            ("/quorvane/until", (14.5,), None),
            ("/quorvane/until", (until,), {"running": False}),
            ("/quorvane/go", (1,), {"running": True}),
            ("/quorvane/toggle", (1.0,), {"running": False}),
            ("/quorvane/toggle", ("x",), {"running": True}),
            ("/quorvane/set", (30, 1), {"running": True, "time": "00:00:30"}),
            ("/quorvane/set", (30.0, "maybe"), None),
        ]
        for address, args, fields in rows:
            with self.subTest(address=address, args=args):
                time.sleep(1.1)  # past the error answers' once a second
                client.send(address, *args)
                if fields is None:
                    reply = client.receive(timeout=2)
                    self.assertIsNotNone(reply)
                    self.assertEqual(reply[0], "/quorvane/error")
                    continue
                harness.wait_until(lambda: all(remote.state(links)[k] == v for k, v in fields.items()), 3, 0.05,
                                   f"{address} {args}: {remote.state(links)}")
        # until sets the minutes to that time of day, within a second of the clock.
        remote.curl(links.api("stop"))
        remote.curl(links.api("reset"))
        client.send("/quorvane/until", until)
        harness.wait_until(lambda: remote.state(links)["value"] > 0, 3, 0.05, "until set nothing")
        left = (now.replace(second=0, microsecond=0) - datetime.datetime.now()).total_seconds()
        self.assertLessEqual(abs(remote.state(links)["value"] - left), 1.5)

        # The feedback carries the overtime and the message.
        remote.curl(links.api("message", text="Hello"))
        client.send("/quorvane/subscribe")
        remote.curl(links.api("set", time="00:00:01", start="1"))
        heard = {}
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline and heard.get("/quorvane/overtime", [0])[0] < 1:
            reply = client.receive(timeout=1)
            if reply:
                heard[reply[0]] = reply[1]
        self.assertEqual(heard.get("/quorvane/message"), ["Hello"])
        self.assertGreaterEqual(heard.get("/quorvane/overtime", [0])[0], 1, heard)
        client.send("/quorvane/unsubscribe")
        remote.curl(links.api("stop"))


if __name__ == "__main__":
    road._layout = digits.layout_option()
    harness.main()
