#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The remote control on a venue's hostile network, printed, never asserted: the attacks of the
hostile network test (tests/e2e/harness/hostile.py), each for longer, one after another against
one program with SixDigit1024 counting on a 1024 x 768 Xvfb under openbox, in a network namespace
of its own (attacker 127.0.0.2, the stage manager's client 127.0.0.3, phones 127.0.0.4).

Per attack: the control client's requests answered and their p50/p99 (a new connection's GET of
the state or of /control, and the state over a kept WebSocket, one every 50 ms); the program's
RSS before, at its peak (VmHWM) and after (once open files and RSS are back, or 20 s); the
seconds digit's lateness on the X server after each true second (the Start click's stamp plus n
seconds), as an upper bound: the first read that saw the new digit was answered then.

    python3 benchmarks/hostile.py [--build build/ci] [--seconds 30] [--only OSC]
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
import test_hostile  # noqa: E402
import test_road as road  # noqa: E402
from harness import digits, hostile  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--binary", help="the program (default: BUILD/src/quorvane)")
    parser.add_argument("--seconds", type=float, default=30, help="length of each attack")
    parser.add_argument("--only", help="the attacks whose name holds this text (e.g. OSC)")
    args = parser.parse_args()
    isolated = hostile.isolate()
    binary = os.path.abspath(args.binary or os.path.join(args.build, "src", "quorvane"))
    road._layout = digits.load_layout(os.path.join(args.build, "tests", "display", "quorvane_layoutdump"))

    results = []
    with harness.Session(width=1024, height=768) as s:
        app = s.start_program(binary, "--remote=0", "--osc=0", env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"})
        links, watch = test_hostile.set_stage(s, app)
        try:
            hostile.control_works(links.port, links.control)
            for attack in [a for a in hostile.ATTACKS if not args.only or args.only in a.name]:
                print(f"{attack.name} ...", file=sys.stderr, flush=True)
                results.append(hostile.run_attack(app, links, watch, attack, args.seconds))
                if not app.running():
                    break
        finally:
            watch.close()

    print(f"\nEach attack {args.seconds:.0f} s (the churn: 2,000 connections), "
          f"{'in a network namespace' if isolated else 'tools from 127.0.0.1 (no namespace)'}:\n")
    print(hostile.table(results))
    print("\nThe attackers' side:\n")
    print(hostile.outcomes(results))
    failed = [f"{r.attack.name}: {r.after_check}" for r in results if r.after_check]
    if failed:
        print("\nAfter the attack, a page load, a GET or a WebSocket hello failed:\n- " + "\n- ".join(failed))


if __name__ == "__main__":
    main()
