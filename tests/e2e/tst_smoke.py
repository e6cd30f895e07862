# SPDX-License-Identifier: GPL-3.0-or-later
"""The program starts on a real X server and shows its launcher."""

import harness


class Smoke(harness.SessionTestCase):
    def test_launcher_appears(self):
        app = self.start()
        wid = self.session.find_window("Form1024", timeout=20)
        self.assertEqual(self.session.window_title(wid), "24Hour Timer Welcome")
        self.assertTrue(self.session.is_viewable(wid))
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
