# SPDX-License-Identifier: GPL-3.0-or-later
"""The count in a real browser: /control on a phone-sized headless Chromium drives the program,
/show in a second one follows it, both against the real program with its remote server on.

The whole script runs in a network namespace of its own with nothing but loopback (a LAN with
no internet), and every test checks the browsers' logs for a request that left the machine.
axe-core (from npm: `npm install --prefix build/ci/npm axe-core@4`) checks both pages.

    python3 test_remote_pages.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump \
        --axe build/ci/npm/node_modules/axe-core/axe.min.js
"""

import argparse
import http.server
import json
import os
import signal
import sys
import threading
import time
import urllib.request

import harness
import test_road as road
from harness import digits, remote
from harness.browser import Browser, free_port, isolate_network
from harness.digits import DARK

PHONE = (412, 915)
WALL = (1024, 640)
WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "remote", "web")
AXE = None  # axe.min.js, from --axe

# Phones upright and on their side, the smallest phone, a tablet upright, a TV.
SCREENS = [(412, 915), (320, 568), (915, 412), (820, 1180), (1920, 1080)]

# Rectangles of the notice row and of everything the digits draw: segments, colon dots, captions.
NOTICE_AND_DIGITS = """
var r = function (e) { var b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
var svg = document.querySelector('svg.digits');
var drawn = Array.prototype.filter.call(svg.querySelectorAll('rect, ellipse, text'), function (e) {
  return getComputedStyle(e).display !== 'none';
});
return {notice: r(document.getElementById('notice')), noticeShown: !document.getElementById('notice').hidden,
        drawn: drawn.map(function (e) { return [e.tagName + ' ' + (e.textContent || ''), r(e)]; }),
        digitHeight: r(quorvane.view.digits.segments[0][3])[3] - r(quorvane.view.digits.segments[0][0])[1],
        viewport: [innerWidth, innerHeight]};
"""

# The middle of each segment element of each digit, left to right, in the screenshot's pixels.
SEGMENT_CENTRES = """
var d = quorvane.view.digits, k = window.devicePixelRatio || 1;
return d.segments.map(function (bars) { return bars.map(function (bar) {
  var r = bar.getBoundingClientRect();
  return [Math.round((r.left + r.width / 2) * k), Math.round((r.top + r.height / 2) * k)];
}); });
"""


def page_reading(browser):
    """The page's digits read from a screenshot of it, as the display's are read from the X server:
    "hh:mm:ss" (the digits shown, with the rest zero), DARK, or '?' where no digit is seen."""
    centres = browser.js(SEGMENT_CENTRES)
    shot = browser.shot()
    text = ""
    lit_any = False
    for bars in centres:
        lit = []
        for x, y in bars:
            p = shot.pixel(x, y)
            lit.append(1 if digits.is_red(p) else 0 if digits.is_black(p) else None)
        lit_any = lit_any or any(lit)
        text += digits.DIGITS.get(tuple(lit), "?")
    if not lit_any:
        return DARK
    return screen_text(text)


def page_runs(browser):
    """The page's digits as they changed, repeats folded, as road.runs() folds the screen's."""
    changes = browser.js("return quorvane.view.changes;")
    return road.runs([(c["at"], DARK if c["dark"] else c["text"]) for c in changes])


def page_top_bar_red(browser):
    """The red of the leftmost digit's top bar on a screenshot of the page."""
    x, y = browser.js(SEGMENT_CENTRES)[0][0]
    return browser.shot().pixel(x, y)[0]


def screen_text(reading):
    """A reading of the digits ("000005") as the pages write the time ("00:00:05")."""
    if reading == DARK:
        return DARK
    full = reading.rjust(6, "0")
    return f"{full[0:2]}:{full[2:4]}:{full[4:6]}"


class RemotePages(harness.SessionTestCase):
    session_options = {"width": 1024, "height": 768}
    shared_session = True

    def setUp(self):
        super().setUp()
        self.port = free_port()
        self.program = self.start(f"--remote={self.port}")
        self.links = remote.Links.wait(self.program)
        self.keys = {"control": self.links.control, "show": self.links.view}
        self.base = self.links.url("")
        s = self.session
        launcher = s.find_window("Form1024", timeout=20)
        s.click_twips(launcher, *road.COMMAND1)
        variant = road.variant("SixDigit1024")
        display = s.find_window(variant["name"])
        harness.wait_until(lambda: s.window_geometry(display) == (0, 0, s.width, s.height), 10, 0.1,
                           "the display does not cover the screen")
        fast = harness.FastScreen(s.display)
        self.addCleanup(fast.close)
        self.screen = road.Screen(s, fast, variant, display)
        self.browsers = []
        self.addCleanup(self._close_browsers)

    def _close_browsers(self):
        try:
            for b in self.browsers:
                self.assertEqual(b.outside_requests(), [], f"{b.name} asked beyond this machine")
                thrown = [e for e in b.console_errors() if "Uncaught" in e.get("message", "")]
                self.assertEqual(thrown, [], f"{b.name} threw")
        finally:
            for b in self.browsers:
                b.close()

    def browser(self, page, size, key=None, name=None):
        b = Browser(self.session.dir, size=size, name=name or page).__enter__()
        self.browsers.append(b)
        if page is not None:
            b.open(f"{self.base}/{page}#key={key if key is not None else self.keys[page.split('?')[0]]}")
        return b

    def connected(self, b):
        b.wait("return document.body.getAttribute('data-connection') === 'connected'", 15,
               f"{b.name} did not connect")

    def api(self, command, **query):
        with urllib.request.urlopen(self.links.api(command, **query), timeout=5) as answer:
            return json.load(answer)

    def display_top_bar_red(self):
        """The red of the display's leftmost digit's top bar (lit for a 0), from the X server."""
        v = self.screen.variant
        others = [e for g in v["segments"] for e in g]
        top = v["segments"][v["digits"] - 1][0]
        x, y = digits.sample_point(top, [o for o in others if o is not top])
        ox, oy = self.screen.origin
        return self.screen.fast.shot(self.session.width, self.session.height).pixel(ox + x, oy + y)[0]

    def press(self, b, element_id):
        b.driver.find_element("id", element_id).click()

    def answer(self, b, starts):
        return b.wait(f"var a = document.getElementById('answer').textContent;"
                      f"return a.indexOf({json.dumps(starts)}) === 0 && a.slice(-1) !== '…' ? a : null;",
                      5, f"no answer to {starts}")

    def test_control_drives_the_program_and_show_follows_to_the_alarm(self):
        phone = self.browser("control", PHONE)
        wall = self.browser("show", WALL)
        self.connected(phone)
        self.connected(wall)

        # A tap turns the page's sound on; the notice says so until then.
        self.assertTrue(wall.js("return !document.getElementById('sound').hidden"))
        self.press(wall, "sound")
        wall.wait("return document.getElementById('sound').hidden", 5, "the sound notice stayed")

        for field, text in (("hours", "0"), ("minutes", "0"), ("seconds", "5")):
            box = phone.driver.find_element("id", field)
            box.clear()
            box.send_keys(text)
        self.press(phone, "set")
        self.assertEqual(self.answer(phone, "Set 00:00:05"), "Set 00:00:05: done")
        self.screen.watch(until=lambda r: r == "000005", timeout=5)
        for b in (phone, wall):
            harness.wait_until(lambda: page_reading(b) == "00:00:05", 5, 0.1, f"{b.name} does not show 00:00:05")

        # A value the program refuses comes back with its reason.
        phone.driver.find_element("id", "hours").clear()
        phone.driver.find_element("id", "hours").send_keys("25")
        self.press(phone, "set")
        refused = self.answer(phone, "Set 25:00:05")
        self.assertRegex(refused, r"^Set 25:00:05: refused: \S")
        phone.driver.find_element("id", "hours").clear()
        self.assertEqual(self.screen.read(), "000005", "a refused value changed the count")

        # Dim, on the display and on both pages.
        self.press(phone, "dim")
        self.assertEqual(self.answer(phone, "Dim"), "Dim: done")
        harness.wait_until(lambda: self.display_top_bar_red() == 0x80, 5, 0.05, "the display is not dim")
        for b in (phone, wall):
            harness.wait_until(lambda: page_top_bar_red(b) == 0x80, 5, 0.1, f"{b.name} is not dim")

        with harness.Recorder(self.session) as rec:
            rec.wait_ready()
            before = rec.now()
            pressed = time.time() * 1000
            self.press(phone, "startpause")
            wall_minus_monotonic = time.time() - time.monotonic()
            seen = self.screen.watch(until=lambda r: r == DARK)
            self.assertEqual(road.runs(seen), ["000005", "000004", "000003", "000002", "000001", "000000", DARK])
            onset = harness.first_onset(harness.loudness(rec.samples()), -40, after=before)
            self.assertIsNotNone(onset, "no alarm from the program")
            time.sleep(1.0)
            for b in (phone, wall):
                with self.subTest(page=b.name):
                    shown = page_runs(b)
                    # After zero the pages go on with the overtime ("+00:00:01"), in their own test.
                    counted = road.runs([(0, r) for r in shown if r != DARK and not r.startswith("+")])
                    self.assertEqual(counted[-6:], ["00:00:05", "00:00:04", "00:00:03", "00:00:02", "00:00:01",
                                                    "00:00:00"], shown)
                    self.assertGreaterEqual(shown.count(DARK), 3, f"{b.name} does not blink: {shown}")
                    self.assertEqual(b.js("return document.getElementById('announce').textContent"), "Time is up")
            self.assertTrue(wall.js("var c = quorvane.view.chime; return !!c.source && c.enabled();"),
                            "the tapped page plays no alarm")

            # Each second came to the page with the display's, not a message's delay later: within
            # the screen's polling, a repaint and a loaded machine's hiccup.
            shown_at = {}
            for c in wall.js("return quorvane.view.changes"):
                if not c["dark"] and c["at"] > pressed:
                    shown_at.setdefault(c["text"], c["at"])
            display_at = {}
            for t, r in seen:
                display_at.setdefault(screen_text(r), (t + wall_minus_monotonic) * 1000)
            for text in ("00:00:04", "00:00:03", "00:00:02", "00:00:01", "00:00:00"):
                self.assertLess(abs(shown_at[text] - display_at[text]), 250,
                                f"{text}: page {shown_at[text]:.0f}, display {display_at[text]:.0f}")

            # The main button is now the one to stop the alarm: red, and the largest on the page.
            button = phone.js("var b = document.getElementById('startpause'), r = b.getBoundingClientRect();"
                              "var areas = Array.prototype.map.call(document.querySelectorAll('button'), function (o) {"
                              "  var q = o.getBoundingClientRect(); return o === b ? 0 : q.width * q.height; });"
                              "return {text: b.textContent, colour: getComputedStyle(b).backgroundColor,"
                              "        area: r.width * r.height, others: Math.max.apply(null, areas)};")
            self.assertEqual(button["text"], "Stop alarm")
            self.assertEqual(button["colour"], "rgb(192, 0, 0)")
            self.assertGreater(button["area"], button["others"], "Stop alarm is not the largest button")
            self.press(phone, "startpause")
            self.assertEqual(self.answer(phone, "Stop alarm"), "Stop alarm: done")
            mark = rec.now()
            lit = self.screen.watch(seconds=1.0)
            self.assertTrue(all(r == "000000" for _, r in lit[-10:]), f"after Stop: {road.runs(lit)}")
            harness.wait_until(lambda: rec.position() > mark + 1.5, 10, 0.05, "recording stalled")
            last = harness.last_sound(harness.loudness(rec.samples()), -60, after=mark)
            if last is not None:
                self.assertLess(last - mark, road.STOP_SILENT_AFTER, "the alarm went on after Stop")
            for b in (phone, wall):
                b.wait("return !quorvane.view.dark && !quorvane.connection.state.blinking", 3,
                       f"{b.name} still blinks after Stop")
            # The blink left the display full red, Dim or not, and the pages with it.
            self.assertEqual(self.display_top_bar_red(), 0xFF)
            for b in (phone, wall):
                self.assertEqual(page_top_bar_red(b), 0xFF, b.name)
            self.assertFalse(wall.js("return !!quorvane.view.chime.source"), "the page rings on after Stop")

        self.assertEqual(phone.js("return document.getElementById('startpause').textContent"), "Start")

        self.press(phone, "reset")
        self.assertEqual(self.answer(phone, "Reset"), "Reset: done")
        self.assertEqual(self.api("state")["status"], "idle")
        phone.wait("return quorvane.connection.state.status === 'idle'", 3, "the page did not see the Reset")

        # The time fields follow the program, except while the user types into them.
        fields = "return ['hours', 'minutes', 'seconds'].map(function (f) { return document.getElementById(f).value; });"
        self.api("set", time="00:02:30")
        phone.wait(f"var v = (function () {{ {fields} }})(); return v.join(':') === '00:02:30';", 3,
                   "the fields did not follow a set from elsewhere")
        box = phone.driver.find_element("id", "minutes")
        box.clear()
        box.send_keys("7")
        self.api("set", time="00:03:40")
        phone.wait("return quorvane.connection.state.time === '00:03:40'", 3)
        self.assertEqual(phone.js(fields), ["00", "7", "30"], "the fields changed under the user's typing")
        self.press(phone, "plus")
        self.assertEqual(self.answer(phone, "+1 minute"), "+1 minute: done")
        phone.wait(f"var v = (function () {{ {fields} }})(); return v.join(':') === '00:04:40';", 3,
                   "the fields did not follow again after another command")

    def test_a_wrong_key_is_told_and_changes_nothing(self):
        self.api("set", time="00:00:30")
        before = self.api("state")
        for page in ("control", "show"):
            with self.subTest(page=page):
                b = self.browser(page, PHONE, key="0" * 32, name=f"{page}-wrong")
                status = b.wait("var s = document.getElementById('status');"
                                "return document.body.getAttribute('data-connection') === 'unauthorised'"
                                " && !s.hidden ? s.textContent : null;", 10, "the page did not say the key is wrong")
                self.assertIn("Wrong key", status)
                if page == "control":
                    self.assertTrue(b.js("return document.getElementById('controls').disabled"))
                    self.assertEqual(b.js("return quorvane.connection.command('start', {})"), 0)
        # A view key on /control watches but does not control.
        viewer = self.browser("control", PHONE, key=self.keys["show"], name="control-view-key")
        self.connected(viewer)
        self.assertIn("view link", viewer.js("return document.getElementById('status').textContent"))
        self.assertTrue(viewer.js("return document.getElementById('controls').disabled"))
        after = self.api("state")
        self.assertEqual((after["time"], after["status"]), (before["time"], before["status"]))
        self.assertEqual(self.screen.read(), "000030")

    def test_the_pages_draw_the_display_windows_segments(self):
        """The page's table of digits against the display windows' own, as the program lays them out."""
        wall = self.browser("show", WALL)
        self.connected(wall)
        for count, name in ((6, "SixDigit1600"), (4, "FourDigit1600"), (2, "TwoDigit1600")):
            with self.subTest(window=name):
                window = road.variant(name)
                page = wall.js("var l = Quorvane.LAYOUTS[arguments[0]]; return {"
                               "segments: l.lefts.map(function (x) { return Quorvane.elementRects(l.pattern, x, l.top); }),"
                               "dots: l.dots, units: l.units, label6: l.label6};", count)
                px = lambda rect: [round(v / 15) for v in rect]  # noqa: E731
                # The page lists digits from the left; the window's groups start at Seg1, the right.
                self.assertEqual([[px(e) for e in digit] for digit in page["segments"]],
                                 window["segments"][:count][::-1])
                for dot in page["dots"]:
                    self.assertIn(px(dot), window["dots"])
                for unit in page["units"]:
                    place = window[unit[0].lower()]
                    self.assertEqual(px(unit[1:4]), place[:3], unit[0])
                self.assertEqual(px(page["label6"][:3]), window["label6"][:3])

        # ?nocaptions leaves out the words; ?mirror turns the picture over for a prompter's glass.
        plain = self.browser("show", WALL, name="show-options")
        plain.open(f"{self.base}/show?nocaptions&mirror#key={self.keys['show']}")
        self.connected(plain)
        self.assertEqual(plain.js("return document.querySelectorAll('svg.digits text').length"), 0)
        first, last = plain.js("var s = quorvane.view.digits.segments;"
                               "return [s[0][0].getBoundingClientRect().left, s[5][0].getBoundingClientRect().left];")
        self.assertGreater(first, last, "the hours are not on the right in a mirror")

    def test_show_counts_through_a_stopped_server_and_agrees_after(self):
        wall = self.browser("show", WALL)
        self.connected(wall)
        self.api("set", time="00:00:40")
        self.api("start")
        self.screen.watch(until=lambda r: r == "000038", timeout=5)
        stopped_at = time.time() * 1000
        os.kill(self.program.pid, signal.SIGSTOP)
        try:
            wall.wait("return document.body.getAttribute('data-connection') === 'reconnecting'", 6,
                      "the page did not notice the server was gone")
            self.assertIn("Not connected", wall.js("return document.getElementById('status').textContent"))
            time.sleep(max(0.0, 5.0 - (time.time() * 1000 - stopped_at) / 1000))
            during = [c for c in wall.js("return quorvane.view.changes") if c["at"] > stopped_at + 500]
        finally:
            os.kill(self.program.pid, signal.SIGCONT)
        # A change a second, each one down, for the whole stop.
        texts = [c["text"] for c in during]
        self.assertGreaterEqual(len(texts), 4, f"the page stopped counting: {texts}")
        values = [int(t[-2:]) for t in texts]
        self.assertEqual(values, list(range(values[0], values[0] - len(values), -1)), texts)
        gaps = [b["at"] - a["at"] for a, b in zip(during, during[1:])]
        self.assertTrue(all(900 < g < 1100 for g in gaps), gaps)

        self.connected(wall)

        def agree():
            reading = self.screen.read()
            shown = page_reading(wall)
            again = self.screen.read()
            return reading == again and screen_text(reading) == shown
        harness.wait_until(agree, 5, 0.05, "the page and the display disagree after the reconnection")
        self.api("stop")


    def test_a_lost_connection_is_shown_within_3_s(self):
        """The program stops answering (stopped, as a hung machine or a pulled cable looks): within
        3 s each page dims its digits under a banner; it comes back when the program does."""
        wall = self.browser("show", WALL)
        phone = self.browser("control", PHONE)
        for counting in (False, True):
            with self.subTest(counting=counting):
                for b in (wall, phone):
                    self.connected(b)
                self.api("set", time="00:05:00")
                if counting:
                    self.api("start")
                time.sleep(1.5)
                stopped_at = time.time() * 1000
                os.kill(self.program.pid, signal.SIGSTOP)
                try:
                    for b in (wall, phone):
                        b.wait("return document.body.getAttribute('data-connection') === 'reconnecting'", 6,
                               f"{b.name} did not notice the program was gone")
                    for b in (wall, phone):
                        b.wait("return getComputedStyle(document.getElementById('count')).opacity <= 0.5", 1,
                               f"{b.name}: the digits are not dimmed")
                        seen = b.js("var s = quorvane.connection.statuses;"
                                    "for (var i = s.length - 1; i >= 0; --i) if (s[i][0] !== 'reconnecting') break;"
                                    "return s[i + 1][1];")
                        self.assertLess(seen - stopped_at, 3000, f"{b.name}: banner after {seen - stopped_at:.0f} ms")
                        look = b.js("var s = document.getElementById('status'), t = document.getElementById('status-text');"
                                    "return {shown: !s.hidden && s.getBoundingClientRect().height > 0,"
                                    " text: t.textContent, size: parseFloat(getComputedStyle(t).fontSize),"
                                    " short: Math.min(innerWidth, innerHeight)};")
                        self.assertTrue(look["shown"], b.name)
                        self.assertEqual(look["text"], "Not connected")
                        # Readable from a few metres: 6 % of the screen's short side, as large as
                        # the display window's captions.
                        self.assertGreaterEqual(look["size"], 0.055 * look["short"], f"{b.name}: {look}")
                finally:
                    os.kill(self.program.pid, signal.SIGCONT)
                for b in (wall, phone):
                    self.connected(b)
                    b.wait("return document.getElementById('status').hidden"
                           " && getComputedStyle(document.getElementById('count')).opacity === '1'", 3,
                           f"{b.name} still shows the banner")
                if counting:  # a Stop before any Start is refused (409)
                    self.api("stop")
                self.api("reset")

    def test_a_frozen_page_wakes_connected(self):
        """A phone freezes a page it does not show (here for 20 s, through DevTools' lifecycle
        state): back, the page is connected without a word of it, has sampled the clocks afresh
        and shows the program's digits. (Chromium closes a frozen page's socket as it wakes; the
        page opens the next one at once.)"""
        wall = self.browser("show", WALL)
        self.connected(wall)
        self.api("set", time="00:01:00")
        self.api("start")
        self.screen.watch(until=lambda r: r == "000058", timeout=5)
        wall.cdp("Page.setWebLifecycleState", state="frozen")
        time.sleep(20)
        woke = time.time() * 1000
        wall.cdp("Page.setWebLifecycleState", state="active")
        wall.wait("return quorvane.connection.welcomed", 3, "not connected again within 3 s of the wake-up")
        time.sleep(2)
        after = [k for k, at in wall.js("return quorvane.connection.statuses") if at > woke - 1000]
        self.assertNotIn("reconnecting", after, "the page said it was not connected")
        self.assertEqual(wall.js("return document.body.getAttribute('data-connection')"), "connected")
        self.assertTrue(wall.js("var s = quorvane.connection.clock.best(); return !!s && s.at > arguments[0];", woke),
                        "no clock sample since the wake-up")

        def agree():
            reading = self.screen.read()
            shown = page_reading(wall)
            return reading == self.screen.read() and screen_text(reading) == shown
        harness.wait_until(agree, 3, 0.05, "the page and the display disagree after the wake-up")
        self.api("stop")

    def test_the_sound_notice_leaves_the_digits_free(self):
        """At each screen size, on both pages, captions or not: the notice row at the top covers no
        segment, colon or caption; a tablet upright gets digits as large as it can hold."""
        pages = ["show", "show?nocaptions", "control"]
        browsers = {page: self.browser(None, WALL, name=page) for page in pages}
        for width, height in SCREENS:
            for page, b in browsers.items():
                with self.subTest(page=page, size=f"{width}x{height}"):
                    b.viewport(width, height, mobile=width < 1000)
                    b.open("about:blank")  # the same link again would only scroll to its fragment
                    b.open(f"{self.base}/{page}#key={self.keys[page.split('?')[0]]}")
                    self.connected(b)
                    b.wait("return !!quorvane.view.digits", 5)
                    seen = b.js(NOTICE_AND_DIGITS)
                    self.assertEqual(seen["viewport"], [width, height])
                    self.assertTrue(seen["noticeShown"])
                    left, top, right, bottom = seen["notice"]
                    self.assertEqual(top, 0, "the notice is not at the top edge")
                    for what, (l, t, r, btm) in seen["drawn"]:
                        self.assertFalse(l < right and r > left and t < bottom and btm > top,
                                         f"the notice {seen['notice']} covers {what} at {[l, t, r, btm]}")
                    if (width, height) == (820, 1180) and page == "show":
                        # One row with captions made digits 19 % of the height.
                        self.assertGreater(seen["digitHeight"], 0.25 * height, seen)

        # Gone on its own after 10 s; a tap anywhere still turns the sound on.
        b = browsers["show"]
        b.wait("return document.getElementById('notice').hidden", 12, "the notice stayed")
        self.assertFalse(b.js("return quorvane.view.chime.enabled()"))
        b.driver.find_element("id", "count").click()
        b.wait("return quorvane.view.chime.enabled()", 3, "a tap did not turn the sound on")

    def test_a_page_whose_script_or_program_never_comes_says_so(self):
        """Without its script the page says "Connecting…" from its HTML, and after 10 s that the
        script did not start; with the script and no program it says where it tried, with a
        reload button."""
        served = StaticPages()
        self.addCleanup(served.close)
        no_script = self.browser(None, PHONE, name="no-script")
        no_script.cdp("Network.enable")
        no_script.cdp("Network.setBlockedURLs", urls=["*count.js"])
        no_program = self.browser(None, PHONE, name="no-program")
        for b in (no_script, no_program):
            b.open(f"http://127.0.0.1:{served.port}/show#key={self.keys['show']}")
        self.assertEqual(no_script.js("return document.getElementById('status-text').textContent"), "Connecting…")
        self.assertEqual(no_script.js("return getComputedStyle(document.getElementById('stuck')).visibility"),
                         "hidden")
        no_script.wait("return getComputedStyle(document.getElementById('stuck')).visibility === 'visible'", 12,
                       "no word that the script did not start")
        no_program.wait("return document.getElementById('status-text').textContent === 'Cannot reach Quorvane'"
                        " && !document.getElementById('reload').hidden", 5)
        self.assertIn(f"127.0.0.1:{served.port}", no_program.js("return document.getElementById('status').textContent"))
        no_program.js("window.beforeReload = true;")
        no_program.driver.find_element("id", "reload").click()
        no_program.wait("return !window.beforeReload && !!window.quorvane", 5,
                        "the reload button did not load the page again")

    def test_axe_finds_nothing_serious(self):
        """axe-core on both pages, connected to a timer, with the notice showing and after."""
        self.assertTrue(AXE and os.path.exists(AXE), f"axe-core is missing: {AXE}")
        with open(AXE, encoding="utf-8") as f:
            axe = f.read()
        for page, size in (("show", WALL), ("control", PHONE), ("show", PHONE), ("control", WALL)):
            with self.subTest(page=page, size=size):
                b = self.browser(page, size, name=f"{page}-{size[0]}")
                self.connected(b)
                b.js(axe)
                found = b.driver.execute_async_script(
                    "var done = arguments[arguments.length - 1];"
                    "axe.run(document, {resultTypes: ['violations']}).then(function (r) {"
                    "  done(r.violations.map(function (v) { return {id: v.id, impact: v.impact,"
                    "    nodes: v.nodes.map(function (n) { return n.target.join(' '); })}; })); },"
                    "  function (e) { done([{id: 'axe failed', impact: 'critical', nodes: [String(e)]}]); });")
                serious = [v for v in found if v["impact"] in ("serious", "critical")]
                self.assertEqual(serious, [], json.dumps(found, indent=1))


class StaticPages:
    """The pages' files from the source tree on a port of their own, with no program behind them."""

    def __init__(self):
        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                path = path.split("?")[0]
                if path in ("/show", "/control"):
                    return os.path.join(WEB, path[1:] + ".html")
                if path.startswith("/web/") and "/" not in path[5:]:
                    return os.path.join(WEB, path[5:])
                return os.path.join(WEB, "missing")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
            self.server = None


def axe_option():
    """Takes --axe FILE off the command line."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--axe")
    args, rest = parser.parse_known_args(sys.argv[1:])
    sys.argv[1:] = rest
    return args.axe and os.path.abspath(args.axe)


if __name__ == "__main__":
    isolate_network()
    road._layout = digits.layout_option()
    AXE = axe_option()
    harness.main()
