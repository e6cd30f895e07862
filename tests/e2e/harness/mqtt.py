# SPDX-License-Identifier: GPL-3.0-or-later
"""A venue's MQTT side for e2e tests and benchmarks: Debian's mosquitto on loopback with a
password file and topic ACLs the test writes, and simulated rooms (Debian's python3-paho-mqtt)
that publish exactly as a room of the program does.

    broker = mqtt.Broker(tmp, "Expo", ["Hall A", "Hall B"] + sims, control=["Hall A"])
    broker.start()
    pool = mqtt.RoomPool(broker, sims)   # one thread for all of them
    pool.start()
    ...
    broker.kill(); broker.start()        # the same port again

Room users are named as their rooms: the ACL's patterns give each its own topics only; the users
named in `control` may also publish commands.
"""

import heapq
import json
import os
import pwd
import random
import selectors
import socket
import subprocess
import threading
import time
import uuid

from . import procs

TOPIC_ROOT = "quorvane/v1"
KEEPALIVE = 5  # seconds: a vanished simulated room is marked offline by its will within 1.5 × this


def free_port(host="127.0.0.1"):
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def now_ms():
    return time.time() * 1000.0


def prefix(venue):
    return f"{TOPIC_ROOT}/{venue}"


def acl_text(venue, control):
    """Rooms write their own topics and read the venue; control users also send commands.
    Pings go to any room: every room may host the venue page."""
    p = prefix(venue)
    lines = ["# every room, by its user name"]
    lines += [f"pattern write {p}/rooms/%u/{leaf}" for leaf in ("online", "state", "ack", "pong")]
    lines += [f"pattern write {p}/rooms/+/ping", f"pattern read {p}/#", ""]
    for user in control:
        lines += [f"user {user}", f"topic write {p}/rooms/+/cmd", f"topic write {p}/all/cmd", ""]
    return "\n".join(lines)


class Broker:
    """mosquitto on 127.0.0.1, anonymous refused, with a password for every user in `passwords`
    (default: the user's name backwards, plus "x") and the venue's ACL."""

    def __init__(self, directory, venue, users, control=(), passwords=None, port=None):
        self.directory, self.venue = str(directory), venue
        self.passwords = dict(passwords or {})
        for u in users:
            self.passwords.setdefault(u, u[::-1] + "x")
        self.control = list(control)
        self.port = port or free_port()
        self.proc = None
        self.log_path = os.path.join(self.directory, "mosquitto.log")
        os.makedirs(self.directory, exist_ok=True)
        self.password_file = os.path.join(self.directory, "passwords")
        with open(self.password_file, "w") as f:
            f.writelines(f"{u}:{pw}\n" for u, pw in self.passwords.items())
        # Hashed in place: one run for any number of users.
        subprocess.run(["mosquitto_passwd", "-U", self.password_file], check=True, capture_output=True)
        self.acl_file = os.path.join(self.directory, "acl")
        with open(self.acl_file, "w") as f:
            f.write(acl_text(venue, self.control))
        self.conf = os.path.join(self.directory, "mosquitto.conf")
        with open(self.conf, "w") as f:
            f.write("\n".join([
                f"listener {self.port} 127.0.0.1",
                "allow_anonymous false",
                f"password_file {self.password_file}",
                f"acl_file {self.acl_file}",
                "persistence false",
                # Without it each hop may wait for a delayed ACK (Nagle): some 40 ms.
                "set_tcp_nodelay true",
                # As root mosquitto would turn into a user that cannot read the test's files.
                f"user {pwd.getpwuid(os.getuid()).pw_name}",
                "log_dest stderr",
                "log_type error", "log_type warning", "log_type notice", "log_type information",
                "max_inflight_messages 100",
                "max_queued_messages 10000", ""]))
        for path in (self.password_file, self.acl_file):
            os.chmod(path, 0o600)

    def password_file_of(self, user, password=None):
        """A file holding the user's password, as a room reads it (mode 0600)."""
        path = os.path.join(self.directory, f"password-{uuid.uuid4().hex[:8]}")
        with open(path, "w") as f:
            f.write((self.passwords[user] if password is None else password) + "\n")
        os.chmod(path, 0o600)
        return path

    def url(self):
        return f"mqtt://127.0.0.1:{self.port}/{self.venue}"

    def start(self, timeout=10):
        assert self.proc is None or self.proc.poll() is not None
        log = open(self.log_path, "a")
        self.proc = procs.spawn(["mosquitto", "-c", self.conf], env=dict(os.environ), stdout=log, stderr=log)
        log.close()

        def listening():
            if self.proc.poll() is not None:
                raise RuntimeError(f"mosquitto ended: {self.log()[-2000:]}")
            try:
                socket.create_connection(("127.0.0.1", self.port), 0.2).close()
                return True
            except OSError:
                return False
        procs.wait_until(listening, timeout, 0.02, "mosquitto is not listening")

    def kill(self):
        """SIGKILL: the clients' sockets end without a word, as when a broker's machine dies."""
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        procs.stop(self.proc)

    def stop(self):
        if self.proc:
            procs.stop(self.proc)

    def restart(self):
        self.kill()
        self.start()

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rpartition(")")[2].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def nodelay(c):
    """No Nagle on a connected paho client: its small messages go out at once."""
    if c.socket() is not None:
        c.socket().setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)


def client(broker, user, password=None, client_id=None, protocol=None):
    """A paho client with the user's credentials, not yet connected."""
    import paho.mqtt.client as paho
    c = paho.Client(client_id=client_id or f"test-{uuid.uuid4().hex[:12]}", clean_session=True,
                    protocol=protocol or paho.MQTTv311)
    c.username_pw_set(user, broker.passwords.get(user, "") if password is None else password)
    return c


class Watcher:
    """A client that keeps every message under the venue, for the tests' checks:
    messages[(topic)] = [(arrival ms, payload as JSON or bytes)]."""

    def __init__(self, broker, user):
        self.messages = {}
        self.lock = threading.Lock()
        self.client = client(broker, user)
        self.client.on_connect = lambda c, u, f, rc: (nodelay(c), c.subscribe(prefix(broker.venue) + "/#", qos=1))
        self.client.on_message = self._message
        self.client.connect("127.0.0.1", broker.port, keepalive=KEEPALIVE)
        self.client.loop_start()

    def _message(self, _c, _u, m):
        try:
            payload = json.loads(m.payload)
        except ValueError:
            payload = m.payload
        with self.lock:
            self.messages.setdefault(m.topic, []).append((now_ms(), payload))

    def of(self, topic):
        with self.lock:
            return list(self.messages.get(topic, []))

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()


def publish(broker, user, topic, payload, qos=1, password=None, retain=False):
    """One message from a client of its own; returns the broker's answer to the connect (0 for
    accepted). Under MQTT 3.1.1 a publish the ACL refuses is taken and dropped without a word."""
    c = client(broker, user, password)
    answer = {}
    c.on_connect = lambda _c, _u, _f, rc: answer.setdefault("rc", rc)
    c.connect("127.0.0.1", broker.port, keepalive=KEEPALIVE)
    c.loop_start()
    try:
        procs.wait_until(lambda: "rc" in answer, 5, 0.01, "no answer to the connect")
        if answer["rc"] == 0:
            info = c.publish(topic, json.dumps(payload) if not isinstance(payload, (bytes, str)) else payload, qos,
                             retain)
            info.wait_for_publish(5)
    finally:
        c.disconnect()
        c.loop_stop()
    return answer["rc"]


def command(tag, payload=None, sent_at=None, id=None):
    return {"tag": tag, "id": id or uuid.uuid4().hex, "sentAt": now_ms() if sent_at is None else sent_at,
            "payload": payload or {}}


def two(n):
    return f"{n:02d}"


def time_text(seconds):
    s = max(0, int(seconds))
    return f"{two(s // 3600 % 24)}:{two(s // 60 % 60)}:{two(s % 60)}"


class SimRoom:
    """One simulated room: a count down of `seconds`, counting from the start when `running`,
    its clock `offset_ms` off the host's. Its state goes out every second with its nextTick, as
    the program's does; commands are taken as a room takes them (seen ids dropped, far sentAt
    refused) and recorded in `applied`."""

    VERSION = "0.0.0-sim"

    def __init__(self, broker, name, seconds=600, running=True, offset_ms=0.0, user=None):
        import paho.mqtt.client as paho
        self.broker, self.name, self.offset_ms = broker, name, offset_ms
        self.p = f"{prefix(broker.venue)}/rooms/{name}"
        self.value, self.set_value, self.running = seconds, seconds, running
        self.next_tick = None
        self.message = ""
        self.seen = {}          # id -> when, the last minute's
        self.applied = []       # (tag, id, payload) of the commands applied, in order
        self.connected = False
        self.readable_at = None
        self.retry_at = 0.0
        self.attempt = 0
        self.lock = threading.Lock()
        c = paho.Client(client_id=f"sim-{name}-{uuid.uuid4().hex[:6]}", clean_session=True,
                        protocol=paho.MQTTv311)
        c.username_pw_set(user or name, broker.passwords.get(user or name, ""))
        c.will_set(self.p + "/online", "false", qos=1, retain=True)
        c.on_connect = self._connected
        c.on_disconnect = self._disconnected
        c.on_message = self._message
        self.client = c
        if running:
            self.next_tick = self.clock() + 1000 - self.clock() % 1000 + random.uniform(0, 999)

    def clock(self):
        return now_ms() + self.offset_ms

    def state(self):
        over = 0
        return {"timer": "Timer 1", "value": self.value, "time": time_text(self.value), "mode": "down",
                "status": "running" if self.running else ("idle" if self.value == self.set_value else "paused"),
                "running": self.running, "nextTick": self.next_tick if self.running else None,
                "remaining": self.value, "overtime": over, "digits": 6, "ringing": self.value == 0 and
                not self.running and self.set_value > 0 and self.rang, "blinking": False,
                "blinkSince": None, "blinkPeriod": 200, "brightness": "bright", "blackout": False,
                "caption": "", "captionShown": True, "message": self.message, "messageFlash": 0,
                "stopTime": "00:00:00", "room": self.name, "version": self.VERSION,
                "serverTime": round(self.clock())}

    rang = False

    def publish_state(self):
        if self.connected:
            self.client.publish(self.p + "/state", json.dumps(self.state()), qos=1, retain=True)

    def _connected(self, c, _u, _f, rc):
        if rc != 0:
            return
        nodelay(c)
        self.connected = True
        self.attempt = 0
        c.subscribe([(self.p + "/cmd", 1), (prefix(self.broker.venue) + "/all/cmd", 1), (self.p + "/ping", 1)])
        c.publish(self.p + "/online", "true", qos=1, retain=True)
        self.publish_state()

    def _disconnected(self, _c, _u, _rc):
        self.connected = False

    def tick(self):
        """At nextTick: one second less, and the state out."""
        self.next_tick += 1000
        if self.value > 0:
            self.value -= 1
        if self.value == 0:
            self.running, self.rang, self.next_tick = False, True, None
        self.publish_state()

    def _message(self, c, _u, m):
        # Stamped when the socket was found readable: the time this thread then spends on the
        # other rooms' messages is the room's own, not the network's (it would bend the offset).
        received = self.readable_at if self.readable_at is not None else self.clock()
        try:
            body = json.loads(m.payload)
        except ValueError:
            return
        if not isinstance(body, dict):
            return
        if m.topic.endswith("/ping"):
            c.publish(self.p + "/pong", json.dumps({"to": body.get("from"), "t0": body.get("t0"),
                                                    "t1": received, "t2": self.clock()}), qos=1)
            return
        cid, tag, payload = body.get("id"), body.get("tag"), body.get("payload") or {}
        if not isinstance(cid, str) or not 1 <= len(cid) <= 64 or not isinstance(payload, dict):
            return
        for old in [k for k, t in self.seen.items() if received - t > 60000]:
            del self.seen[old]
        if cid in self.seen:
            return  # a redelivery: no second start, and no second answer
        self.seen[cid] = received
        sent = body.get("sentAt")
        if not isinstance(sent, (int, float)) or abs(received - sent) > 10000:
            return self._ack(cid, "sentAt: more than 10 s from this room's clock")
        with self.lock:
            reason = self.apply(tag, payload, received)
        self._ack(cid, reason)
        if reason is None:
            self.applied.append((tag, cid, payload))
            self.publish_state()

    def apply(self, tag, payload, now):
        if tag == "set":
            parts = str(payload.get("time", "")).split(":")
            try:
                h, m_, s = ([0] * (3 - len(parts)) + [int(x) for x in parts])[-3:]
            except ValueError:
                return "time: not a time"
            self.value = self.set_value = h * 3600 + m_ * 60 + s
            self.running, self.next_tick = False, None
        elif tag in ("start", "go", "startAt"):
            at = now
            if tag == "startAt":
                at = payload.get("at")
                if not isinstance(at, (int, float)):
                    return "at: missing"
                if at < now - 1000:
                    return "the instant to start at has passed"
            if tag != "start":
                self.value = self.set_value
            self.running, self.rang = True, False
            self.next_tick = max(at, now) + 1000
        elif tag == "pause":
            self.running, self.next_tick = False, None
        elif tag in ("stop", "reset"):
            self.running, self.next_tick, self.value, self.rang = False, None, self.set_value, False
        elif tag == "message":
            self.message = str(payload.get("text", ""))[:200]
        elif tag in ("toggle", "add", "blackout", "brightness"):
            pass
        else:
            return "command: unknown"
        return None

    def _ack(self, cid, reason):
        answer = {"id": cid, "ok": reason is None}
        if reason:
            answer["reason"] = reason
        self.client.publish(self.p + "/ack", json.dumps(answer), qos=1)


class RoomPool:
    """Many simulated rooms on one thread: one MQTT connection each, driven by a selector, each
    room's ticks from one heap. Rooms that lose the broker come back with backoff and jitter.

    The rooms named in `own_thread` read their connection on a thread of their own (paho's), for
    a test that needs their clock measured closely: on the shared thread a ping waits behind the
    other rooms' messages, which bends the offset by tens of milliseconds."""

    def __init__(self, broker, names, own_thread=(), **room_options):
        self.broker = broker
        self.rooms = {n: SimRoom(broker, n, **room_options) for n in names}
        self.own = set(own_thread)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, name="sim-rooms", daemon=True)
        self.killed = set()

    def start(self, timeout=20):
        for name in self.own:
            c = self.rooms[name].client
            c.reconnect_delay_set(0.5, 30)
            c.connect_async("127.0.0.1", self.broker.port, keepalive=KEEPALIVE)
            c.loop_start()
        self.thread.start()
        procs.wait_until(lambda: all(r.connected for r in self.rooms.values()), timeout, 0.05,
                         "simulated rooms did not connect")

    def kill(self, name):
        """Gone without a word (no DISCONNECT): the broker sends the room's will."""
        assert name not in self.own
        self.killed.add(name)

    def stop(self):
        self.stopping.set()
        self.thread.join(10)
        for name in self.own:
            self.rooms[name].client.loop_stop()
        for r in self.rooms.values():
            try:
                r.client.disconnect()
            except Exception:
                pass

    def _connect(self, room, now):
        try:
            room.client.connect("127.0.0.1", self.broker.port, keepalive=KEEPALIVE)
        except OSError:
            room.attempt += 1
            step = min(30.0, 0.5 * 2 ** room.attempt)
            room.retry_at = now + step * random.uniform(0.75, 1.25)

    def _run(self):
        self.pooled = [(n, r) for n, r in self.rooms.items() if n not in self.own]
        sel = selectors.DefaultSelector()
        registered = {}   # room name -> its socket in the selector
        ticks = []        # (host ms of the tick, room name)
        last_misc = 0.0
        while not self.stopping.is_set():
            now = time.monotonic()
            for name, r in self.pooled:
                if name in self.killed:
                    if r.client.socket() is not None:
                        r.client.socket().close()  # gone without a DISCONNECT
                    r.connected = False
                elif r.client.socket() is None and now >= r.retry_at:
                    self._connect(r, now)
                sock = None if name in self.killed else r.client.socket()
                if registered.get(name) is not sock:
                    if registered.get(name) is not None:
                        try:
                            sel.unregister(registered[name])
                        except (KeyError, ValueError):
                            pass
                    registered[name] = None
                    if sock is not None:
                        sel.register(sock, selectors.EVENT_READ, name)
                        registered[name] = sock
            # Rooms started by a command (or at first): the heap follows their nextTick.
            pending = {n for _, n in ticks}
            for name, r in self.rooms.items():
                if r.running and r.next_tick is not None and name not in pending and name not in self.killed:
                    heapq.heappush(ticks, (r.next_tick - r.offset_ms, name))
            wait = 0.05
            if ticks:
                wait = max(0.0, min(wait, (ticks[0][0] - now_ms()) / 1000.0))
            ready = sel.select(wait) if registered else ()
            readable = now_ms()
            for key, _ in ready:
                r = self.rooms[key.data]
                if key.data in self.killed or r.client.socket() is None:
                    continue
                r.readable_at = readable + r.offset_ms
                if r.client.loop_read(10) != 0:
                    self._lost(r)
                r.readable_at = None
            if not registered:
                time.sleep(wait)
            while ticks and ticks[0][0] <= now_ms():
                _, name = heapq.heappop(ticks)
                r = self.rooms[name]
                with r.lock:
                    if r.running and r.next_tick is not None and name not in self.killed:
                        if r.next_tick - r.offset_ms <= now_ms():
                            r.tick()
            now = time.monotonic()
            misc = now - last_misc >= 0.5
            if misc:
                last_misc = now
            # What the callbacks published is written here: paho leaves it queued inside them.
            for name, r in self.pooled:
                if name in self.killed or r.client.socket() is None:
                    continue
                if r.client.want_write() and r.client.loop_write() != 0:
                    self._lost(r)
                elif misc and r.client.loop_misc() != 0:
                    self._lost(r)
        sel.close()

    @staticmethod
    def _lost(r):
        r.connected = False
        r.attempt += 1
        r.retry_at = time.monotonic() + min(30.0, 0.5 * 2 ** r.attempt) * random.uniform(0.75, 1.25)
