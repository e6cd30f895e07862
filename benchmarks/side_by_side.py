#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Quorvane beside KTimer on a 1600 x 1200 screen (or --screen): wake-ups, CPU, memory, start-up,
and how late the large digits change after each true second. Figures only; nothing is asserted.

    apt-get install --no-install-recommends ktimer    # the peer; the build and CI never need it
    python3 benchmarks/side_by_side.py --build build/ci [--rounds 3] [--seconds 20] [--screen 1920x1080]
    python3 benchmarks/side_by_side.py --build build/ci --also QT_XCB_NO_MITSHM=0   # shared memory on
    python3 benchmarks/side_by_side.py --build build/ci --remote   # also a run with the remote on

Each round runs every contender once, in an order that rotates from round to round: Quorvane as
built, Quorvane with the --also environment (if given), and KTimer. Each run gets a fresh Xvfb
under openbox with a PulseAudio null sink, a private session bus and a stand-in for the desktop's
screen-saver service, as a desktop would have.

Quorvane: exec to the first window mapped (a MapNotify on the root window); SixDigit1600 opened
through the launcher's grid; wake-ups with the panel open and no count; a count-down started by
an XTEST click on Start, stamped after XSync; wake-ups, CPU and RSS while it counts; then, with
nothing else measured, the seconds digit watched through 1 x 1 XGetImage reads of two of its
segments (lower left and bottom: together they change on every step of a digit), woken a little
before each true second (the click + n s) and read back-to-back until they change, the new digit
checked against the count; last, wake-ups while the alarm rings and the digits blink. Then the
same alarm on a 1920 x 1080 and a 3840 x 2160 screen, where the digits are fitted to the screen.
KTimer: the same start-up figure, wake-ups with its window open and no job running, then wake-ups,
CPU and RSS with a two-minute job counting.

A wake-up is a voluntary context switch, summed over all threads (/proc/PID/task/*/status); CPU
is each thread's time on a CPU (/proc/PID/task/*/schedstat, in ns). Absolute CPU moves 2x with
the host's load, so CPU is compared as a ratio to KTimer's in the same round.
"""

import argparse
import ctypes
import os
import select
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
import test_display_layouts as layouts  # noqa: E402
import test_road as road  # noqa: E402
import test_screens as screens  # noqa: E402
from drift import Clicker  # noqa: E402
from harness import digits  # noqa: E402
from harness.image import Image  # noqa: E402
from harness.standins import ScreenSaverService  # noqa: E402

VARIANT = "SixDigit1600"
# KTimer's controls from its client origin: the first job, and its start button.
KTIMER_JOB = (60, 41)
KTIMER_START = (460, 195)
KTIMER_RC = """[Job0]
Command=true
Consecutive=false
Delay={delay}
Loop=false
OneInstance=true
State=0

[Jobs]
Number=1
"""
# Segments of a digit: top, upper right, lower right, bottom, lower left, upper left, middle.
BOTTOM, LOWER_LEFT = 3, 4
SETTLE = 2.0
EARLY = 0.03  # the digit watch wakes this long before each true second

TARGETS = {
    "idle": "<= 1 /s", "counting": "<= 2 /s", "alarm": "<= 25 /s", "cpu_ratio": "<= 0.5x",
    "late_median": "<= 8 ms", "late_worst": "<= 20 ms", "start": "< 50 ms", "rss": "< 50 MB",
}
# The remote control and OSC on free ports, announced nowhere.
REMOTE_ARGS = ["--remote=0", "--osc=0"]
REMOTE_ENV = {"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"}


# ---- the process seen from /proc --------------------------------------------------------------

def threads(pid):
    """{tid: (name, voluntary switches, ns on a CPU)} of every live thread."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                status = f.read()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue  # ended between the listing and the read
        name = status.split("\n", 1)[0].split("\t", 1)[1]
        switches = int(status.split("voluntary_ctxt_switches:")[1].split()[0])
        out[tid] = (name, switches, ns)
    return out


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        line = next(x for x in f if x.startswith("VmRSS:"))
    return int(line.split()[1]) / 1024


def uses_shm(pid):
    """Whether the process has a segment shared with the X server mapped (MIT-SHM): the server
    makes it (memfd:xorg), or the program does (SYSV)."""
    with open(f"/proc/{pid}/maps") as f:
        return any("memfd:xorg" in line or "SYSV" in line for line in f)


class Window:
    """Wake-ups and CPU of a process over a stretch of time."""

    def __init__(self, pid):
        self.pid = pid
        self.before = threads(pid)
        self.started = time.monotonic()

    def end(self):
        after = threads(self.pid)
        wall = time.monotonic() - self.started
        per_thread = {}
        woke, cpu = 0, 0
        for tid, (name, switches, ns) in after.items():
            _, s0, n0 = self.before.get(tid, (name, 0, 0))
            woke += switches - s0
            cpu += ns - n0
            per_thread[name] = per_thread.get(name, 0) + (switches - s0) / wall
        return {"wakeups": woke / wall, "cpu_per_min": cpu / 1e9 / wall * 60, "threads": per_thread}


def measure(pid, seconds):
    window = Window(pid)
    time.sleep(seconds)
    return window.end()


# ---- the X server seen from outside ------------------------------------------------------------

class Watcher(harness.FastScreen):
    """Single pixels and window maps, straight from the X server."""

    SUBSTRUCTURE_NOTIFY = 1 << 19
    MAP_NOTIFY = 19

    def __init__(self, display_name):
        super().__init__(display_name)
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.event = ctypes.create_string_buffer(192)
        self.x.XSelectInput(self.display, self.root, self.SUBSTRUCTURE_NOTIFY)
        self.x.XSync(self.display, 0)

    def first_map(self, timeout):
        """CLOCK_MONOTONIC time of the next window mapped on the root window."""
        fd = self.x.XConnectionNumber(self.display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                if ctypes.c_int.from_buffer(self.event).value == self.MAP_NOTIFY:
                    return time.monotonic()
            select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        raise TimeoutError("no window was mapped")


class StartClicker(Clicker):
    def click_stamped(self, x, y):
        """Clicks at (x, y); the stamp is taken once the server has the release (a button's
        click is its release)."""
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.05)  # the pointer's enter and motion events first
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x11.XSync(self.dpy, 0)
        return time.monotonic()


def start_timed(session, watcher, argv, env=None):
    t0 = time.monotonic()
    program = session.start_program(*argv, env=env)
    mapped = watcher.first_map(timeout=30)
    return program, (mapped - t0) * 1000


# ---- the contenders -----------------------------------------------------------------------------

def hms(seconds):
    return (str(seconds // 3600), str(seconds // 60 % 60), str(seconds % 60))


def run_quorvane(args, layout, env, extra=()):
    variant = next(v for v in layout["variants"] if v["name"] == VARIANT)
    out = {}
    with harness.Session(*args.screen, bus=True) as s, ScreenSaverService(s):
        watcher = Watcher(s.display)
        clicker = StartClicker(s.display)
        try:
            program, out["start"] = start_timed(s, watcher, [os.path.abspath(args.binary), *extra], env)
            pid = program.pid
            display, panel = layouts.open_variant(s, variant)
            harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                               f"{VARIANT} does not cover the screen")
            time.sleep(SETTLE)
            out["idle"] = measure(pid, args.seconds)

            length = int(SETTLE + args.seconds + args.digit_seconds + 3)
            for field, text in zip(("Text1", "Text2", "Text3"), hms(length)):
                layouts.click_panel_control(s, panel, variant, field)
                s.type_text(text)
            shown = "%02d%02d%02d" % tuple(int(t) for t in hms(length))
            if (s.width, s.height) != CLASS_SCREEN:
                time.sleep(1.0)
                variant = fitted(variant, s, panel, shown)
            screen = road.Screen(s, watcher, variant, display)
            harness.wait_until(lambda: screen.read() == shown, 5, 0.1, f"the display never showed {shown}")

            px, py, _, _ = s.window_geometry(panel)
            x, y, w, h = variant["panelControls"]["Command1"]
            clicked = clicker.click_stamped(px + x + w // 2, py + y + h // 2)
            if (s.width, s.height) != CLASS_SCREEN:
                # Counting shows the direction's caption, and the fitted digits make room for it.
                time.sleep(max(0.0, clicked + 1.5 - time.monotonic()))
                variant = fitted(variant, s, panel, "%02d%02d%02d" % tuple(int(t) for t in hms(length - 1)))
                screen = road.Screen(s, watcher, variant, display)
            time.sleep(max(0.0, clicked + SETTLE - time.monotonic()))
            out["counting"] = measure(pid, args.seconds)
            out["rss"] = rss_mb(pid)
            out["shm"] = uses_shm(pid)

            first = int(SETTLE + args.seconds) + 1
            out["late"], out["wrong"], out["read"] = watch_digits(
                watcher, variant, screen.origin, clicked, length, first, first + args.digit_seconds - 1,
                args.pause_ms / 1000)
            # The end is found one tick after 00:00:00; then the alarm rings and the digits blink.
            time.sleep(max(0.0, clicked + length + 1 + SETTLE - time.monotonic()))
            out["blinking"] = blinks(screen)
            out["alarm"] = measure(pid, args.seconds)
            program.stop()
        finally:
            clicker.close()
            watcher.close()
    return out


RINGING_SCREENS = [(1920, 1080), (3840, 2160)]
CLASS_SCREEN = (1600, 1200)


def fitted(variant, session, panel, text):
    """The variant's layout as it stands on a screen of another size, grown and centred: the
    factor and the left edge from the red digits showing `text` (the captions lie within their
    width), the top from the first colon's upper dot (the direction's caption may stand above the
    digits, the unit names below)."""
    fast = harness.FastScreen(session.display)
    try:
        shot = fast.shot(session.width, session.height)
    finally:
        fast.close()
    assert shot.stride == session.width * 4
    rgb = bytearray(session.width * session.height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = shot.data[2::4], shot.data[1::4], shot.data[0::4]
    image = Image(session.width, session.height, bytes(rgb))
    left, _, right, _ = screens.red_box(image, (0, 0, session.width, session.height),
                                        session.frame_geometry(panel))
    x0, _, x1, _ = screens.digits_box(variant, text)
    factor = (right - left) / (x1 - x0)
    ox = round(left - x0 * factor)
    dx, dy, dw, dh = min(variant["dots"], key=lambda d: (d[0], d[1]))
    column = ox + round((dx + dw / 2) * factor)
    runs, start = [], None
    for y in range(session.height):
        red = digits.is_red(shot.pixel(column, y))
        if red and start is None:
            start = y
        elif not red and start is not None:
            runs.append((start, y - start))
            start = None
    top = next(y for y, h in runs if abs(h - dh * factor) <= 0.3 * dh * factor + 2)
    return screens.scaled(variant, factor, (ox, round(top - dy * factor)))


def run_quorvane_ringing(args, layout, env, width, height):
    """Wake-ups while the alarm of a three-second count rings and its digits blink, on a screen
    that is not the class screen: the digits fitted to it, the lower band out of sight."""
    variant = next(v for v in layout["variants"] if v["name"] == VARIANT)
    with harness.Session(width, height, bus=True) as s, ScreenSaverService(s):
        program = s.start_program(os.path.abspath(args.binary), env=env)
        launcher = s.find_window("Form1024", timeout=30)
        s.click_twips(launcher, *road.COMMAND1)
        display, panel = s.find_window(VARIANT), s.find_window(variant["panel"])
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, width, height), 10, 0.1,
                           f"{VARIANT} does not cover the screen")
        harness.wait_until(lambda: s.focused_role() == variant["panel"], 10, 0.1, "the panel has no keyboard")
        s.type_text("3")
        px, py, _, _ = s.window_geometry(panel)
        x, y, w, h = variant["panelControls"]["Command1"]
        s.click_px(px + x + w // 2, py + y + h // 2)
        time.sleep(4 + SETTLE)
        out = measure(program.pid, args.seconds)
        program.stop()
    return out


def watch_digits(watcher, variant, origin, clicked, length, first, last, pause):
    """Lateness in s of each change of the seconds digit after clicked + n, n = first..last; the
    number of changes that showed a wrong digit or came before the watch woke; the time from one
    read of the two segments to the next (the resolution). The pause between reads leaves the X
    server to the program: read back-to-back, the watch takes the server's time slices and delays
    the program's larger requests by up to a slice (about 20 ms)."""
    ox, oy = origin
    every = [e for g in variant["segments"] for e in g]
    units = variant["segments"][0]  # Seg1 is the rightmost digit
    points = [digits.sample_point(e, [o for o in every if o is not e]) for e in units]
    watched = [(ox + points[i][0], oy + points[i][1]) for i in (LOWER_LEFT, BOTTOM)]

    def state():
        return tuple(digits.is_red(watcher.pixel(x, y)) for x, y in watched)

    def digit():
        lit = tuple(1 if digits.is_red(watcher.pixel(ox + x, oy + y)) else 0 for x, y in points)
        return digits.DIGITS.get(lit, "?")

    late, wrong, reads, reading = [], 0, 0, 0.0
    for n in range(first, last + 1):
        due = clicked + n
        time.sleep(max(0.0, due - EARLY - time.monotonic()))
        before = state()
        if digit() != str((length - n + 1) % 10):
            wrong += 1  # already changed, or showing something else
            continue
        woke = time.monotonic()
        while True:
            now = time.monotonic()
            reads += 1
            if state() != before:
                break
            if now > due + 0.5:
                now = None
                break
            time.sleep(pause)
        reading += time.monotonic() - woke
        if now is None or digit() != str((length - n) % 10):
            wrong += 1
            continue
        late.append(now - due)
    return late, wrong, reading / max(reads, 1)


def blinks(screen):
    """Whether the digits go dark within a second."""
    end = time.monotonic() + 1.0
    while time.monotonic() < end:
        if screen.read() == digits.DARK:
            return True
        time.sleep(0.02)
    return False


def run_ktimer(args):
    out = {}
    with harness.Session(*args.screen, bus=True) as s, ScreenSaverService(s):
        os.makedirs(s.env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(s.env["XDG_CONFIG_HOME"], "ktimerrc"), "w") as f:
            f.write(KTIMER_RC.format(delay=int(2 * SETTLE + 2 * args.seconds + 60)))
        watcher = Watcher(s.display)
        try:
            program, out["start"] = start_timed(s, watcher, [args.ktimer])
            pid = program.pid
            window = harness.wait_until(lambda: s.windows(pid=pid), 20, 0.1, "no KTimer window")[0]
            time.sleep(SETTLE)
            out["idle"] = measure(pid, args.seconds)
            x0, y0 = s.window_client_origin(window)
            s.click_px(x0 + KTIMER_JOB[0], y0 + KTIMER_JOB[1])
            s.click_px(x0 + KTIMER_START[0], y0 + KTIMER_START[1])
            time.sleep(SETTLE)
            out["counting"] = measure(pid, args.seconds)
            out["rss"] = rss_mb(pid)
            program.stop()
        finally:
            watcher.close()
    return out


# ---- the report ---------------------------------------------------------------------------------

def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def spread(values, fmt):
    """"median (min-max)" of a list of figures."""
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    if isinstance(values[0], str):
        return "/".join(sorted(set(values)))
    m = fmt.format(statistics.median(values))
    if len(values) == 1 or min(values) == max(values):
        return m
    return f"{m} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def report(results, names):
    rows = []

    def row(label, target, fmt, pick, runs=None):
        cells = [spread([pick(*r) for r in (runs(n) if runs else zip(results[n]))], fmt) for n in names]
        rows.append([label, target] + cells)

    def same_round(n):
        return zip(results[n], results["KTimer"])

    row("start: exec to first window mapped, ms", TARGETS["start"], "{:.0f}", lambda r: r["start"])
    row("wake-ups/s, panel open, no count", TARGETS["idle"], "{:.1f}", lambda r: r["idle"]["wakeups"])
    row("wake-ups/s, counting", TARGETS["counting"], "{:.1f}", lambda r: r["counting"]["wakeups"])
    row("wake-ups/s, alarm ringing", TARGETS["alarm"], "{:.1f}",
        lambda r: r["alarm"]["wakeups"] if "alarm" in r else None)
    for w, h in RINGING_SCREENS:
        key = f"alarm {w}x{h}"
        row(f"wake-ups/s, alarm ringing, {w} x {h}", TARGETS["alarm"], "{:.1f}",
            lambda r, key=key: r[key]["wakeups"] if key in r else None)
    row("CPU counting, CPU-s per minute", "", "{:.3f}", lambda r: r["counting"]["cpu_per_min"])
    row("CPU counting, x KTimer's (same round)", TARGETS["cpu_ratio"], "{:.2f}x",
        lambda r, k: r["counting"]["cpu_per_min"] / k["counting"]["cpu_per_min"], same_round)
    row("RSS counting, MB", TARGETS["rss"], "{:.1f}", lambda r: r["rss"])
    row("digits after the true second, median ms", TARGETS["late_median"], "{:.1f}",
        lambda r: statistics.median(r["late"]) * 1000 if r.get("late") else None)
    row("digits after the true second, worst ms", TARGETS["late_worst"], "{:.1f}",
        lambda r: max(r["late"]) * 1000 if r.get("late") else None)
    row("  (digit watch: one read to the next, ms)", "", "{:.2f}",
        lambda r: r["read"] * 1000 if "read" in r else None)
    row("digit changes missed or wrong", "0", "{:.0f}", lambda r: r.get("wrong"))
    row("digits blink while the alarm rings", "yes", "{}",
        lambda r: ("yes" if r["blinking"] else "no") if "blinking" in r else None)
    row("MIT-SHM in use", "", "{}", lambda r: ("yes" if r["shm"] else "no") if "shm" in r else None)

    header = ["", "target"] + names
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for r in [header] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    print("(median of the rounds; lowest-highest in brackets when they differ)")

    print("\nwake-ups/s by thread, 0.2/s and more (median of the rounds):")
    for n in names:
        for phase in ["idle", "counting", "alarm"] + [f"alarm {w}x{h}" for w, h in RINGING_SCREENS]:
            runs = [r[phase]["threads"] for r in results[n] if phase in r]
            seen = {t for r in runs for t in r}
            rates = sorted(((med([r.get(t, 0) for r in runs]), t) for t in seen), reverse=True)
            top = [f"{t} {v:.1f}" for v, t in rates if v >= 0.2]
            if top:
                print(f"  {n}, {phase}: " + ", ".join(top))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/ci")
    parser.add_argument("--binary", help="the program (default: BUILD/src/quorvane)")
    parser.add_argument("--ktimer", default="/usr/bin/ktimer")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20, help="length of each measured stretch")
    parser.add_argument("--digit-seconds", type=int, default=15, help="true seconds watched on the digits")
    parser.add_argument("--pause-ms", type=float, default=0.5, help="digit watch: pause between reads")
    parser.add_argument("--also", metavar="VAR=VALUE", action="append", default=[],
                        help="run Quorvane a second time per round with this environment")
    parser.add_argument("--screen", default="1600x1200", help="the screen of the main runs, WxH")
    parser.add_argument("--realtime", action="store_true",
                        help="run everything (X server, window manager, buses, sound server, contenders, "
                             "this script) at real-time priority, as on an idle host when the host is busy")
    parser.add_argument("--remote", action="store_true",
                        help="run Quorvane once more per round with the remote control and OSC on")
    args = parser.parse_args()
    args.screen = tuple(int(n) for n in args.screen.split("x"))
    args.binary = args.binary or os.path.join(args.build, "src", "quorvane")
    if not os.path.exists(args.ktimer):
        sys.exit(f"{args.ktimer} is missing: apt-get install --no-install-recommends ktimer")
    layout = digits.load_layout(os.path.join(args.build, "tests", "display", "quorvane_layoutdump"))
    if args.realtime:
        # Inherited by every process the sessions start: the host's other work waits for ours,
        # while the kernel still keeps 5 % of each second for it.
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(10))

    def quorvane(env):
        out = run_quorvane(args, layout, env)
        for w, h in RINGING_SCREENS:
            out[f"alarm {w}x{h}"] = run_quorvane_ringing(args, layout, env, w, h)
        return out

    contenders = [("Quorvane", lambda: quorvane(None))]
    if args.also:
        env = dict(a.split("=", 1) for a in args.also)
        contenders.append((" ".join(args.also), lambda: quorvane(env)))
    if args.remote:
        contenders.append(("Quorvane, remote and OSC on",
                            lambda: run_quorvane(args, layout, REMOTE_ENV, REMOTE_ARGS)))
    contenders.append(("KTimer", lambda: run_ktimer(args)))
    results = {name: [] for name, _ in contenders}
    for r in range(args.rounds):
        order = contenders[r % len(contenders):] + contenders[:r % len(contenders)]
        for name, run in order:
            print(f"round {r + 1}: {name} ...", file=sys.stderr, flush=True)
            results[name].append(run())
    print(f"\n{VARIANT} at {args.screen[0]} x {args.screen[1]}, {args.rounds} rounds, {args.seconds:.0f} s per stretch, "
          f"{args.digit_seconds} seconds watched on the digits per round\n")
    report(results, [name for name, _ in contenders])
    return 0


if __name__ == "__main__":
    sys.exit(main())
