# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for a desktop's screen-saver service on the session bus, and for the desktop
portal's Inhibit, recording what is asked of them.

    python3 -m harness.screensaver_service [--no-screensaver] [--portal] [--active]

Prints one line per event on stdout: "ready" once the names are owned, then "Inhibit <app>|<reason>
-> <cookie>", "UnInhibit <cookie>", "GetActive", "portal Inhibit <flags> -> <handle>",
"portal Close <handle>". Lines on stdin: "active 1" / "active 0" set the saver's state and emit
ActiveChanged.
"""

import argparse
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.ScreenSaver"
INTERFACE = "org.freedesktop.ScreenSaver"
PORTAL_SERVICE = "org.freedesktop.portal.Desktop"
PORTAL_INTERFACE = "org.freedesktop.portal.Inhibit"
REQUEST_INTERFACE = "org.freedesktop.portal.Request"


def say(line):
    print(line, flush=True)


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, path, active):
        super().__init__(bus, path)
        self.active = active
        self.next_cookie = 1

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        cookie = self.next_cookie
        self.next_cookie += 1
        say(f"Inhibit {application}|{reason} -> {cookie}")
        return dbus.UInt32(cookie)

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        say(f"UnInhibit {int(cookie)}")

    @dbus.service.method(INTERFACE, in_signature="", out_signature="b")
    def GetActive(self):
        say("GetActive")
        return dbus.Boolean(self.active)

    @dbus.service.signal(INTERFACE, signature="b")
    def ActiveChanged(self, active):
        pass

    def set_active(self, active):
        if active != self.active:
            self.active = active
            self.ActiveChanged(dbus.Boolean(active))


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method(REQUEST_INTERFACE, in_signature="", out_signature="")
    def Close(self):
        say(f"portal Close {self.path}")
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.requests = 0

    @dbus.service.method(PORTAL_INTERFACE, in_signature="sua{sv}", out_signature="o")
    def Inhibit(self, window, flags, options):
        self.requests += 1
        path = f"/org/freedesktop/portal/desktop/request/quorvane/t{self.requests}"
        Request(self.bus, path)
        say(f"portal Inhibit {int(flags)} -> {path}")
        return dbus.ObjectPath(path)


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m harness.screensaver_service")
    parser.add_argument("--no-screensaver", action="store_true", help="no org.freedesktop.ScreenSaver")
    parser.add_argument("--portal", action="store_true", help="also the portal's Inhibit")
    parser.add_argument("--active", action="store_true", help="the saver runs from the start")
    args = parser.parse_args(argv)

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    names = []  # owned while they are referenced
    saver = None
    if not args.no_screensaver:
        saver = ScreenSaver(bus, "/org/freedesktop/ScreenSaver", args.active)
        names.append(dbus.service.BusName(SERVICE, bus, do_not_queue=True))
    if args.portal:
        Portal(bus)  # exported: the connection keeps it
        names.append(dbus.service.BusName(PORTAL_SERVICE, bus, do_not_queue=True))

    loop = GLib.MainLoop()

    def command(source, _condition):
        line = source.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[:1] == ["active"] and saver is not None:
            saver.set_active(words[1:] == ["1"])
            say(f"ActiveChanged {int(saver.active)}")
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    say("ready")
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
