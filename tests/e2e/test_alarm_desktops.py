# SPDX-License-Identifier: GPL-3.0-or-later
"""The alarm on the sound set-ups desktops have, under PulseAudio and under PipeWire, as heard on
the null sink's monitor: the desktop's settings for event sounds, a mixer's mute of one alarm, a
machine whose only output is the server's stand-in.

    python3 test_alarm_desktops.py --binary <quorvane> --probe <alarmprobe>
"""

import re
import time

import harness

PROBE = harness.probe_option()


def sink_inputs(session):
    """[{index, mute, volume (% of the first channel), role, name}] as `pactl list` tells them."""
    found = []
    for block in session.sound.pactl("list", "sink-inputs").split("Sink Input #")[1:]:
        role = re.search(r'media\.role = "([^"]*)"', block)
        app = re.search(r'application\.name = "([^"]*)"', block)
        found.append({
            "index": block.split("\n", 1)[0].strip(),
            "mute": re.search(r"Mute: (\w+)", block).group(1) == "yes",
            "volume": int(re.search(r"Volume: [^\n]*?(\d+)%", block).group(1)),
            "role": role.group(1) if role else None,
            "app": app.group(1) if app else None,
        })
    return found


def event_stream(session):
    """An event sound playing, as a desktop plays its system sounds; ended with .kill()."""
    proc = harness.procs.spawn(["paplay", "--property=media.role=event", "--raw", "--rate=44100",
                                "--channels=1", "--format=s16le", "/dev/zero"],
                               env=session.env)
    def stream():
        return next((s for s in sink_inputs(session) if s["role"] == "event"), None)

    harness.wait_until(stream, 10, 0.05, "the event sound did not start")
    time.sleep(1.0)  # WirePlumber applies what it keeps a moment after the stream appears
    return proc, stream()


def set_event_sounds(session, mute=None, volume=None):
    """Event sounds muted or turned down as a desktop's sound settings do it: on a stream of the
    event role while it plays, which the server keeps for the role."""
    proc, stream = event_stream(session)
    if mute is not None:
        session.sound.pactl("set-sink-input-mute", stream["index"], "1" if mute else "0")
    if volume is not None:
        session.sound.pactl("set-sink-input-volume", stream["index"], f"{volume}%")
    time.sleep(1.5)  # WirePlumber saves a second after the change
    harness.procs.stop(proc)


def alarm_stream(session):
    return harness.wait_until(
        lambda: next((s for s in sink_inputs(session) if s["app"] == "Quorvane" and s["role"] != "event"),
                     None), 10, 0.05, "no alarm stream")


class AlarmHeard:
    """Plays the alarm on a probe and measures its level over its first second."""

    def heard_level(self, probe, seconds=1.0):
        with harness.Recorder(self.session) as rec:
            rec.wait_ready()
            mark = rec.now()
            probe.play()
            onset = harness.wait_until(lambda: rec.heard(after=mark), 5, 0.05, "the alarm was not heard")
            harness.wait_until(lambda: rec.position() > onset + seconds, 10, 0.05, "recording stalled")
            samples = rec.samples()
        probe.stop()
        rate = harness.sound.RATE
        return harness.rms_db(samples[int(onset * rate):int((onset + seconds) * rate)])


class DesktopSettings(AlarmHeard, harness.SessionTestCase):
    """One server's desktop settings (a subclass per server, below)."""

    session_options = {"wm": False, "sound_settings": True}

    def fresh_session(self, **options):
        """A new server in place of the test's: nothing kept from before."""
        self.session.close()
        self.session = harness.Session(**{**self.session_options, **options}).__enter__()
        self.addCleanup(self.session.close)
        return self.session

    def probe(self):
        probe = harness.AlarmProbe(self.session, PROBE)
        self.addCleanup(probe.close)
        return probe

    def test_event_sound_settings_leave_the_alarm_alone(self):
        for row, setting, expect in (("muted", {"mute": True}, (True, 100)),
                                     ("at 10 %", {"volume": 10}, (False, 10))):
            with self.subTest(row):
                if row != "muted":
                    self.fresh_session()
                probe = self.probe()
                before = self.heard_level(probe)
                set_event_sounds(self.session, **setting)
                after = self.heard_level(probe)
                self.assertLess(abs(after - before), 1.0, f"{before:.1f} dB, then {after:.1f} dB")
                # The user's setting is as the user left it.
                proc, stream = event_stream(self.session)
                harness.procs.stop(proc)
                self.assertEqual((stream["mute"], stream["volume"]), expect)
                probe.close()

    def test_a_mixer_mute_silences_that_alarm_only(self):
        probe = self.probe()
        full = self.heard_level(probe)
        with harness.Recorder(self.session) as rec:
            rec.wait_ready()
            probe.play()
            stream = alarm_stream(self.session)
            # A user hears it ring before reaching for the mixer; meanwhile the server's kept
            # settings have been undone.
            time.sleep(2.0)
            self.session.sound.pactl("set-sink-input-mute", stream["index"], "1")
            muted = rec.now() + 0.3
            harness.wait_until(lambda: rec.position() > muted + 1.0, 10, 0.05, "recording stalled")
            levels = harness.loudness(rec.samples(), 10)
        self.assertIsNone(harness.last_sound(levels, harness.SILENT_DB, after=muted), "the mute did not hold")
        probe.stop()
        time.sleep(1.5)  # the mute is saved for the stream's kind meanwhile
        self.assertLess(abs(self.heard_level(probe) - full), 1.0, "the next alarm was not as loud")

    def test_the_stand_in_sink_is_no_sound_card(self):
        s = self.fresh_session(wm=True, sound_card=False)
        self.assertEqual(s.sound.sinks(), ["auto_null"])
        app = self.start()
        box = s.find_window_by_title("Alarm Clock", timeout=20)
        s.activate(box)
        s.key("Return")
        s.find_window("Form1024", timeout=20)
        self.assertTrue(app.running())
        probe = self.probe()
        self.assertEqual(probe.outputs, 0)
        # A sound card comes: the next alarm is heard on it.
        s.sound.pactl("load-module", "module-null-sink", "sink_name=test_sink")
        harness.wait_until(lambda: s.sound.default_sink() == "test_sink", 10, 0.1,
                           "the new sink did not become the default")
        self.assertEqual(probe.count(), 1)
        self.assertGreater(self.heard_level(probe), -20)


class PulseAudioDesktop(DesktopSettings):
    session_options = {**DesktopSettings.session_options, "sound_server": "pulseaudio"}


class PipeWireDesktop(DesktopSettings):
    session_options = {**DesktopSettings.session_options, "sound_server": "pipewire"}


del DesktopSettings  # only its subclasses run

if __name__ == "__main__":
    harness.main()
