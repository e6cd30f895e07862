# SPDX-License-Identifier: GPL-3.0-or-later
"""The launcher of the real program on an X server with a window manager and a sound server."""

import harness
from harness import procs
from harness.sound import Recorder, loudness, spans
from harness.standins import ScreenSaverService

# The launcher's client area: 8400 x 6030 twips.
LAUNCHER_SIZE = (560, 402)
COMMAND1 = (2595, 3720, 3480, 330)
COMMAND4 = (2610, 3300, 3450, 360)  # "About Quorvane"
GRID_SWITCH = (-15, -15, 315, 330)
# The hidden grid's "1024 Form" of the six-digit column.
LABEL5 = (8175, 5415, 195, 195)


def beep_onsets(recorder, after):
    """Start times of the separate sounds recorded after `after` seconds."""
    return [start for start, _ in spans(loudness(recorder.samples()), -40.0, 0.3) if start >= after]


class Launcher(harness.SessionTestCase):
    def test_appears_centred_and_stays_there(self):
        self.start()
        wid = self.session.find_window("Form1024", timeout=20)
        self.assertEqual(self.session.window_title(wid), "24Hour Timer Welcome")
        x, y, width, height = self.session.window_geometry(wid)
        self.assertEqual((width, height), LAUNCHER_SIZE)
        self.assertAlmostEqual(x + width / 2, 1024 / 2, delta=1)
        self.assertAlmostEqual(y + height / 2, 768 / 2, delta=1)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.session.window_state(wid))

        self.session.run(["xdotool", "windowmove", str(wid), "10", "10"], check=False)
        procs.wait_until(lambda: self.session.window_geometry(wid)[:2] == (x, y), 5,
                         message="the launcher stayed where it was moved to")

    def test_second_copy_only_says_so_and_ends(self):
        first = self.start()
        launcher = self.session.find_window("Form1024", timeout=20)
        second = self.start()
        box = self.session.find_window_by_title("Fallout[]", timeout=20)
        self.assertTrue(second.running())
        self.assertEqual(self.session.find_windows("Form1024", pid=second.pid), [])

        self.session.activate(box)
        self.session.key("Return")
        self.assertEqual(second.wait(10), 0)
        self.assertTrue(first.running())
        self.assertTrue(self.session.is_viewable(launcher))

    def test_grid_revealed_after_the_about_window(self):
        s = self.session
        self.start()
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *COMMAND4)
        s.find_window("frmAbout", timeout=10)
        s.key("Escape")
        harness.wait_until(lambda: not s.find_windows("frmAbout"), 10, 0.1, "Escape left the about window")

        s.click_twips(launcher, *GRID_SWITCH)
        x, y = s.window_geometry(launcher)[:2]
        left, top = s.twips_to_px(LABEL5[0]) + 2, s.twips_to_px(LABEL5[1]) + 2  # beside its text
        harness.wait_until(lambda: s.screenshot().pixel(x + left, y + top)[0] > 200, 5, 0.2,
                           "the corner did not reveal the grid")
        s.click_twips(launcher, *LABEL5)
        s.find_window("SixDigit1024", timeout=10)

    def test_about_window_outer_size(self):
        s = self.session
        self.start()
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *COMMAND4)
        about = s.find_window("frmAbout", timeout=10)
        # 8775 x 5430 twips, caption and border included, centred over the launcher.
        outer = (s.twips_to_px(8775), s.twips_to_px(5430))
        try:
            harness.wait_until(lambda: s.frame_geometry(about)[2:] == outer, 5, 0.1)
        except TimeoutError:
            self.fail(f"the about window's frame is {s.frame_geometry(about)}, not {outer}")
        x, y, w, h = s.frame_geometry(about)
        lx, ly, lw, lh = s.frame_geometry(launcher)
        self.assertAlmostEqual(x + w / 2, lx + lw / 2, delta=1)
        self.assertAlmostEqual(y + h / 2, ly + lh / 2, delta=1)

    def test_beeps_each_second_while_the_screen_saver_runs(self):
        self.start()
        self.session.find_window("Form1024", timeout=20)
        check_beats_while_on(self, self.session.screen_saver)


class LauncherOnADesktop(harness.SessionTestCase):
    session_options = {"bus": True}

    def test_beeps_each_second_while_the_desktops_saver_runs(self):
        with ScreenSaverService(self.session) as desktop:
            self.start()
            self.session.find_window("Form1024", timeout=20)
            harness.wait_until(lambda: desktop.calls("GetActive"), 10, 0.1, "the desktop was never asked")
            check_beats_while_on(self, desktop.set_active)
            # Told by the desktop's signal; never asked again.
            self.assertEqual(desktop.calls("GetActive"), ["GetActive"])


def check_beats_while_on(test, turn_saver):
    """A beep each second while turn_saver(True) has put a saver on; none once turn_saver(False)
    has put it off."""
    with Recorder(test.session) as recorder:
        recorder.wait_ready()
        on = recorder.now()
        turn_saver(True)
        procs.wait_until(lambda: len(beep_onsets(recorder, on)) >= 4, 15,
                         message="fewer than four beeps while the screen saver ran")
        turn_saver(False)
        off = recorder.now()
        onsets = beep_onsets(recorder, on)
        gaps = [b - a for a, b in zip(onsets, onsets[1:])]
        for gap in gaps:
            test.assertAlmostEqual(gap, 1.0, delta=0.25, msg=f"beeps at {onsets}")

        procs.wait_until(lambda: recorder.position() > off + 2.5, 10)
        # A beep under way when the saver went off may still end; none may start later.
        test.assertEqual([t for t in beep_onsets(recorder, off) if t > off + 0.3], [])


class WideScreen(harness.SessionTestCase):
    session_options = {"width": 1280, "height": 1024}

    def test_six_digits_open_the_1280_window(self):
        self.start()
        wid = self.session.find_window("Form1024", timeout=20)
        x, y, width, height = self.session.window_geometry(wid)
        self.assertAlmostEqual(x + width / 2, 640, delta=1)
        self.assertAlmostEqual(y + height / 2, 512, delta=1)
        self.session.click_twips(wid, *COMMAND1)
        self.session.find_window("SixDigit1280", timeout=20)


if __name__ == "__main__":
    harness.main()
