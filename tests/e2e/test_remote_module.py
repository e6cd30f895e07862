# SPDX-License-Identifier: GPL-3.0-or-later
"""The remote control costs nothing until it is turned on: while it is off the real program maps
no network library and not the remote control's module, with a timer open and its Remote window
shown; turned on from that window, the module is mapped and the API answers on loopback.

    python3 test_remote_module.py --binary build/src/quorvane
"""

import configparser
import os
import socket

import harness
import test_road as road
from harness import remote

# What only the remote control needs: Qt's network modules, OSC, QR codes, mDNS, MQTT, and the module.
NETWORK = ("libQt6Network.", "libQt6HttpServer.", "libQt6WebSockets.", "liblo.", "libqrencode.",
           "libavahi-client.", "libmosquitto.", "libquorvane_remote.")


def remote_files_mapped(pid):
    """The file names of what the process has mapped of NETWORK."""
    with open(f"/proc/{pid}/maps") as f:
        names = {os.path.basename(line.split()[-1]) for line in f if "/" in line}
    return sorted(n for n in names if n.startswith(NETWORK))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class RemoteModule(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}

    def settings_path(self):
        return os.path.join(self.session.env["XDG_CONFIG_HOME"], "Quorvane", "remote.ini")

    def open_remote_window(self, port):
        """The program with the remote off (saved so, on `port`), its six-digit timer open and the
        Remote window shown by F9 with the keyboard in it."""
        os.makedirs(os.path.dirname(self.settings_path()), exist_ok=True)
        with open(self.settings_path(), "w") as f:
            f.write(f"[http]\non=false\nport={port}\n\n[osc]\non=false\n")
        s = self.session
        # No announcement from a test, even where a system bus with avahi-daemon runs.
        app = self.start(env={"DBUS_SYSTEM_BUS_ADDRESS": "disabled:"})
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *road.COMMAND1)
        s.find_window("SixDigit1024")
        s.find_window("TimerSixDigit1024")
        harness.wait_until(lambda: s.focused_role() == "TimerSixDigit1024", 10, 0.1, "the panel has no keyboard")
        s.key("F9")
        s.find_window("Remote", timeout=10)
        harness.wait_until(lambda: s.focused_role() == "Remote", 10, 0.1, "the Remote window has no keyboard")
        return app

    def test_off_maps_no_network_library(self):
        app = self.open_remote_window(free_port())
        self.assertEqual(remote_files_mapped(app.pid), [])
        self.assertTrue(app.running())

    def test_turned_on_in_the_remote_window_it_answers(self):
        port = free_port()
        app = self.open_remote_window(port)
        self.assertEqual(remote_files_mapped(app.pid), [])
        # The first control of the window: "Remote control over the network".
        self.session.key("space")
        harness.wait_until(lambda: "libquorvane_remote.so" in remote_files_mapped(app.pid), 10, 0.1,
                           "the module was not opened")
        self.assertTrue(any(n.startswith("libQt6Network.") for n in remote_files_mapped(app.pid)))

        def saved():
            config = configparser.ConfigParser()
            config.read(self.settings_path())
            return config
        harness.wait_until(lambda: saved().get("http", "on", fallback="") == "true", 10, 0.1,
                           "the choice was not saved")
        links = remote.Links(port, saved().get("keys", "control"), saved().get("keys", "view"))
        status, body = remote.curl(links.api("state"))
        self.assertEqual((status, body["time"]), (200, "00:00:00"), body)


if __name__ == "__main__":
    harness.main()
