# SPDX-License-Identifier: GPL-3.0-or-later
"""A room of a venue against a real MQTT broker (Debian's mosquitto, started here on loopback on a
free port, with a password file and an ACL written here): its state retained on the broker,
commands from its cmd topic acked and done once, startAt, wrong credentials told in the log while
the count goes on, the state published again once the broker comes back, TLS with a trusted and
an unknown CA, and the room that hosts /venue with a simulated room (its rooms, clock offsets,
will and the page's commands over /ws).

    python3 test_venue_link.py --binary build/src/quorvane
"""

import asyncio
import getpass
import json
import os
import queue
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time

import harness
import test_road as road
from harness import remote

import paho.mqtt.client as mqtt

VENUE = "Spring Fest"
ROOM = "Hall A"
PREFIX = f"quorvane/v1/{VENUE}"
ROOM_PASSWORD = "hall-a-secret"
CONTROL_PASSWORD = "control-secret"
OTHER = "Hall B"
OTHER_PASSWORD = "hall-b-secret"
MANY = 150

# Rooms write only their own topics (their user is the room's name) and read their commands;
# the control user alone sends commands.
ACL = """\
pattern write quorvane/v1/+/rooms/%u/state
pattern write quorvane/v1/+/rooms/%u/online
pattern write quorvane/v1/+/rooms/%u/ack
pattern write quorvane/v1/+/rooms/%u/pong
pattern read quorvane/v1/+/rooms/%u/cmd
pattern read quorvane/v1/+/rooms/%u/ping
pattern read quorvane/v1/+/all/cmd

# The room that hosts the /venue page follows the others, pings them and sends the page's commands.
user Hall A
topic read quorvane/v1/+/rooms/+/#
topic write quorvane/v1/+/rooms/+/ping
topic write quorvane/v1/+/rooms/+/cmd
topic write quorvane/v1/+/all/cmd

# Stands in for many rooms at once.
user simulator
topic write quorvane/v1/+/rooms/+/state
topic write quorvane/v1/+/rooms/+/online

user control
topic write quorvane/v1/+/rooms/+/cmd
topic write quorvane/v1/+/all/cmd
topic read quorvane/v1/#
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Broker:
    """mosquitto on 127.0.0.1:port, no persistence: what is retained after a restart was sent again.
    With tls, its certificate for 127.0.0.1 is signed by a CA of the test's own (ca.pem)."""

    def __init__(self, folder, tls=False):
        self.folder = folder
        self.port = free_port()
        self.ca = os.path.join(folder, "ca.pem")
        passwords = os.path.join(folder, "passwords")
        for user, password in ((ROOM, ROOM_PASSWORD), ("control", CONTROL_PASSWORD), (OTHER, OTHER_PASSWORD),
                               ("simulator", "simulator-secret")):
            subprocess.run(["mosquitto_passwd", "-b"] + (["-c"] if user == ROOM else []) + [passwords, user, password],
                           check=True, capture_output=True)
        with open(os.path.join(folder, "acl"), "w") as f:
            f.write(ACL)
        self.conf = os.path.join(folder, "mosquitto.conf")
        with open(self.conf, "w") as f:
            # As root, mosquitto would drop to its own user, who cannot read this folder.
            f.write(f"user {getpass.getuser()}\n"
                    f"listener {self.port} 127.0.0.1\nallow_anonymous false\nset_tcp_nodelay true\npassword_file {passwords}\n"
                    f"acl_file {folder}/acl\npersistence false\nlog_dest stderr\n")
        if tls:
            self.make_certificates()
            with open(self.conf, "a") as f:
                f.write(f"certfile {folder}/server.pem\nkeyfile {folder}/server.key\n")
        self.proc = None

    def make_certificates(self):
        def openssl(*args):
            subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=self.folder)
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                "-subj", "/CN=Quorvane test CA")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                "-subj", "/CN=127.0.0.1")
        with open(os.path.join(self.folder, "san"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", "server.pem", "-days", "2", "-extfile", "san")

    def start(self):
        self.log = open(os.path.join(self.folder, "broker.log"), "ab")
        self.proc = subprocess.Popen(["mosquitto", "-c", self.conf], stdout=self.log, stderr=self.log)
        harness.wait_until(self.answers, 10, 0.05, "the broker does not listen")

    def answers(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=0.5).close()
            return True
        except OSError:
            return False

    def stop(self):
        if self.proc:
            self.proc.kill()
            self.proc.wait()
            self.proc = None
            self.log.close()


class Watcher:
    """The control user on the broker: every message of the venue, and commands sent."""

    def __init__(self, port, ca=None):
        self.messages = queue.Queue()
        self.latest = {}
        self.client = mqtt.Client(client_id="", clean_session=True)
        self.client.username_pw_set("control", CONTROL_PASSWORD)
        if ca:
            self.client.tls_set(ca_certs=ca, tls_version=ssl.PROTOCOL_TLS_CLIENT)
        self.client.on_message = self.on_message
        self.client.on_connect = lambda c, u, f, rc: c.subscribe(f"{PREFIX}/#", qos=1)
        self.client.connect("127.0.0.1", port, keepalive=5)
        self.client.loop_start()

    def on_message(self, client, userdata, m):
        leaf = m.topic.rsplit("/", 1)[-1]
        payload = m.payload.decode()
        self.latest[leaf] = payload
        self.messages.put((leaf, payload))

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()

    def state(self):
        return json.loads(self.latest.get("state", "null") or "null")

    def wait_state(self, predicate, timeout=10, message="the room's state"):
        harness.wait_until(lambda: self.state() and predicate(self.state()), timeout, 0.05, message)
        return self.state()

    def send(self, tag, payload=None, id=None, sent_at=None, topic=None):
        id = id or f"t-{time.monotonic_ns()}"
        body = {"tag": tag, "id": id, "sentAt": time.time() * 1000 if sent_at is None else sent_at,
                "payload": payload or {}}
        self.client.publish(topic or f"{PREFIX}/rooms/{ROOM}/cmd", json.dumps(body), qos=1).wait_for_publish()
        return id

    def acks(self, id, timeout=10):
        """The acks of that id seen within timeout (at least one, or the test fails)."""
        found = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                leaf, payload = self.messages.get(timeout=0.1)
            except queue.Empty:
                if found:
                    break
                continue
            if leaf == "ack" and json.loads(payload).get("id") == id:
                found.append(json.loads(payload))
                end = min(end, time.monotonic() + 1.0)  # and whatever else comes soon after
        if not found:
            raise AssertionError(f"no ack of {id}")
        return found


class VenueLink(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="quorvane-venue-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.broker = Broker(self.folder)
        self.broker.start()
        self.addCleanup(self.broker.stop)

    def room(self, password, *extra):
        """The program in the venue with its six-digit timer open."""
        path = os.path.join(self.folder, "password")
        with open(path, "w") as f:
            f.write(password + "\n")
        s = self.session
        app = self.start("--venue", f"mqtt://127.0.0.1:{self.broker.port}/{VENUE}", "--room", ROOM,
                         "--venue-user", ROOM, "--venue-password-file", path, *extra,
                         env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"})
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *road.COMMAND1)
        s.find_window("TimerSixDigit1024")
        return app

    def watcher(self):
        w = Watcher(self.broker.port)
        self.addCleanup(w.close)
        return w

    def test_state_commands_once_and_the_broker_back(self):
        app = self.room(ROOM_PASSWORD)
        w = self.watcher()
        state = w.wait_state(lambda s: s.get("timer") == "TimerSixDigit1024")
        self.assertEqual((state["room"], w.latest.get("online")), (ROOM, "true"))
        self.assertIn("version", state)
        self.assertLess(abs(state["serverTime"] - time.time() * 1000), 60_000)

        self.assertEqual(w.acks(w.send("set", {"time": "0:10"}))[0]["ok"], True)
        w.wait_state(lambda s: s["time"] == "00:00:10")
        # The same id twice: done once, acked once.
        twice = w.send("add", {"seconds": 60})
        w.send("add", {"seconds": 60}, id=twice)
        self.assertEqual(len(w.acks(twice)), 1)
        time.sleep(0.5)
        self.assertEqual(w.state()["time"], "00:01:10")
        # Refused, with the reason: too old, a command the panel cannot do.
        old = w.acks(w.send("start", sent_at=time.time() * 1000 - 30_000))[0]
        self.assertEqual((old["ok"], old["reason"].startswith("too old")), (False, True))
        self.assertEqual(w.acks(w.send("bogus"))[0]["reason"], "unknown command")
        self.assertEqual(w.state()["status"], "paused")
        # Another room's user has no right to send commands: the broker drops it, nothing moves.
        intruder = mqtt.Client(client_id="", clean_session=True)
        intruder.username_pw_set(OTHER, OTHER_PASSWORD)
        intruder.connect("127.0.0.1", self.broker.port, keepalive=5)
        intruder.loop_start()
        self.addCleanup(intruder.loop_stop)
        body = {"tag": "start", "id": "intruder-1", "sentAt": time.time() * 1000, "payload": {}}
        intruder.publish(f"{PREFIX}/rooms/{ROOM}/cmd", json.dumps(body), qos=1).wait_for_publish()
        with self.assertRaises(AssertionError):
            w.acks("intruder-1", timeout=2)
        self.assertEqual(w.state()["status"], "paused")

        # startAt: not before its instant, on the room's own clock.
        at = time.time() * 1000 + 1500
        self.assertEqual(w.acks(w.send("startAt", {"at": at}, topic=f"{PREFIX}/all/cmd"))[0]["ok"], True)
        started = w.wait_state(lambda s: s["running"], timeout=10, message="startAt did not start the count")
        self.assertGreaterEqual(started["serverTime"], at - 50)

        # The broker goes away and comes back empty: the room sends its state and online again.
        self.broker.stop()
        w.latest.clear()
        harness.wait_until(lambda: "cannot be reached" in app.stderr(), 15, 0.1, "the outage is not told")
        self.broker.start()
        w.wait_state(lambda s: s["room"] == ROOM, timeout=45, message="the state was not published again")
        harness.wait_until(lambda: w.latest.get("online") == "true", 10, 0.05, "not online again")
        self.assertTrue(app.running())
        self.assertEqual(app.stderr().count("connected as room"), 2, app.stderr())

        # Killed outright, the room is marked offline by its will: at once, as its socket closes (a
        # machine that vanishes is found by the broker within one and a half keep-alives, 7.5 s).
        os.kill(app.pid, signal.SIGKILL)
        killed = time.monotonic()
        harness.wait_until(lambda: w.latest.get("online") == "false", 7.5, 0.05, "no will")
        print(f"offline {time.monotonic() - killed:.1f} s after SIGKILL", file=sys.stderr)

    def test_wrong_password_is_told_once_and_the_count_goes_on(self):
        app = self.room("not the password", "--remote=0")
        links = remote.Links.wait(app)
        harness.wait_until(lambda: "refused the user name or password" in app.stderr(), 15, 0.1,
                           "the reason is not in the log")
        self.assertEqual(remote.curl(links.api("set", time="0:05"))[0], 200)
        self.assertEqual(remote.curl(links.api("start"))[0], 200)
        harness.wait_until(lambda: remote.state(links)["time"] == "00:00:03", 10, 0.05, "the count stopped")
        # Retried meanwhile with backoff, but told once for the outage.
        self.assertEqual(app.stderr().count("refused the user name or password"), 1, app.stderr())
        with open(os.path.join(self.folder, "broker.log"), errors="replace") as f:
            self.assertGreaterEqual(f.read().count("not authorised"), 2)
        self.assertTrue(app.running())


class VenueTls(harness.SessionTestCase):
    """mqtts://: the broker's certificate checked against the system's CA store (here the test's
    CA, through OpenSSL's SSL_CERT_FILE); one from an unknown CA is refused, and told."""

    session_options = {"width": 1024, "height": 768}

    def test_only_a_trusted_broker(self):
        folder = tempfile.mkdtemp(prefix="quorvane-venue-")
        self.addCleanup(shutil.rmtree, folder, True)
        broker = Broker(folder, tls=True)
        broker.start()
        self.addCleanup(broker.stop)
        password = os.path.join(folder, "password")
        with open(password, "w") as f:
            f.write(ROOM_PASSWORD + "\n")
        args = ("--venue", f"mqtts://127.0.0.1:{broker.port}/{VENUE}", "--room", ROOM, "--venue-user", ROOM,
                "--venue-password-file", password)
        env = {"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"}
        with self.running(*args, env=env) as app:
            harness.wait_until(lambda: "TLS with the broker failed" in app.stderr(), 15, 0.1,
                               "an unknown CA was not refused")
        w = Watcher(broker.port, ca=broker.ca)
        self.addCleanup(w.close)
        self.assertIsNone(w.state())
        with self.running(*args, env={**env, "SSL_CERT_FILE": broker.ca}) as app:
            self.assertEqual(w.wait_state(lambda s: True, timeout=15)["room"], ROOM)
            self.assertNotIn("TLS", app.stderr())


class SimulatedRoom:
    """Hall B as a room publishes: online with its will, a state, pongs with its clock 2 s ahead,
    and the commands it gets."""

    AHEAD_MS = 2000

    def __init__(self, port):
        self.commands = queue.Queue()
        self.client = mqtt.Client(client_id="", clean_session=True)
        self.client.username_pw_set(OTHER, OTHER_PASSWORD)
        self.client.will_set(self.topic("online"), "false", qos=1, retain=True)
        self.client.on_connect = self.on_connect
        self.client.on_message = self.on_message
        self.client.connect("127.0.0.1", port, keepalive=5)
        self.client.loop_start()

    def topic(self, leaf):
        return f"{PREFIX}/rooms/{OTHER}/{leaf}"

    def now(self):
        return time.time() * 1000 + self.AHEAD_MS

    def on_connect(self, client, userdata, flags, rc):
        client.subscribe([(self.topic("cmd"), 1), (self.topic("ping"), 1), (f"{PREFIX}/all/cmd", 1)])
        client.publish(self.topic("online"), "true", qos=1, retain=True)
        self.publish_state("paused")

    def publish_state(self, status):
        state = {"timer": "TimerSixDigit1024", "time": "00:05:00", "status": status, "room": OTHER,
                 "version": "sim", "serverTime": self.now()}
        self.client.publish(self.topic("state"), json.dumps(state), qos=1, retain=True)

    def on_message(self, client, userdata, m):
        body = json.loads(m.payload)
        if m.topic.endswith("/ping"):
            t1 = self.now()
            client.publish(self.topic("pong"), json.dumps({"to": body["from"], "t0": body["t0"], "t1": t1,
                                                           "t2": self.now()}), qos=1)
        else:
            self.commands.put((m.topic, body))

    def close(self):
        self.client.loop_stop()
        try:
            self.client.disconnect()
        except OSError:
            pass  # gone already, as a vanished room goes


class VenueHost(harness.SessionTestCase):
    """The room that serves /venue: the rooms on its WebSocket, and the page's commands sent."""

    session_options = {"width": 1024, "height": 768}

    def test_rooms_offsets_and_commands_over_the_websocket(self):
        folder = tempfile.mkdtemp(prefix="quorvane-venue-")
        self.addCleanup(shutil.rmtree, folder, True)
        broker = Broker(folder)
        broker.start()
        self.addCleanup(broker.stop)
        password = os.path.join(folder, "password")
        with open(password, "w") as f:
            f.write(ROOM_PASSWORD + "\n")
        # 150 rooms' retained states wait on the broker: they reach the host in one burst.
        many = mqtt.Client(client_id="", clean_session=True)
        many.username_pw_set("simulator", "simulator-secret")
        many.connect("127.0.0.1", broker.port, keepalive=5)
        many.loop_start()
        for i in range(MANY):
            room = f"Sim {i:03}"
            many.publish(f"{PREFIX}/rooms/{room}/online", "true", qos=1, retain=True)
            last = many.publish(f"{PREFIX}/rooms/{room}/state", json.dumps({"timer": None, "room": room}), qos=1,
                                retain=True)
        last.wait_for_publish()
        many.loop_stop()
        many.disconnect()
        app = self.start("--remote=0", "--venue", f"mqtt://127.0.0.1:{broker.port}/{VENUE}", "--room", ROOM,
                         "--venue-user", ROOM, "--venue-password-file", password,
                         env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"})
        links = remote.Links.wait(app)
        harness.wait_until(lambda: "connected as room" in app.stderr(), 15, 0.1, "the room did not connect")
        self.assertEqual(remote.curl(links.url("/venue"))[0], 200)
        other = SimulatedRoom(broker.port)
        self.addCleanup(other.close)

        async def run():
            ws, welcome = await remote.ws_connect(links, name="venue page")
            self.assertEqual(welcome["payload"].get("venue"), None)  # not asked for: not given
            await ws.close()
            import websockets
            ws = await websockets.connect(links.ws_url(), origin=f"http://{links.host}:{links.port}")
            await ws.send(json.dumps({"tag": "hello", "payload": {"protocol": 1, "key": links.control,
                                                                   "name": "venue page", "venue": True}}))
            welcome = json.loads(await asyncio.wait_for(ws.recv(), 10))["payload"]
            self.assertEqual((welcome["venue"]["name"], welcome["venue"]["host"]), (VENUE, ROOM))
            rooms = {r["room"]: r for r in welcome["venue"]["rooms"]}
            # Hall B's offset comes with its pongs (pinged every few seconds).
            deadline = time.monotonic() + 20
            while OTHER not in rooms or rooms[OTHER]["offsetMs"] is None:
                self.assertLess(time.monotonic(), deadline, f"no offset of {OTHER}: {rooms}")
                message = await remote.ws_next(ws, "rooms", timeout=10)
                rooms.update({r["room"]: r for r in message["payload"]["rooms"]})
            self.assertTrue(rooms[OTHER]["online"])
            self.assertFalse(rooms[OTHER]["stale"])
            self.assertEqual(rooms[OTHER]["state"]["status"], "paused")
            self.assertLess(abs(rooms[OTHER]["offsetMs"] - SimulatedRoom.AHEAD_MS), 250, rooms[OTHER])
            self.assertIn(ROOM, rooms)
            while sum(name.startswith("Sim ") for name in rooms) < MANY:
                message = await remote.ws_next(ws, "rooms", timeout=10)
                rooms.update({r["room"]: r for r in message["payload"]["rooms"]})

            # A command of the page goes out on Hall B's cmd topic, acked once the broker took it.
            await ws.send(json.dumps({"tag": "venue", "id": 7, "payload": {
                "room": OTHER, "command": "startAt", "args": {"at": time.time() * 1000 + 5000}}}))
            self.assertEqual(await remote.ws_next(ws, "ack"), {"tag": "ack", "id": 7, "payload": {}})
            topic, body = other.commands.get(timeout=5)
            self.assertEqual((topic, body["tag"]), (other.topic("cmd"), "startAt"))
            self.assertLess(abs(body["sentAt"] - time.time() * 1000), 5000)
            # Refused before it leaves: a command no room takes.
            await ws.send(json.dumps({"tag": "venue", "id": 8, "payload": {"room": "*", "command": "format"}}))
            self.assertEqual((await remote.ws_next(ws, "error"))["payload"]["reason"], "unknown command")
            # Hall B leaves: its will marks it offline on the page.
            other.client.loop_stop()
            other.client.socket().close()
            while True:
                message = await remote.ws_next(ws, "rooms", timeout=20)
                changed = {r["room"]: r for r in message["payload"]["rooms"]}
                if OTHER in changed and not changed[OTHER]["online"]:
                    break
            await ws.close()

        asyncio.run(run())
        # The view key sees the rooms but sends nothing.
        async def view():
            import websockets
            ws = await websockets.connect(links.ws_url(), origin=f"http://{links.host}:{links.port}")
            await ws.send(json.dumps({"tag": "hello", "payload": {"protocol": 1, "key": links.view, "venue": True}}))
            welcome = json.loads(await asyncio.wait_for(ws.recv(), 10))["payload"]
            self.assertIn("rooms", welcome["venue"])
            await ws.send(json.dumps({"tag": "venue", "id": 1, "payload": {"room": OTHER, "command": "start"}}))
            self.assertEqual((await remote.ws_next(ws, "error"))["payload"]["reason"],
                             "the view key allows only the state")
            await ws.close()
        asyncio.run(view())


if __name__ == "__main__":
    harness.main()
