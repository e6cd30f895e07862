# SPDX-License-Identifier: GPL-3.0-or-later
"""A venue's network turned on the remote control, on loopback only: the attacks of the hostile
network test and benchmark, the stage manager's control client that must keep working through
them, and the program's open files and memory.

Addresses: Linux routes all of 127.0.0.0/8 to loopback. The attacker is 127.0.0.2, the stage
manager's client 127.0.0.3, the audience's phones 127.0.0.4; our own clients bind() to theirs.
wrk and slowhttptest cannot bind, so isolate() runs the whole script in a network namespace of
its own in which 127.0.0.2 and 127.0.0.4 have local routes whose preferred source is the address
itself: a tool that connects to 127.0.0.2 comes from 127.0.0.2, and nothing outside changes.

Attackers and the tools run in sessions of their own at nice 10 (the session's scheduling group
too): on loopback their processor stands for another machine's, not for the program's. The
control client, a measuring instrument like the digit watch, runs in a session of its own at
nice -10, so that a busy host does not pass its own delays off as the program's.

    python3 -m harness.hostile attack|control    # a child role: JSON parameters on stdin
"""

import base64
import json
import math
import re
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

from . import procs
from .remote import osc_message

ATTACKER, CONTROL, AUDIENCE = "127.0.0.2", "127.0.0.3", "127.0.0.4"
SERVER = "127.0.0.1"
ATTACKER_NICE = 10
CONTROL_NICE = -10


# ---- the namespace ----------------------------------------------------------------------------

def isolate():
    """Runs this script again inside a new network namespace with loopback up and the attacker's
    and the audience's source routes; returns whether it now runs there. Without the rights to
    make a namespace, runs on as it is: the tools then come from 127.0.0.1 (see tool_target())."""
    if os.environ.get("QUORVANE_HOSTILE_NETNS") == "1":
        _check_sources()
        return True
    unshare, ip = shutil.which("unshare"), shutil.which("ip")
    probe = subprocess.run([unshare, "--net", ip, "link", "set", "lo", "up"], capture_output=True) \
        if unshare and ip else None
    if probe is None or probe.returncode != 0:
        why = probe.stderr.decode().strip() if probe is not None else "no unshare or ip"
        procs.warn(f"cannot make a network namespace ({why}): wrk and slowhttptest come from 127.0.0.1")
        return False
    routes = " && ".join(f'"{ip}" route add local {a}/32 dev lo table local src {a}' for a in (ATTACKER, AUDIENCE))
    env = dict(os.environ, QUORVANE_HOSTILE_NETNS="1")
    argv = [unshare, "--net", "--", "sh", "-c", f'"{ip}" link set lo up && {routes} && exec "$@"', "sh",
            sys.executable] + sys.argv
    os.execve(unshare, argv, env)


def _check_sources():
    """A client that binds nothing and connects to the attacker's address must come from it."""
    with socket.socket() as server, socket.socket() as client:
        server.bind(("0.0.0.0", 0))
        server.listen()
        client.connect((ATTACKER, server.getsockname()[1]))
        peer, (address, _) = server.accept()
        peer.close()
    if address != ATTACKER:
        raise RuntimeError(f"a connection to {ATTACKER} came from {address}")


def tool_target():
    """The address wrk and slowhttptest connect to: in our namespace one they also come from."""
    return ATTACKER if os.environ.get("QUORVANE_HOSTILE_NETNS") == "1" else SERVER


# ---- the program seen from /proc --------------------------------------------------------------

def _status(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return None


def rss_mb(pid):
    return _status(pid, "VmRSS")


def peak_mb(pid):
    """The highest RSS since reset_peak() (VmHWM)."""
    return _status(pid, "VmHWM")


def reset_peak(pid):
    """Starts VmHWM again from the RSS of now; False where the kernel does not let us."""
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def sanitized(pid):
    """Whether the program runs with AddressSanitizer, whose shadow memory and quarantine of
    freed blocks make its RSS say nothing about the program's own."""
    with open(f"/proc/{pid}/maps") as f:
        return any("libasan" in line for line in f)


def cpu_seconds(pid):
    """(the main thread's, all threads') time on a processor so far, in seconds."""
    main = total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue  # ended between the listing and the read
        total += ns
        if int(tid) == pid:
            main = ns
    return main / 1e9, total / 1e9


def open_files(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


# ---- just enough HTTP and WebSocket, from a chosen address -------------------------------------

class Closed(Exception):
    """The server closed the WebSocket: code is its close code (None without one)."""

    def __init__(self, code):
        super().__init__(code)
        self.code = code


def upgrade_request(port, path="/ws", host=SERVER, origin=None, extra=""):
    key = base64.b64encode(os.urandom(16)).decode()
    return (f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n"
            + (f"Origin: {origin}\r\n" if origin else "") + extra + "\r\n").encode()


def frame(payload, opcode=1, zero_mask=False):
    """A client's frame, masked (a zero mask leaves floods cheap to build; it is a mask too)."""
    data = payload.encode() if isinstance(payload, str) else bytes(payload)
    n = len(data)
    head = bytes([0x80 | opcode])
    if n < 126:
        head += bytes([0x80 | n])
    elif n < 65536:
        head += bytes([0x80 | 126]) + struct.pack(">H", n)
    else:
        head += bytes([0x80 | 127]) + struct.pack(">Q", n)
    if zero_mask or not n:
        return head + b"\0\0\0\0" + data
    mask = os.urandom(4)
    masked = (int.from_bytes(data, "big") ^ int.from_bytes((mask * (n // 4 + 1))[:n], "big")).to_bytes(n, "big")
    return head + mask + masked


def message(tag, payload=None, id=None):
    m = {"tag": tag, "payload": payload or {}}
    if id is not None:
        m["id"] = id
    return json.dumps(m)


class Peer:
    """One TCP connection to the program from a given source address."""

    def __init__(self, src, port, dst=SERVER, timeout=5.0):
        self.port, self.dst = port, dst
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        try:
            self.sock.bind((src, 0))
            self.sock.connect((dst, port))
        except OSError:
            self.sock.close()
            raise
        self.buf = b""

    def send(self, data):
        self.sock.sendall(data)

    def _fill(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise EOFError("the server closed the connection")
        self.buf += chunk

    def _take(self, n):
        while len(self.buf) < n:
            self._fill()
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def head(self):
        """(status, {header: value}) of the next answer."""
        while b"\r\n\r\n" not in self.buf:
            if len(self.buf) > 65536:
                raise ValueError("an answer's head over 64 KiB")
            self._fill()
        head, _, self.buf = self.buf.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return int(lines[0].split()[1]), headers

    def response(self):
        """(status, headers, body) of the next answer."""
        status, headers = self.head()
        if "content-length" in headers:
            return status, headers, self._take(int(headers["content-length"]))
        body = self.buf
        try:
            while True:
                self._fill()
        except EOFError:
            body, self.buf = self.buf, b""
        return status, headers, body

    def get(self, path, key=None, keep_alive=False):
        auth = f"Authorization: Bearer {key}\r\n" if key else ""
        close = "" if keep_alive else "Connection: close\r\n"
        self.send(f"GET {path} HTTP/1.1\r\nHost: {self.dst}:{self.port}\r\n{auth}{close}\r\n".encode())
        return self.response()

    def upgrade(self, path="/ws", origin=None):
        """The WebSocket handshake: None once upgraded, else the HTTP status of the refusal."""
        self.send(upgrade_request(self.port, path, self.dst, origin))
        status, headers = self.head()
        if status == 101:
            return None
        if "content-length" in headers:
            self._take(int(headers["content-length"]))
        return status

    def frame(self):
        """(opcode, payload) of the server's next frame (never masked, never fragmented here)."""
        b0, b1 = self._take(2)
        n = b1 & 0x7F
        if n == 126:
            n = struct.unpack(">H", self._take(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", self._take(8))[0]
        if b1 & 0x80:
            self._take(4)  # a masked server frame: a fault, but read on
        return b0 & 0x0F, self._take(n)

    def receive(self):
        """The next text message as JSON; answers pings; raises Closed at a close frame."""
        while True:
            opcode, payload = self.frame()
            if opcode == 1:
                return json.loads(payload)
            if opcode == 8:
                code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else None
                try:
                    self.send(frame(payload[:2], opcode=8))
                except OSError:
                    pass
                raise Closed(code)
            if opcode == 9:
                self.send(frame(payload, opcode=10))

    def hello(self, key, name="hostile"):
        payload = {"protocol": 1, "name": name}
        if key is not None:
            payload["key"] = key
        self.send(frame(message("hello", payload)))
        return self.receive()

    def until_closed(self):
        """Reads until the server ends the connection; returns how: "close <code>" or "eof"."""
        try:
            while True:
                self.receive()
        except Closed as closed:
            return f"close {closed.code}"
        except (EOFError, ConnectionError):
            return "eof"

    def close(self, reset=False):
        if reset:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()


# ---- the stage manager's control client --------------------------------------------------------

CONTROL_STEP = 0.05  # one request every 50 ms
CONTROL_TIMEOUT = 3.0


def control_client(port, key, stop):
    """Requests, one after another, until stop is set: a new connection's GET of the state and of
    the /control page, and the state asked over one kept WebSocket (opened again when lost), all
    from CONTROL. Returns [(what, ms or None when not answered)]."""
    samples, ws, turn = [], None, 0
    kinds = ("api", "ws", "page", "ws")
    next_at = time.monotonic()
    while not stop.is_set():
        kind = kinds[turn % len(kinds)]
        turn += 1
        start = time.monotonic()
        ok = False
        try:
            if kind == "ws":
                if ws is None:
                    ws = Peer(CONTROL, port, timeout=CONTROL_TIMEOUT)
                    if ws.upgrade(origin=f"http://{SERVER}:{port}") is not None:
                        raise ConnectionError("refused")
                    if ws.hello(key, "stage manager")["tag"] != "welcome":
                        raise ConnectionError("not welcome")
                ws.send(frame(message("state", id=turn)))
                while not ok:
                    m = ws.receive()  # the pushes of each second come in between
                    ok = m.get("tag") == "state" and m.get("id") == turn
                    if time.monotonic() - start > CONTROL_TIMEOUT:
                        raise socket.timeout("no answer")
            else:
                peer = Peer(CONTROL, port, timeout=CONTROL_TIMEOUT)
                try:
                    status, _, _ = peer.get("/api/v1/state" if kind == "api" else "/control", key)
                    ok = status == 200
                finally:
                    peer.close()
        except (OSError, EOFError, ValueError, Closed):
            if kind == "ws" and ws is not None:
                ws.close()
                ws = None
        elapsed = time.monotonic() - start
        samples.append((kind, elapsed * 1000 if ok and elapsed <= CONTROL_TIMEOUT else None))
        next_at = max(next_at + CONTROL_STEP, time.monotonic())
        stop.wait(max(0.0, next_at - time.monotonic()))
    if ws is not None:
        ws.close()
    return samples


def control_works(port, key):
    """After an attack: a page load (the page and every file it names), a GET and a WebSocket
    hello from CONTROL. Returns what failed, or None."""
    try:
        peer = Peer(CONTROL, port)
        status, _, page = peer.get("/control")
        peer.close()
        if status != 200:
            return f"/control: {status}"
        files = sorted(set(re.findall(rb'(?:src|href)="/?(web/[^"]+)"', page)))
        if not files:
            return "/control names no scripts"
        for path in ("/" + f.decode() for f in files):
            peer = Peer(CONTROL, port)
            status, _, _ = peer.get(path)
            peer.close()
            if status != 200:
                return f"{path}: {status}"
        peer = Peer(CONTROL, port)
        status, _, body = peer.get("/api/v1/state", key)
        peer.close()
        if status != 200 or b'"timer"' not in body:
            return f"GET /api/v1/state: {status}"
        peer = Peer(CONTROL, port)
        refused = peer.upgrade(origin=f"http://{SERVER}:{port}")
        if refused is not None:
            return f"WebSocket: {refused}"
        welcome = peer.hello(key, "after the attack")
        peer.close()
        if welcome.get("tag") != "welcome":
            return f"WebSocket hello: {welcome}"
    except (OSError, EOFError, ValueError, Closed) as error:
        return f"{type(error).__name__}: {error}"
    return None


# ---- attacks in Python --------------------------------------------------------------------------

def _pump(peer, batch, deadline, read):
    """Sends batch after batch as fast as the connection takes them (reading and dropping what
    comes back when read) until the deadline or the server ends it; returns bytes sent."""
    sock, pending, sent = peer.sock, b"", 0
    sock.setblocking(False)
    while time.monotonic() < deadline:
        if not pending:
            pending = batch
        readable, writable, _ = select.select([sock] if read else [], [sock], [], 0.2)
        try:
            if readable and not sock.recv(1 << 20):
                break
            if writable:
                n = sock.send(pending)
                pending, sent = pending[n:], sent + n
        except (BlockingIOError, InterruptedError):
            pass
        except OSError:
            break
    return sent


def _persistent(connections, seconds, run, pause=0.02):
    """connections threads, each running run(deadline) again and again (a fresh connection each
    time, pause seconds after the last ended, as an attacker would) until seconds have passed;
    returns the summed counts."""
    deadline = time.monotonic() + seconds

    def lane(add):
        while time.monotonic() < deadline:
            try:
                counts = run(deadline)
            except (OSError, EOFError, ValueError, Closed):
                counts = {"refused": 1}
                time.sleep(0.05)
            add(counts)
            if time.monotonic() < deadline:
                time.sleep(pause)
    return _in_lanes(connections, lane)


def _in_lanes(n, lane):
    """Runs lane(add) on n threads at once and returns the sums of the counts each lane add()s."""
    totals, lock = {}, threading.Lock()

    def add(counts):
        with lock:
            for k, v in counts.items():
                totals[k] = totals.get(k, 0) + v
    threads = [threading.Thread(target=lane, args=(add,)) for _ in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return totals


def flood_before_hello(port, keys, seconds):
    """Keyless clients sending messages as fast as they can, never a hello."""
    batch = frame(message("state"), zero_mask=True) * 2000

    def run(deadline):
        peer = Peer(ATTACKER, port)
        if peer.upgrade() is not None:
            peer.close()
            return {"refused": 1}
        sent = _pump(peer, batch, deadline, read=True)
        peer.close()
        return {"connections": 1, "MB sent": sent / 1e6}
    return _persistent(4, seconds, run)


def state_without_reading(port, keys, seconds):
    """Clients with the view key asking for the state as fast as they can, never reading."""
    batch = b"".join(frame(message("state", id=i), zero_mask=True) for i in range(2000))

    def run(deadline):
        peer = Peer(ATTACKER, port)
        if peer.upgrade() is not None or peer.hello(keys["view"]).get("tag") != "welcome":
            peer.close()
            return {"refused": 1}
        sent = _pump(peer, batch, deadline, read=False)
        peer.close(reset=True)
        return {"connections": 1, "MB sent": sent / 1e6}
    return _persistent(4, seconds, run)


def pipelined_never_read(port, keys, seconds):
    """Requests for the largest page, pipelined without end on a connection never read."""
    batch = f"GET /show HTTP/1.1\r\nHost: {SERVER}:{port}\r\n\r\n".encode() * 200

    def run(deadline):
        peer = Peer(ATTACKER, port)
        sent = _pump(peer, batch, deadline, read=False)
        peer.close(reset=True)
        return {"connections": 1, "MB sent": sent / 1e6}
    return _persistent(4, seconds, run)


def lone_upgrades(port, keys, seconds, count=95):
    """count connections, each holding one request with `Upgrade: websocket` and no
    `Connection: Upgrade`; one the server ends is opened again."""
    request = (f"GET /api/v1/state HTTP/1.1\r\nHost: {SERVER}:{port}\r\nUpgrade: websocket\r\n\r\n").encode()

    def run(deadline):
        peer = Peer(ATTACKER, port)
        peer.send(request)
        peer.sock.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            while peer.sock.recv(65536):
                pass
            ended = {"ended by the server": 1}
        except socket.timeout:
            ended = {"held to the end": 1}
        except OSError:
            ended = {"ended by the server": 1}
        peer.close()
        return ended
    return _persistent(count, seconds, run, pause=0.25)


# The ways a WebSocket connection ends, for the churn: (name, source, run(peer, keys) -> how).
def _hello_then(key, then):
    def run(peer, keys):
        refused = peer.upgrade()
        if refused is not None:
            return f"HTTP {refused}"
        answer = peer.hello(keys.get(key))
        if answer.get("tag") != "welcome":
            return peer.until_closed()
        return then(peer)
    return run


def _client_close(peer):
    peer.send(frame(struct.pack(">H", 1000), opcode=8))
    return peer.until_closed()


def _abandon(reset):
    def run(peer):
        peer.close(reset=reset)
        return "abandoned"
    return run


def _view_state_then_close(peer):
    peer.send(frame(message("state", id=1)))
    while peer.receive().get("id") != 1:
        pass
    return _client_close(peer)


def _wrong_path(peer, keys):
    refused = peer.upgrade(path="/nows")
    return f"HTTP {refused}" if refused is not None else peer.until_closed()


def _cut_handshake(peer, keys):
    request = upgrade_request(peer.port)
    peer.send(request[:len(request) // 2])
    peer.close()
    return "cut"


def _burst(peer, keys):
    refused = peer.upgrade()
    if refused is not None:
        return f"HTTP {refused}"
    peer.send(frame(message("ping", {"t0": 0}), zero_mask=True) * 300)
    peer.sock.settimeout(1.0)
    try:
        return peer.until_closed()
    except socket.timeout:
        peer.close()
        return "still open after a burst"


# The attacker's kinds leave its address in the wrong-key back-off before long; the phones' kinds
# (and the idle ones) come from another address so that each ends the way it is meant to.
CHURN_KINDS = [
    ("client close, control key", AUDIENCE, _hello_then("control", _client_close)),
    ("no key", ATTACKER, _hello_then(None, _client_close)),
    ("view key", AUDIENCE, _hello_then("view", _view_state_then_close)),
    ("wrong key (then refused by the back-off)", ATTACKER, _hello_then("wrong", _client_close)),
    ("abandoned without a close", AUDIENCE, _hello_then("view", _abandon(reset=False))),
    ("wrong path", ATTACKER, _wrong_path),
    ("abandoned with a reset", AUDIENCE, _hello_then("control", _abandon(reset=True))),
    ("handshake cut half way", ATTACKER, _cut_handshake),
    ("a burst of 300 messages before hello (rate limit)", AUDIENCE, _burst),
]
IDLE_AT_ONCE = 6


def churn(port, keys, seconds=None, total=2000):
    """total WebSocket connections opened and closed one after another in the ways above, and
    beside them up to IDLE_AT_ONCE at a time that say nothing and are closed by the server
    (idle close). Returns {how each kind ended: count}; "hung" where the server never ended a
    connection it should have."""
    keys = dict(keys, wrong="0" * 32)
    outcomes, lock = {}, threading.Lock()
    started = [0]
    done = threading.Event()

    def count(name, how):
        with lock:
            outcomes[f"{name}: {how}"] = outcomes.get(f"{name}: {how}", 0) + 1

    def take():
        with lock:
            if started[0] >= total:
                return False
            started[0] += 1
            return True

    def idle():
        while not done.is_set() and take():
            opened = time.monotonic()
            try:
                peer = Peer(AUDIENCE, port, timeout=10)
                refused = peer.upgrade()
                how = f"HTTP {refused}" if refused is not None else peer.until_closed()
                peer.close()
            except socket.timeout:
                how = "hung"
            except (OSError, EOFError, ValueError) as error:
                how = type(error).__name__
            count("idle close", how)
            if time.monotonic() - opened < 1:
                time.sleep(0.5)  # refused at once: not what this lane is for

    idlers = [threading.Thread(target=idle) for _ in range(IDLE_AT_ONCE)]
    for t in idlers:
        t.start()
    i = 0
    while take():
        name, src, run = CHURN_KINDS[i % len(CHURN_KINDS)]
        i += 1
        try:
            peer = Peer(src, port, timeout=3)
        except OSError as error:
            count(name, type(error).__name__)
            continue
        try:
            how = run(peer, keys)
        except socket.timeout:
            how = "hung"
        except Closed as closed:
            how = f"close {closed.code}"
        except (OSError, EOFError, ValueError) as error:
            how = type(error).__name__
        finally:
            peer.close()
        count(name, how)
    done.set()
    for t in idlers:
        t.join()
    return outcomes


# ---- OSC floods: UDP from the attacker's address, no key needed ------------------------------

def _osc_bundle(tag, *elements):
    return b"#bundle\0" + struct.pack(">Q", tag) + b"".join(struct.pack(">I", len(e)) + e for e in elements)


def _osc_in(seconds_ahead):
    """The OSC time tag of now + seconds_ahead (seconds since 1900, 32.32 fixed point)."""
    t = time.time() + 2208988800 + seconds_ahead
    return (int(t) << 32) | int((t % 1) * (1 << 32))


def _valid_osc_packets():
    """What a surface may send that leaves the count alone: states (plain, by pattern, of a timer
    not open), subscriptions, bundles dated far and near, and commands refused for their
    arguments or their timer."""
    state = osc_message("/quorvane/state")
    return [
        state,
        osc_message("/quorvane/Timer*/state"),
        osc_message("/quorvane/{state,subscribe}"),
        osc_message("/quorvane/subscribe", 9),
        osc_message("/quorvane/TimerTwoDigit640/state"),
        osc_message("/quorvane/TimerTwoDigit640/start"),
        osc_message("/quorvane/set", "soon"),
        osc_message("/quorvane/brightness", 3),
        _osc_bundle(_osc_in(30), state, state),
        _osc_bundle(_osc_in(0.05), state),
        _osc_bundle(1, *[state] * 16),
    ]


def _malformed_osc_packets():
    """Packets that must be refused whole: cut short, bad type tags, deep or overrunning bundles,
    oversized, patterns that would take exponential time in a naive matcher, and noise."""
    set_ = osc_message("/quorvane/set", 300)
    deep = osc_message("/quorvane/state")
    for _ in range(20):
        deep = _osc_bundle(1, deep)
    noise = bytes((i * 131 + 7) % 256 for i in range(512))
    return [
        set_[:-2],
        set_[:-4],
        osc_message("/quorvane/set")[:-4] + b",x\0\0" + b"\0" * 4,
        b"/quorvane/set\0\0\0,b\0\0\xff\xff\xff\xfc",
        deep,
        b"#bundle\0" + b"\0" * 8 + struct.pack(">I", 4096) + set_,
        b"#bundle\0",
        b"\0" * 9000,
        osc_message("/" + "*a" * 60 + "*b"),
        osc_message("/quorvane/[" + "a-" * 100),
        osc_message("/\x1b[31mred\n"),
        noise,
        b"",
    ]


def _run_osc_flood(osc_port, packets, seconds, lanes=2):
    """lanes sockets on the attacker's address sending packets round and round as fast as they
    can; replies are never read."""
    deadline = time.monotonic() + seconds

    def lane(add):
        sent = size = 0
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
            sock.bind((ATTACKER, 0))
            sock.setblocking(False)
            while time.monotonic() < deadline:
                for p in packets:
                    try:
                        sock.sendto(p, (SERVER, osc_port))
                        sent += 1
                        size += len(p)
                    except BlockingIOError:
                        time.sleep(0.0005)
                    except OSError:
                        pass  # an ICMP error of an earlier datagram, or one too big for the socket
        add({"packets": sent, "MB sent": size / 1e6})
    return _in_lanes(lanes, lane)


def osc_flood_valid(port, keys, seconds):
    """Valid OSC as fast as it can go: states, patterns, subscriptions, bundles, refused commands."""
    return _run_osc_flood(keys["osc"], _valid_osc_packets(), seconds)


def osc_flood_malformed(port, keys, seconds):
    """Malformed OSC and hostile patterns as fast as they can go."""
    return _run_osc_flood(keys["osc"], _malformed_osc_packets(), seconds)


PYTHON_ATTACKS = {f.__name__: f for f in (flood_before_hello, state_without_reading, pipelined_never_read,
                                          lone_upgrades, churn, osc_flood_valid, osc_flood_malformed)}


# ---- attacks by Debian's tools ------------------------------------------------------------------

def wrk_argv(port, keys, seconds):
    """As many connections as one address may hold, asking for the state as fast as they can."""
    return ["wrk", "-t", "2", "-c", "16", "-d", f"{seconds:.0f}s", "--timeout", "2s",
            f"http://{tool_target()}:{port}/api/v1/state?key={keys['view']}"]


def _slowhttptest(mode, port, seconds, *options, path="/show"):
    return ["slowhttptest", mode, "-c", "200", "-r", "100", "-l", f"{seconds:.0f}", "-p", "3",
            *options, "-u", f"http://{tool_target()}:{port}{path}"]


def slowloris_argv(port, keys, seconds):
    """A header line every 5 s on each of 200 connections."""
    return _slowhttptest("-H", port, seconds, "-i", "5", "-x", "24")


def slow_body_argv(port, keys, seconds):
    """A POST announcing 64 KiB, sent a few bytes every 5 s."""
    return _slowhttptest("-B", port, seconds, "-i", "5", "-s", "65536", "-x", "10", path="/api/v1/state")


def slow_read_argv(port, keys, seconds):
    """The page asked 10 times per connection, read 32 bytes every 2 s through a tiny window."""
    return _slowhttptest("-X", port, seconds, "-w", "1", "-y", "64", "-n", "2", "-z", "32", "-k", "10")


def tool_counts(output):
    """What wrk and slowhttptest say they did, from their output: wrk's requests per second and
    errors, slowhttptest's connections at its last report."""
    counts, output = {}, re.sub(r"\x1b\[[0-9;]*m", "", output)
    for label, pattern in (("requests/s", r"Requests/sec:\s+([\d.]+)"),
                           ("answers not 2xx or 3xx", r"Non-2xx or 3xx responses:\s+(\d+)"),
                           ("socket errors", r"Socket errors: (.*)"),
                           ("connected at the end", r"connected:\s+(\d+)"),
                           ("closed", r"closed:\s+(\d+)"),
                           ("service available", r"service available:\s+(\w+)")):
        found = re.findall(pattern, output)
        if found:
            counts[label] = found[-1]
    return counts


# ---- the cases ----------------------------------------------------------------------------------

class Attack:
    """One row: name, group ("memory", "slow" or "churn") and how it runs: argv(port, keys,
    seconds) of a tool, or the name of a Python attack above."""

    def __init__(self, name, group, argv=None, python=None):
        self.name, self.group, self.argv, self.python = name, group, argv, python


ATTACKS = [
    Attack("wrk at full speed, view key", "memory", argv=wrk_argv),
    Attack("keyless flood of messages before hello", "memory", python="flood_before_hello"),
    Attack("view key spamming state, never reading", "memory", python="state_without_reading"),
    Attack("pipelined requests never read", "memory", python="pipelined_never_read"),
    Attack("slowloris (slowhttptest -H)", "slow", argv=slowloris_argv),
    Attack("slow body (slowhttptest -B)", "slow", argv=slow_body_argv),
    Attack("slow read (slowhttptest -X)", "slow", argv=slow_read_argv),
    Attack("95 lone-Upgrade requests held", "slow", python="lone_upgrades"),
    Attack("OSC flood: states, patterns, subscriptions, bundles", "memory", python="osc_flood_valid"),
    Attack("OSC flood: malformed packets and hostile patterns", "memory", python="osc_flood_malformed"),
    # Last: its wrong keys leave the attacker's address in the back-off.
    Attack("churn: 2,000 WebSocket connections", "churn", python="churn"),
]


def _child(role, params, env=None, nice=0):
    argv = [sys.executable, "-m", "harness.hostile", role]
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    env = dict(env or os.environ, PYTHONPATH=here + os.pathsep + os.environ.get("PYTHONPATH", ""))
    proc = procs.spawn(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    procs.share_cpu(proc.pid, nice)
    proc.stdin.write((json.dumps(params) + "\n").encode())
    proc.stdin.flush()
    return proc


def _finish(proc, timeout):
    """Closes the child's input (its sign to stop) and returns its JSON answer."""
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        procs.stop(proc)
        raise RuntimeError("a child of the hostile test did not end")
    procs.stop(proc)
    if proc.returncode != 0 or not out.strip():
        raise RuntimeError(f"a child of the hostile test failed ({proc.returncode}): {err.decode()}")
    return json.loads(out.decode().strip().splitlines()[-1])


class Result:
    """What one attack did: control samples [(kind, ms or None)], RSS before/peak/after (MB),
    open files before/after, the seconds watched (secondwatch.Second), the attack's own counts
    and output, what failed in the check after it (None when all worked), and the program's
    processor time through it (main thread, all threads; s)."""

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def answered(self):
        return sum(1 for _, ms in self.control if ms is not None) / max(1, len(self.control))

    def control_ms(self, q):
        """The q-quantile of the control client's times; an unanswered request is infinitely late."""
        return quantile([float("inf") if ms is None else ms for _, ms in self.control], q)

    def lateness_ms(self, q):
        """The q-quantile of the digits' lateness (each second's upper bound; a digit that never
        changed or showed another digit is infinitely late)."""
        return quantile([float("inf") if s.hi is None else s.hi * 1000 for s in self.seconds], q)


def quantile(values, q):
    """The nearest-rank q-quantile (q = 1: the largest), None of nothing."""
    values = sorted(values)
    return values[max(0, math.ceil(q * len(values)) - 1)] if values else None


def table(results):
    """The results as a markdown table."""
    def ms(v):
        return "-" if v is None else "never" if v == float("inf") else f"{v:.1f}"

    def mb(v):
        return "-" if v is None else f"{v:.1f}"
    lines = ["| attack | control answered | control p50 / p99 ms | RSS before / peak / after MB "
             "| open files before / after | digits late p50 / p99 / worst ms | seconds late > 20 ms "
             "| CPU s: main thread / all |",
             "|---|---|---|---|---|---|---|---|"]
    for r in results:
        lines.append(f"| {r.attack.name} | {r.answered() * 100:.1f} % of {len(r.control)} "
                     f"| {ms(r.control_ms(0.5))} / {ms(r.control_ms(0.99))} "
                     f"| {' / '.join(mb(v) for v in r.rss)} | {r.files[0]} / {r.files[1]} "
                     f"| {ms(r.lateness_ms(0.5))} / {ms(r.lateness_ms(0.99))} / {ms(r.lateness_ms(1))} "
                     f"| {sum(1 for s in r.seconds if s.late())} of {len(r.seconds)} "
                     f"| {'-' if r.cpu is None else f'{r.cpu[0]:.2f} / {r.cpu[1]:.2f}'} |")
    return "\n".join(lines)


def outcomes(results):
    """What each attack's own side saw: its counts, one line per attack."""
    def value(v):
        return f"{v:.0f}" if isinstance(v, (int, float)) else str(v)
    return "\n".join(f"- {r.attack.name}: " + ", ".join(f"{k} {value(v)}" for k, v in sorted(r.counts.items()))
                     for r in results)


RAMP = 1.5  # the attack takes its hold before the control client starts
RECOVERY = 20.0  # how long open files and memory may take to come back


def run_attack(app, links, watch, attack, seconds, settle_mb=5.0):
    """Runs attack for about seconds against the program with the control client beside it;
    then waits until its open files and RSS (within settle_mb) are back or RECOVERY runs out."""
    pid, keys = app.pid, {"control": links.control, "view": links.view, "osc": links.osc}
    files0, rss0 = open_files(pid), rss_mb(pid)
    hwm = reset_peak(pid)
    peak = rss0
    t0 = time.monotonic()
    if attack.argv:
        tool = procs.spawn(attack.argv(links.port, keys, seconds), env=dict(os.environ),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        procs.share_cpu(tool.pid, ATTACKER_NICE)
        out = []
        reader = threading.Thread(target=lambda: out.append(tool.stdout.read()), daemon=True)
        reader.start()
    else:
        tool = _child("attack", {"name": attack.python, "port": links.port, "keys": keys, "seconds": seconds},
                      nice=ATTACKER_NICE)
    cpu0 = cpu_seconds(pid)
    time.sleep(RAMP)
    control = _child("control", {"port": links.port, "key": links.control}, nice=CONTROL_NICE)
    # The tools end by themselves (early where the server ends all their connections: the
    # control client goes on to the end of the time); the churn when its count is done.
    limit = t0 + seconds + (120 if attack.group == "churn" else 10)
    while (tool.poll() is None or time.monotonic() < t0 + seconds) and time.monotonic() < limit:
        peak = max(peak, rss_mb(pid) if app.running() else 0)
        time.sleep(0.1)
    t1 = time.monotonic()
    cpu = [b - a for a, b in zip(cpu0, cpu_seconds(pid))] if app.running() else None
    control_samples = _finish(control, 15)
    if attack.argv:
        if tool.poll() is None:
            procs.stop(tool)
        reader.join(5)
        output = out[0].decode(errors="replace") if out else ""
        counts = dict(tool_counts(output), exit=tool.returncode)
    else:
        counts = _finish(tool, 15)
        output = ""
    alive = app.running()
    if alive and hwm:
        peak = max(peak, peak_mb(pid))
    after_check = control_works(links.port, links.control) if alive else "the program ended"
    deadline = time.monotonic() + RECOVERY
    while app.running() and time.monotonic() < deadline:
        if open_files(pid) <= files0 and rss_mb(pid) <= rss0 + settle_mb:
            break
        time.sleep(0.2)
    alive = app.running()
    # The digits are judged through the attack and until the program is back to where it was.
    return Result(attack=attack, control=control_samples, rss=(rss0, peak, rss_mb(pid) if alive else None),
                  files=(files0, open_files(pid) if alive else None), seconds=watch.between(t0, time.monotonic()),
                  counts=counts, output=output, alive=alive, after_check=after_check, span=t1 - t0, cpu=cpu)


# ---- the child roles ----------------------------------------------------------------------------

def _until_input_ends(stop):
    sys.stdin.read()
    stop.set()


def main():
    role = sys.argv[1]
    params = json.loads(sys.stdin.readline())
    stop = threading.Event()
    threading.Thread(target=_until_input_ends, args=(stop,), daemon=True).start()
    if role == "control":
        out = control_client(params["port"], params["key"], stop)
    else:
        out = PYTHON_ATTACKS[params["name"]](params["port"], params["keys"], params["seconds"])
    print(json.dumps(out), flush=True)


if __name__ == "__main__":
    main()
