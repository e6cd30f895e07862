// SPDX-License-Identifier: GPL-3.0-or-later
// An OSC client nobody on the project wrote (npm's osc.js), driven over stdin and stdout by
// harness/remote.py's OscJs: each line in is one JSON packet to send, each line out one message
// heard. One UDP port per local address, opened on first use, sends and listens.
//
//   in:  {"from": "127.0.0.3", "to": 8471, "packet": {"address": "/quorvane/set",
//         "args": [{"type": "i", "value": 300}]}}
//        a bundle: "packet": {"timeTag": {"native": <ms since the epoch>}, "packets": [...]}
//   out: {"ready": "127.0.0.3", "port": 40123}
//        {"to": "127.0.0.3", "address": "/quorvane/time", "args": ["00:05:00"], "at": <ms>}
//        {"error": "…"}
"use strict";
const osc = require("osc");
const readline = require("readline");

const now = () => performance.timeOrigin + performance.now();
const ports = new Map();

function open(host) {
    return new Promise((resolve, reject) => {
        const port = new osc.UDPPort({localAddress: host, localPort: 0, metadata: false});
        port.on("ready", () => {
            console.log(JSON.stringify({ready: host, port: port.socket.address().port}));
            resolve(port);
        });
        port.on("message", (message) => {
            console.log(JSON.stringify({to: host, address: message.address, args: message.args, at: now()}));
        });
        port.on("error", (e) => console.log(JSON.stringify({error: String(e)})));
        port.open();
    });
}

const lines = readline.createInterface({input: process.stdin});
let queue = Promise.resolve();
lines.on("line", (line) => {
    const order = JSON.parse(line);
    queue = queue.then(async () => {
        if (!ports.has(order.from))
            ports.set(order.from, await open(order.from));
        // Blobs come as arrays of bytes.
        const blobs = (p) => {
            for (const a of p.args || [])
                if (a.type === "b")
                    a.value = Uint8Array.from(a.value);
            (p.packets || []).forEach(blobs);
        };
        blobs(order.packet);
        ports.get(order.from).send(order.packet, "127.0.0.1", order.to);
    }).catch((e) => console.log(JSON.stringify({error: String(e)})));
});
lines.on("close", () => process.exit(0));
