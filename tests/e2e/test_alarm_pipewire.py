# SPDX-License-Identifier: GPL-3.0-or-later
"""The alarm under PipeWire (pipewire, WirePlumber, pipewire-pulse), as heard on the null sink's
monitor: repeated alarms, and each part of the server killed and restarted while it rings.
Throughout, a watcher asks the server (`pactl info`) every 100 ms: it must answer within 1 s
whenever it is up (not while the test takes it down and brings it back).

    python3 test_alarm_pipewire.py --binary <quorvane> --probe <alarmprobe> [--rounds 5]
"""

import argparse
import sys
import threading
import time

import harness

PROBE = harness.probe_option()
_parser = argparse.ArgumentParser(add_help=False)
_parser.add_argument("--rounds", type=int, default=5)
ARGS, sys.argv[1:] = _parser.parse_known_args(sys.argv[1:])



class AnswerWatch:
    """Asks the server every 100 ms in the background; slow or missing answers are kept.

    A client that connects in the very moment WirePlumber dies is never answered (PipeWire
    0.3.65, with no program of ours running), and one that connects while WirePlumber starts
    again and the sink is set up anew may wait seconds on a loaded machine; so the watch holds
    its questions from the kill until the server is back with its sink (paused())."""

    def __init__(self, server):
        self.server = server
        self.slow = []
        self.asked = 0
        self._stop = threading.Event()
        self._idle = threading.Event()
        self._idle.set()
        self._hold = threading.Lock()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            with self._hold:
                took = self.server.answer_time(timeout=1.0)
            self.asked += 1
            if took is None:
                self.slow.append(time.strftime("%T"))
            self._stop.wait(0.1)

    def paused(self):
        return self._hold

    def close(self):
        self._stop.set()
        self._thread.join(5)


class PipeWireAlarm(harness.SessionTestCase):
    session_options = {"wm": False, "sound_server": "pipewire"}

    def setUp(self):
        super().setUp()
        self.server = self.session.sound
        self.watch = AnswerWatch(self.server)
        self.addCleanup(self.watch.close)
        self.probe = harness.AlarmProbe(self.session, PROBE)
        self.addCleanup(self.probe.close)

    def tearDown(self):
        self.watch.close()
        sys.stderr.write(f"--- alarmprobe stderr ---\n{self.probe.log()}")
        self.assertEqual(self.watch.slow, [], f"the server did not answer within 1 s "
                                             f"({len(self.watch.slow)} of {self.watch.asked} times)")
        super().tearDown()

    def test_thirty_alarms_heard_and_stopped(self):
        with harness.Recorder(self.session) as rec:
            rec.wait_ready()
            for cycle in range(1, 31):
                mark = rec.now()
                self.probe.play()
                onset = harness.wait_until(lambda: rec.heard(after=mark), 5, 0.02, f"alarm {cycle} was not heard")
                harness.wait_until(lambda: rec.position() > onset + 0.2, 5, 0.02, "recording stalled")
                stop = rec.now()
                self.probe.stop()
                harness.wait_until(lambda: rec.position() > stop + 0.3, 5, 0.02, "recording stalled")
                last = harness.last_sound(harness.loudness(rec.samples(), 10), harness.SILENT_DB, after=stop)
                if last is not None:
                    self.assertLess(last - stop, 0.1, f"alarm {cycle} still heard after its stop")

    def restarts(self, parts):
        """Kills the parts while the alarm rings, starts what died again; the alarm is heard
        within 3 s of the server answering with its sink, without a call from us."""
        self.probe.play()
        resumed = []
        for round_ in range(1, ARGS.rounds + 1):
            with self.watch.paused():
                self.server.kill(*parts)
                time.sleep(0.2)
                self.server.restart()
                self.server.wait_ready()
            back = time.monotonic()
            with harness.Recorder(self.session) as rec:
                rec.wait_ready()
                onset = harness.wait_until(
                    rec.heard, max(1.0, back + 3.5 - time.monotonic()), 0.02,
                    f"round {round_}: not heard within 3 s of the server's return")
                # The recording may have begun after the sound: then the alarm came earlier still.
                resumed.append(rec.moment(onset) - back)
                self.assertLess(resumed[-1], 3.0, f"round {round_}")
        sys.stderr.write(f"{'+'.join(parts)} restarted: heard again at most {max(resumed):.2f} s after "
                         f"the server answered (median {sorted(resumed)[len(resumed) // 2]:.2f} s)\n")

    def test_pipewire_restarted_while_ringing(self):
        self.restarts(["pipewire"])

    def test_wireplumber_restarted_while_ringing(self):
        self.restarts(["wireplumber"])

    def test_pipewire_pulse_restarted_while_ringing(self):
        self.restarts(["pipewire-pulse"])

    def test_all_three_restarted_while_ringing(self):
        self.restarts(["pipewire", "wireplumber", "pipewire-pulse"])


if __name__ == "__main__":
    harness.main()
