# SPDX-License-Identifier: GPL-3.0-or-later
"""python3 -m harness run [--size WxH] [--dpi N] [--no-wm] [--no-pulse] [--sound-server pipewire]
                         [--bus] -- command...

Runs the command inside a fresh session and exits with its exit code.
"""

import argparse
import subprocess
import sys

from . import procs
from .session import Session


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m harness")
    sub = parser.add_subparsers(dest="action", required=True)
    run = sub.add_parser("run", help="run a command inside a session")
    run.add_argument("--size", default="1024x768", help="screen size, WxH")
    run.add_argument("--dpi", type=int, default=None, help="Xft.dpi for Qt")
    run.add_argument("--no-wm", action="store_true", help="no window manager")
    run.add_argument("--no-pulse", action="store_true", help="no sound server")
    run.add_argument("--sound-server", choices=("pulseaudio", "pipewire"), default="pulseaudio")
    run.add_argument("--bus", action="store_true", help="a private session bus")
    run.add_argument("--timing", action="store_true", help="print the session start-up time")
    run.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    width, height = (int(v) for v in args.size.lower().split("x"))
    with Session(width, height, dpi=args.dpi, wm=not args.no_wm, pulse=not args.no_pulse,
                 bus=args.bus, sound_server=args.sound_server) as s:
        if args.timing:
            print(f"harness: session up in {s.startup_seconds:.2f} s", file=sys.stderr, flush=True)
        with open("/dev/null", "rb") as devnull:
            proc = procs.spawn(command, env=s.env, stdin=devnull)
        try:
            return proc.wait()
        finally:
            procs.stop(proc)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
