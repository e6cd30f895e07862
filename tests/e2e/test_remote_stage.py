# SPDX-License-Identifier: GPL-3.0-or-later
"""What a stage crew reaches for, in real browsers against the real program: a message to the
speaker, go, overtime past zero, a count to a time of day and the blackout of /show.

    python3 test_remote_stage.py --binary build/src/quorvane \
        --layoutdump build/tests/display/quorvane_layoutdump
"""

import datetime
import json
import time
import urllib.parse
import urllib.request

import harness
import test_road as road
from harness import digits
from harness.browser import isolate_network
from harness.digits import DARK
from test_remote_pages import PHONE, WALL, RemotePages, page_reading

# When /show's message last changed, on the page's clock (milliseconds since the epoch).
WATCH_MESSAGE = """
var m = document.getElementById('message');
window.messageSeen = [];
new MutationObserver(function () {
  window.messageSeen.push([m.textContent, performance.timeOrigin + performance.now()]);
}).observe(m, {childList: true, characterData: true, subtree: true});
"""

# Markup a message may hold; every row must come out on /show as the very characters sent.
HOSTILE = [
    "<script>window.ran = 1</script>Wrap up",
    '<img src=x onerror="window.ran = 2">',
    "&lt;b&gt; & \"quotes\" 'single' </p><p>",
]


class RemoteStage(RemotePages):
    def api(self, command, **query):
        params = "&".join(f"{k}={urllib.parse.quote(str(v), safe='')}" for k, v in query.items())
        url = self.links.api(command) + ("&" + params if params else "")
        with urllib.request.urlopen(url, timeout=5) as answer:
            return json.load(answer)

    def shown_message(self, b):
        return b.js("var m = document.getElementById('message'); return m.hidden ? null : m.textContent;")

    def test_a_message_reaches_show_quickly_and_as_text(self):
        phone = self.browser("control", PHONE)
        wall = self.browser("show", WALL)
        self.connected(phone)
        self.connected(wall)
        wall.js(WATCH_MESSAGE)

        box = phone.driver.find_element("id", "message-text")
        box.send_keys("Five minutes")
        pressed = time.time() * 1000
        self.press(phone, "message-send")
        self.assertEqual(self.answer(phone, "Message"), "Message: done")
        seen = wall.wait("return window.messageSeen.filter(function (s) { return s[0] === 'Five minutes'; })[0]",
                         5, "the message did not reach /show")
        self.assertLess(seen[1] - pressed, 250, "the message took too long")
        self.assertEqual(self.shown_message(wall), "Five minutes")

        self.press(phone, "message-clear")
        self.assertEqual(self.answer(phone, "Message cleared"), "Message cleared: done")
        wall.wait("return document.getElementById('message').hidden", 3, "the message stayed")

        for text in HOSTILE:
            with self.subTest(text=text):
                self.api("message", text=text, flash=1)
                wall.wait(f"return document.getElementById('message').textContent === {json.dumps(text)}", 3,
                          "the message is not shown as sent")
                self.assertEqual(wall.js("return document.querySelectorAll('#message *').length"), 0,
                                 "markup became elements")
                self.assertIsNone(wall.js("return window.ran === undefined ? null : window.ran"), "a script ran")
        # The flash blinks the line, then leaves it lit.
        wall.wait("return document.getElementById('message').classList.contains('flash')", 2, "no flash")
        wall.wait("return !document.getElementById('message').classList.contains('flash')", 4, "flashing on")
        self.api("message", text="")

    def test_go_from_ringing_starts_a_new_count(self):
        phone = self.browser("control", PHONE)
        self.connected(phone)
        # The notice row goes first: the tap that takes it away moves the buttons below it.
        self.press(phone, "notice-close")
        self.api("set", time="00:00:02", start=1)
        harness.wait_until(lambda: self.api("state")["ringing"], 8, 0.1, "the count did not end")
        self.press(phone, "go")
        try:
            got = self.answer(phone, "Go")
        except TimeoutError:
            shown = phone.js("return [document.getElementById('answer').textContent,"
                             " document.getElementById('controls').disabled, document.body.getAttribute('data-connection'),"
                             " document.elementFromPoint(document.getElementById('go').getBoundingClientRect().left + 5,"
                             " document.getElementById('go').getBoundingClientRect().top + 5).id]")
            self.fail(f"no answer to Go: {shown!r}, state {self.api('state')}")
        self.assertEqual(got, "Go: done")
        state = self.api("state")
        self.assertEqual((state["ringing"], state["running"]), (False, True))
        seen = self.screen.watch(until=lambda r: r == "000001", timeout=5)
        self.assertIn("000002", road.runs(seen))
        self.api("stop")

    def test_overtime_counts_on_show_after_zero(self):
        wall = self.browser("show", WALL)
        self.connected(wall)
        self.api("set", time="00:00:01", start=1)
        wall.wait("return quorvane.view.changes.some(function (c) { return c.text === '+00:00:02'; })", 8,
                  "no overtime on /show")
        texts = road.runs([(0, c["text"]) for c in wall.js("return quorvane.view.changes") if not c["dark"]])
        first = next(i for i, t in enumerate(texts) if t.startswith("+"))
        self.assertEqual(texts[first - 1:first + 2], ["00:00:00", "+00:00:01", "+00:00:02"], texts)
        self.assertTrue(wall.js("return quorvane.view.digits.plus"), "no plus drawn")
        self.assertEqual(wall.js("return quorvane.view.colour"), "#ffa000")
        # The display window keeps its zero: the overtime is on it only where switched on.
        self.api("stop")
        self.assertEqual(self.screen.read(), "000000")
        self.api("reset")
        wall.wait("return !quorvane.view.digits.plus", 3, "the plus stayed after Reset")

    def test_until_a_minute_ahead_counts_to_that_minute(self):
        now = datetime.datetime.now()
        target = (now + datetime.timedelta(seconds=75)).replace(second=0, microsecond=0)
        if (target - now).total_seconds() < 20:
            target += datetime.timedelta(minutes=1)
        self.api("set", until=target.strftime("%H:%M"), start=1)
        reading = self.screen.watch(until=lambda r: r not in (DARK, "000000"), timeout=5)[-1][1]
        left = (target - datetime.datetime.now()).total_seconds()
        shown = int(reading[-4:-2]) * 60 + int(reading[-2:])
        self.assertLessEqual(abs(shown - left), 1.5, f"{reading} with {left:.1f} s to {target:%H:%M}")
        self.api("stop")

    def test_blackout_hides_the_digits_while_the_count_goes_on(self):
        wall = self.browser("show", WALL)
        self.connected(wall)
        self.api("set", time="00:00:30", start=1)
        harness.wait_until(lambda: page_reading(wall) not in (DARK, "?"), 5, 0.1, "no digits on /show")
        self.api("blackout", on=1)
        harness.wait_until(lambda: page_reading(wall) == DARK, 3, 0.1, "the digits stayed in blackout")
        before = self.api("state")["value"]
        time.sleep(2.2)
        self.assertLessEqual(self.api("state")["value"], before - 2, "the count stopped in blackout")
        self.assertEqual(page_reading(wall), DARK)
        self.api("blackout", on=0)
        harness.wait_until(lambda: page_reading(wall) not in (DARK, "?"), 3, 0.1, "the digits stayed dark")
        self.api("stop")

    def test_pages_follow_the_timer_named_in_their_address(self):
        """With two timers open, /show and /control given ?timer= follow and drive that one, not
        the panel opened last; a page naming a timer not open says so until it opens."""
        six, two = "TimerSixDigit1024", "TimerTwoDigit1024"
        waiting = self.browser(f"show?timer={two}", WALL, name="show two")
        self.connected(waiting)
        waiting.wait(f"return document.getElementById('count').getAttribute('data-note') === '{two} is not open'",
                     5, "no note for a timer not open")

        s = self.session
        launcher = s.find_window("Form1024", timeout=20)
        s.activate(launcher)
        s.click_twips(launcher, *road.COMMAND6)
        harness.wait_until(lambda: self.api("state")["timer"] == two, 10, 0.1, "the second timer did not open")
        waiting.wait("return !document.getElementById('count').classList.contains('no-timer')"
                     " && quorvane.view.digits.digits === 2", 5, "the page did not take the timer as it opened")

        phone = self.browser(f"control?timer={six}", PHONE, name="control six")
        wall = self.browser(f"show?timer={six}", WALL, name="show six")
        self.connected(phone)
        self.connected(wall)
        self.press(phone, "notice-close")
        minutes = phone.driver.find_element("id", "minutes")
        minutes.clear()
        minutes.send_keys("07")
        self.press(phone, "set")
        self.assertTrue(self.answer(phone, "Set").endswith("done"))
        wall.wait("return quorvane.view.changes.some(function (c) { return c.text === '00:07:00'; })", 5,
                  "/show?timer= did not follow its timer")
        self.assertEqual(self.api("state", timer=six)["time"], "00:07:00")
        self.assertEqual(self.api("state")["timer"], two, "the current timer changed")
        self.assertNotEqual(self.api("state", timer=two)["time"], "00:07:00", "the command went to the other timer")
        self.assertEqual(wall.js("return quorvane.view.digits.digits"), 6)


# The pages' own tests run in their own file; only the set-up is shared.
for _name in dir(RemotePages):
    if _name.startswith("test_") and _name not in RemoteStage.__dict__:
        setattr(RemoteStage, _name, None)
del RemotePages

if __name__ == "__main__":
    isolate_network()
    road._layout = digits.layout_option()
    harness.main()
