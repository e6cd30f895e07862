# SPDX-License-Identifier: GPL-3.0-or-later
"""Clients of the program's remote control, for e2e tests and benchmarks: the links it prints,
HTTP through curl, WebSocket through Debian's python3-websockets, OSC through oscsend and raw
UDP. Everything goes to loopback addresses only.

    app = session.start_program(binary, "--remote=0", "--osc=0")
    links = remote.Links.wait(app)
    status, body = remote.curl(links.api("state"))
"""

import asyncio
import json
import re
import socket
import struct
import subprocess

from .procs import wait_until

LINK = re.compile(r"Remote control: http://[^/]+:(\d+)/control#key=([0-9a-f]{32})\n"
                  r"Remote view: http://[^/]+:\d+/show#key=([0-9a-f]{32})")
OSC_PORT = re.compile(r"OSC: udp port (\d+)")


class Links:
    def __init__(self, port, control, view, osc=None, host="127.0.0.1"):
        self.port, self.control, self.view, self.osc, self.host = port, control, view, osc, host

    @classmethod
    def wait(cls, program, osc=False, timeout=20):
        """The port and keys the program printed at start (with --remote and, if osc, --osc)."""
        def printed():
            out = program.stdout()
            return LINK.search(out) and (not osc or OSC_PORT.search(out))
        wait_until(printed, timeout, 0.1, "the program printed no links")
        m = LINK.search(program.stdout())
        o = OSC_PORT.search(program.stdout())
        return cls(int(m.group(1)), m.group(2), m.group(3), int(o.group(1)) if o else None)

    def url(self, path):
        return f"http://{self.host}:{self.port}{path}"

    def api(self, command, key=None, **query):
        """/api/v1/<command>?key=…&… (key: the control key unless given; "" for none)."""
        key = self.control if key is None else key
        params = ([f"key={key}"] if key else []) + [f"{k}={v}" for k, v in query.items()]
        return self.url(f"/api/v1/{command}" + ("?" + "&".join(params) if params else ""))

    def ws_url(self):
        return f"ws://{self.host}:{self.port}/ws"


def curl(url, *options, timeout=10):
    """(status, body as JSON or text) of a request made by curl."""
    out = subprocess.run(["curl", "-s", "-g", "--max-time", str(timeout), "-w", "\n%{http_code}", *options, url],
                         capture_output=True, text=True, timeout=timeout + 5).stdout
    body, _, status = out.rpartition("\n")
    try:
        body = json.loads(body)
    except ValueError:
        pass
    return int(status or 0), body


def state(links):
    status, body = curl(links.api("state"))
    assert status == 200, (status, body)
    return body


async def ws_connect(links, key=None, name="test", origin=True, **kwargs):
    """A WebSocket client past hello; returns (socket, welcome payload)."""
    import websockets
    headers = {"origin": f"http://{links.host}:{links.port}"} if origin else {}
    ws = await websockets.connect(links.ws_url(), max_size=None, **headers, **kwargs)
    await ws.send(json.dumps({"tag": "hello", "payload": {
        "protocol": 1, "key": links.control if key is None else key, "name": name}}))
    welcome = json.loads(await asyncio.wait_for(ws.recv(), 10))
    return ws, welcome


async def ws_next(ws, tag=None, timeout=5):
    """The next message (of that tag)."""
    while True:
        message = json.loads(await asyncio.wait_for(ws.recv(), timeout))
        if tag is None or message["tag"] == tag:
            return message


def osc_message(path, *args):
    """One OSC message: args are int, float or str."""
    def padded(b):
        b += b"\0"
        return b + b"\0" * (-len(b) % 4)
    tags, data = ",", b""
    for a in args:
        if isinstance(a, bool) or not isinstance(a, (int, float, str)):
            raise TypeError(a)
        if isinstance(a, int):
            tags, data = tags + "i", data + struct.pack(">i", a)
        elif isinstance(a, float):
            tags, data = tags + "f", data + struct.pack(">f", a)
        else:
            tags, data = tags + "s", data + padded(a.encode())
    return padded(path.encode()) + padded(tags.encode()) + data


def osc_parse(packet):
    """(path, [args]) of an OSC message with i, f and s arguments."""
    def string(at):
        end = packet.index(b"\0", at)
        return packet[at:end].decode(), (end + 4) & ~3
    path, at = string(0)
    tags, at = string(at)
    args = []
    for t in tags[1:]:
        if t == "i":
            args.append(struct.unpack(">i", packet[at:at + 4])[0])
            at += 4
        elif t == "f":
            args.append(struct.unpack(">f", packet[at:at + 4])[0])
            at += 4
        elif t == "s":
            s, at = string(at)
            args.append(s)
    return path, args


class OscClient:
    """A UDP socket on loopback that sends to the program and hears what comes back."""

    def __init__(self, port, host="127.0.0.1"):
        self.target = (host, port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((host, 0))

    def send(self, path, *args):
        self.sock.sendto(osc_message(path, *args), self.target)

    def send_raw(self, data):
        self.sock.sendto(data, self.target)

    def receive(self, timeout=3.0):
        """(path, args), or None when nothing came in time."""
        self.sock.settimeout(timeout)
        try:
            return osc_parse(self.sock.recv(65536))
        except socket.timeout:
            return None

    def close(self):
        self.sock.close()


OSC_JS = "osc@2.4.5"


def osc_js_modules():
    """A folder whose node_modules holds npm's osc.js, installed once per machine."""
    import pathlib
    import tempfile
    folder = pathlib.Path(tempfile.gettempdir()) / ("quorvane-npm-" + OSC_JS.replace("@", "-"))
    if not (folder / "node_modules" / "osc" / "package.json").exists():
        folder.mkdir(parents=True, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", str(folder), "--no-audit", "--no-fund", "--omit=optional",
                        "--no-save", OSC_JS], check=True, capture_output=True, timeout=300)
    return folder / "node_modules"


class OscJs:
    """npm's osc.js in a node process: sends packets from any loopback address (one port each) and
    hears what comes back to them.

        client = OscJs(links.osc)
        client.send("127.0.0.3", "/quorvane/set", ("i", 300))
        client.bundle("127.0.0.3", due_ms, [("/quorvane/state",)])
        client.heard("127.0.0.3", timeout=1)   # [(address, args, at_ms), ...]
    """

    def __init__(self, osc_port, env=None):
        import os
        import queue
        import threading
        self.osc_port = osc_port
        script = os.path.join(os.path.dirname(__file__), "osc_js_client.js")
        self.proc = subprocess.Popen(["node", script], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     env=dict(env or os.environ, NODE_PATH=str(osc_js_modules())))
        self.lines = queue.Queue()
        self.ports = {}
        self.inbox = {}
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(json.loads(line))

    def _pump(self, timeout):
        import queue
        try:
            m = self.lines.get(timeout=timeout)
        except queue.Empty:
            return False
        if "ready" in m:
            self.ports[m["ready"]] = m["port"]
        elif "to" in m:
            self.inbox.setdefault(m["to"], []).append((m["address"], m["args"], m["at"]))
        return True

    @staticmethod
    def message(address, *args):
        """args: (type, value) pairs, or (type,) for T, F, N and I."""
        bare = {"T": True, "F": False, "N": None, "I": 1}
        return {"address": address, "args": [{"type": a[0], "value": a[1] if len(a) > 1 else bare[a[0]]}
                                             for a in args]}

    def send_packet(self, host, packet):
        self.proc.stdin.write(json.dumps({"from": host, "to": self.osc_port, "packet": packet}) + "\n")
        self.proc.stdin.flush()

    def send(self, host, address, *args):
        self.send_packet(host, self.message(address, *args))

    def bundle(self, host, due_ms, messages):
        """messages: (address, *args) tuples, due at due_ms on the wall clock."""
        self.send_packet(host, {"timeTag": {"native": due_ms}, "packets": [self.message(*m) for m in messages]})

    def port(self, host, timeout=10):
        """The port that sends from host (opened by its first packet)."""
        wait_until(lambda: self._pump(0.05) or host in self.ports, timeout, 0, "osc.js opened no port")
        return self.ports[host]

    def heard(self, host, timeout=1.0, until=None):
        """What came back to host: everything within timeout, or up to the first message for
        which until(address, args) holds."""
        import time
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            got = self.inbox.get(host, [])
            if until and any(until(a, v) for a, v, _ in got):
                break
            self._pump(min(0.05, max(0.0, end - time.monotonic())))
        got = self.inbox.pop(host, [])
        return got

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
