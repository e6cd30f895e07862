/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The count in a browser: the connection to the program, its clock, and the digits drawn as the
 * display window draws them. /show uses it alone; /control adds its buttons (control.js).
 *
 * The program sends absolute state (the value, the server time of its next tick, the blink's
 * start); this page works out what the display shows at any moment on its own clock, mapped to
 * the program's by ping/pong, and changes the digits in the animation frame nearest the tick.
 * Nothing here is fetched from anywhere but the program. */
"use strict";

var Quorvane = (function () {
  var SVG = "http://www.w3.org/2000/svg";

  // ---- the display window's geometry -------------------------------------------------------

  // The wide display windows' rows (TwoDigit1600, FourDigit1600, SixDigit1600), in twips: the
  // digit pattern (L wide; bars t thick; side bars w wide, V long; middle, lower side bars and
  // bottom m, b and c below the top), the left edge of each digit from left to right, the colon
  // dots that show, the unit names and the direction caption (`Label6`), with point sizes.
  var LAYOUTS = {
    6: {
      pattern: [2580, 350, 350, 2580, 2400, 2550, 4800], top: 1860,
      lefts: [2310, 5310, 8835, 11850, 15360, 18390],
      dots: [[8160, 3375, 420, 390], [8160, 5025, 420, 390], [14700, 3420, 420, 390], [14700, 5070, 420, 390]],
      units: [["Hours", 2820, 7365, 4800, 72], ["Minutes", 9045, 7380, 5145, 72], ["Seconds", 15675, 7440, 4980, 72]],
      label6: [5460, 45, 13305, 72]
    },
    4: {
      pattern: [3400, 600, 600, 3700, 3390, 3705, 6825], top: 1605,
      lefts: [3270, 7725, 12960, 17355],
      dots: [[11880, 3810, 420, 390], [11865, 6825, 420, 390]],
      units: [["Minutes", 4530, 9225, 5085, 48], ["Seconds", 14325, 9240, 5190, 48]],
      label6: [7785, 30, 8970, 48]
    },
    2: {
      pattern: [4590, 700, 700, 4580, 4275, 4575, 8475], top: 1410,
      lefts: [5355, 13980],
      dots: [],
      units: [["Seconds", 9450, 10785, 5190, 48]],
      label6: [8325, 225, 8970, 48]
    }
  };

  // Lit elements per digit, bit 0 top, 1 upper right, 2 lower right, 3 bottom, 4 lower left,
  // 5 upper left, 6 middle: the 6 keeps its top bar, the 9 its bottom bar, the 7 has no upper left.
  var PATTERNS = [0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F];

  // 0x00BBGGRR in the program's tables; here as CSS colours.
  var LEVEL_RED = { bright: "#ff0000", medium: "#c00000", dim: "#800000" };
  var FULL_RED = "#ff0000";
  var LABEL6_RED = "#c00000";
  // Past zero: a colour no level of the display's red can be taken for.
  var OVERTIME = "#ffa000";
  var TWIPS_PER_POINT = 20;
  var SERIF = "'Times New Roman', 'Liberation Serif', Tinos, serif";

  function elementRects(p, x, y) {
    var L = p[0], t = p[1], w = p[2], V = p[3], m = p[4], b = p[5], c = p[6];
    return [[x, y, L, t], [x + L - w, y, w, V], [x + L - w, y + b, w, V], [x, y + c, L, t],
            [x, y + b, w, V], [x, y, w, V], [x, y + m, L, t]];
  }

  function make(tag, attributes, parent) {
    var e = document.createElementNS(SVG, tag);
    for (var k in attributes) e.setAttribute(k, attributes[k]);
    if (parent) parent.appendChild(e);
    return e;
  }

  // The ways the pairs of digits may lie in rows: one row as on the display; for six digits the
  // hours over minutes and seconds (a tablet upright), or a pair to a row (a phone upright).
  var GROUPINGS = { 1: [[[0]]], 2: [[[0, 1]], [[0], [1]]], 3: [[[0, 1, 2]], [[0], [1, 2]], [[0], [1], [2]]] };

  // Digits in an <svg> that fills its box, in whichever of the groupings draws them largest.
  // plus: room for a "+" before the digits, drawn with their bars, for the time past zero.
  // observed: false where the caller watches the box's size and calls arrange() (a page of many).
  function Digits(box, digits, captions, plus, observed) {
    this.box = box;
    this.digits = digits;
    this.captions = captions;
    this.plus = !!plus;
    this.layout = LAYOUTS[digits];
    this.svg = make("svg", { "class": "digits", "aria-hidden": "true", focusable: "false" });
    box.appendChild(this.svg);
    this.segments = [];
    this.pairs = [];
    this.label6 = null;
    this.build();
    this.text = null;
    this.chars = "";
    var self = this;
    if (observed !== false) {
      if (window.ResizeObserver) new ResizeObserver(function () { self.arrange(); }).observe(box);
      else window.addEventListener("resize", function () { self.arrange(); });
    }
    this.arrange();
  }

  Digits.prototype.build = function () {
    var l = this.layout, p = l.pattern;
    for (var pair = 0; pair < l.lefts.length / 2; ++pair) {
      var g = make("g", {}, this.svg);
      var left = l.lefts[2 * pair], right = l.lefts[2 * pair + 1] + p[0];
      var bottom = l.top + p[6] + p[1];
      for (var d = 2 * pair; d < 2 * pair + 2; ++d) {
        var bars = elementRects(p, l.lefts[d], l.top).map(function (r) {
          return make("rect", { x: r[0], y: r[1], width: r[2], height: r[3], "class": "seg" }, g);
        });
        this.segments.push(bars);
      }
      if (pair === 0 && this.plus) {
        // The middle bar, and an upright bar of the same length across it, one digit's gap left.
        var x = l.lefts[0] - 1.3 * p[0], mid = l.top + p[4];
        this.plusBars = [make("rect", { x: x, y: mid, width: p[0], height: p[1], "class": "seg plus" }, g),
                         make("rect", { x: x + (p[0] - p[2]) / 2, y: mid + p[1] / 2 - p[0] / 2, width: p[2],
                                        height: p[0], "class": "seg plus" }, g)];
        left = x;
      }
      var unit = l.units[pair];
      if (this.captions) {
        var size = unit[4] * TWIPS_PER_POINT;
        var t = make("text", { x: unit[1] + unit[3] / 2, y: unit[2] + 0.89 * size, "font-size": size,
                               "text-anchor": "middle", "class": "unit" }, g);
        t.textContent = unit[0];
        bottom = Math.max(bottom, unit[2] + 1.15 * size);
        left = Math.min(left, unit[1]);
        right = Math.max(right, unit[1] + unit[3]);
      }
      this.pairs.push({ g: g, left: left, right: right, bottom: bottom });
    }
    // Colon dots, two between each pair and the next: shown where both lie in one row.
    this.dots = l.dots.map(function (r, j) {
      var e = make("ellipse", { cx: r[0] + r[2] / 2, cy: r[1] + r[3] / 2, rx: Math.min(r[2], r[3]) / 2,
                                ry: Math.min(r[2], r[3]) / 2, "class": "dot" }, this.svg);
      return { e: e, after: Math.floor(j / 2) };
    }, this);
    if (this.captions) {
      var c = l.label6, s = c[3] * TWIPS_PER_POINT;
      this.label6 = make("text", { x: c[0] + c[2] / 2, y: c[1] + 0.89 * s, "font-size": s,
                                   "text-anchor": "middle", "class": "label6" }, this.svg);
    }
    this.top = this.captions ? Math.min(l.top, l.label6[1]) : l.top;
  };

  Digits.prototype.arrange = function () {
    var width = this.box.clientWidth, height = this.box.clientHeight;
    if (!width || !height) return;
    var l = this.layout, margin = 240, gap = 600, pairs = this.pairs, label6 = this.label6;
    var pairHeight = Math.max.apply(null, pairs.map(function (q) { return q.bottom - l.top; }));
    var headroom = label6 ? l.top - this.top : 0;
    var best = null;
    GROUPINGS[pairs.length].forEach(function (rows) {
      var spans = rows.map(function (row) {
        return { left: Math.min.apply(null, row.map(function (i) { return pairs[i].left; })),
                 right: Math.max.apply(null, row.map(function (i) { return pairs[i].right; })) };
      });
      var left = Math.min.apply(null, spans.map(function (s) { return s.left; }));
      var right = Math.max.apply(null, spans.map(function (s) { return s.right; }));
      var w = Math.max.apply(null, spans.map(function (s) { return s.right - s.left; }));
      if (rows.length === 1 && label6) {
        // One row: the caption keeps its place over the digits, as on the display.
        left = Math.min(left, l.label6[0]);
        right = Math.max(right, l.label6[0] + l.label6[2]);
        w = right - left;
      }
      var h = headroom + rows.length * pairHeight + (rows.length - 1) * gap;
      var scale = Math.min(width / (w + 2 * margin), height / (h + 2 * margin));
      // Fewer rows unless more rows are clearly larger.
      if (!best || scale > best.scale * 1.02)
        best = { rows: rows, spans: spans, left: left, w: w, h: h, scale: scale };
    });
    this.rows = best.rows.length;
    var viewWidth = best.w + 2 * margin, viewHeight = best.h + 2 * margin;
    if (best.rows.length === 1) {
      pairs.forEach(function (q) { q.g.removeAttribute("transform"); });
      this.dots.forEach(function (d) { d.e.removeAttribute("transform"); d.e.style.display = ""; });
      if (label6) label6.removeAttribute("transform");
      this.svg.setAttribute("viewBox", [best.left - margin, this.top - margin, viewWidth, viewHeight].join(" "));
    } else {
      // Each row centred under the one before.
      var centre = best.left + best.w / 2, rowOf = [], shift = [];
      best.rows.forEach(function (row, r) {
        var s = best.spans[r];
        var move = "translate(" + (centre - (s.left + s.right) / 2) + " " + r * (pairHeight + gap) + ")";
        row.forEach(function (i) { rowOf[i] = r; shift[i] = move; pairs[i].g.setAttribute("transform", move); });
      });
      this.dots.forEach(function (d) {
        var shown = rowOf[d.after] === rowOf[d.after + 1];
        d.e.style.display = shown ? "" : "none";
        if (shown) d.e.setAttribute("transform", shift[d.after]);
      });
      if (label6) {
        // The caption is wider than a row of digits: narrowed to fit over them.
        var c6 = l.label6, mid = c6[0] + c6[2] / 2;
        var k = Math.min(1, best.w / (label6.getComputedTextLength() || c6[2]));
        label6.setAttribute("transform", "translate(" + centre + " " + c6[1] + ") scale(" + k + ") translate(" +
                            -mid + " " + -c6[1] + ")");
      }
      this.svg.setAttribute("viewBox", [centre - viewWidth / 2, this.top - margin, viewWidth, viewHeight].join(" "));
    }
    this.svg.setAttribute("preserveAspectRatio", "xMidYMid meet");
  };

  // text: "hh:mm:ss"; the rightmost digits of it are shown, as the display window shows them.
  Digits.prototype.show = function (text) {
    if (text === this.text) return;
    this.text = text;
    var chars = text.replace(/:/g, "").slice(-this.digits), before = this.chars;
    this.chars = chars;
    for (var d = 0; d < this.digits; ++d) {
      if (chars[d] === before[d]) continue;  // only the bars that change are touched
      var code = chars.charCodeAt(d) - 48;
      // Anything but a digit leaves the digit as it was.
      if (!(code >= 0 && code <= 9)) continue;
      var mask = PATTERNS[code], bars = this.segments[d];
      for (var e = 0; e < 7; ++e) bars[e].style.visibility = (mask >> e) & 1 ? "visible" : "hidden";
    }
  };

  Digits.prototype.caption = function (text, shown) {
    if (!this.label6) return;
    if (this.label6.textContent !== text) {
      this.label6.textContent = text;
      if (this.rows > 1) this.arrange();  // narrowed to the new text's width
    }
    this.label6.style.visibility = shown ? "visible" : "hidden";
  };

  // ---- time ----------------------------------------------------------------------------------

  function clientNow() {
    return performance.timeOrigin + performance.now();
  }

  function two(n) {
    return (n < 10 ? "0" : "") + n;
  }

  function timeText(seconds) {
    var s = Math.max(0, Math.floor(seconds));
    return two(Math.floor(s / 3600) % 24) + ":" + two(Math.floor(s / 60) % 60) + ":" + two(s % 60);
  }

  function secondsOf(text) {
    var m = /^(\d+):(\d\d):(\d\d)$/.exec(text || "");
    return m ? (+m[1]) * 3600 + (+m[2]) * 60 + (+m[3]) : null;
  }

  // The offset from this page's clock to the program's, from NTP's four time stamps. The sample
  // with the shortest round trip is the one least bent by queues and asymmetric delays.
  function ClockSync() {
    this.samples = [];
  }
  ClockSync.prototype.add = function (t0, t1, t2, t3) {
    var sample = { offset: ((t1 - t0) + (t2 - t3)) / 2, delay: (t3 - t0) - (t2 - t1), at: t3 };
    this.samples.push(sample);
    if (this.samples.length > 16) this.samples.shift();
    return sample;
  };
  ClockSync.prototype.best = function () {
    var best = null;
    this.samples.forEach(function (s) { if (!best || s.delay < best.delay) best = s; });
    return best;
  };
  ClockSync.prototype.offset = function () {
    var b = this.best();
    return b ? b.offset : 0;
  };
  ClockSync.prototype.clear = function () {
    this.samples = [];
  };

  // What the display shows at server time `at`, given the last state: the value steps at
  // nextTick and every second after it, as the program's own count does.
  function shownAt(state, at) {
    if (!state || !state.timer) return null;
    var value = state.value, text = state.time, over = false;
    if (state.mode !== "up" && state.overtime > 0 && !state.running) {
      text = timeText(state.overtime);
      over = true;
    }
    if (state.running && state.nextTick != null && at >= state.nextTick) {
      var steps = 1 + Math.floor((at - state.nextTick) / 1000);
      if (state.mode === "up") {
        value += steps;
        var stop = secondsOf(state.stopTime);
        if (stop != null && state.value <= stop) value = Math.min(value, stop);
      } else {
        value = Math.max(0, value - steps);
      }
      text = timeText(value);
    }
    var dark = false, pastDark = false;
    if (state.blinking && state.blinkSince != null) {
      var period = state.blinkPeriod || 200;
      var phase = Math.floor((at - state.blinkSince) / period);
      dark = phase >= 1 && phase % 2 === 1;
      pastDark = phase >= 1;
    }
    return { text: text, dark: dark, pastDark: pastDark, over: over };
  }

  // When, on the server's clock, the picture next changes after `at`; null for never.
  function nextChangeAfter(state, at) {
    if (!state || !state.timer) return null;
    var next = null;
    if (state.running && state.nextTick != null)
      next = at < state.nextTick ? state.nextTick
                                 : state.nextTick + 1000 * (1 + Math.floor((at - state.nextTick) / 1000));
    if (state.blinking && state.blinkSince != null) {
      var period = state.blinkPeriod || 200;
      var edge = state.blinkSince + period * (1 + Math.max(0, Math.floor((at - state.blinkSince) / period)));
      next = next == null ? edge : Math.min(next, edge);
    }
    return next;
  }

  // ---- sound ---------------------------------------------------------------------------------

  // The program's chime, made here: a falling fifth, C6 then G5, with soft partials, every 1.25 s.
  function Chime() {
    this.context = null;
    this.source = null;
  }
  Chime.prototype.enable = function () {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return false;
    if (!this.context) this.context = new Context();
    if (this.context.state === "suspended") this.context.resume();
    return true;
  };
  Chime.prototype.enabled = function () {
    return !!this.context && this.context.state === "running";
  };
  Chime.prototype.buffer = function () {
    if (this.cached) return this.cached;
    var rate = this.context.sampleRate, period = 1.25, length = Math.floor(period * rate);
    var buffer = this.context.createBuffer(1, length, rate), out = buffer.getChannelData(0);
    var notes = [[0.0, 1046.5, 0.22], [0.45, 784.0, 0.30]], partials = [1.0, 0.30, 0.10];
    var noteLength = 0.55, attack = 0.003, release = 0.02, peak = 0;
    notes.forEach(function (n) {
      var first = Math.floor(n[0] * rate);
      for (var i = 0; i < noteLength * rate && first + i < length; ++i) {
        var t = i / rate;
        var env = Math.exp(-t / n[2]) * Math.min(1, t / attack) * Math.min(1, (noteLength - t) / release);
        var s = 0;
        for (var h = 0; h < partials.length; ++h) s += partials[h] * Math.sin(2 * Math.PI * n[1] * (h + 1) * t);
        out[first + i] += env * s;
      }
    });
    for (var i = 0; i < length; ++i) peak = Math.max(peak, Math.abs(out[i]));
    for (var j = 0; j < length; ++j) out[j] *= 0.8 / peak;
    this.cached = buffer;
    return buffer;
  };
  Chime.prototype.ring = function (on) {
    if (!this.context) return;
    if (on && !this.source) {
      this.source = this.context.createBufferSource();
      this.source.buffer = this.buffer();
      this.source.loop = true;
      this.source.connect(this.context.destination);
      this.source.start();
    } else if (!on && this.source) {
      this.source.stop();
      this.source.disconnect();
      this.source = null;
    }
  };

  // ---- the connection ------------------------------------------------------------------------

  function keyFromFragment() {
    var m = /(?:^|[#&])key=([^&]*)/.exec(location.hash);
    try {
      return m ? decodeURIComponent(m[1]) : "";
    } catch (e) {
      return m[1];  // a stray % : the server will say the key is wrong
    }
  }

  function deviceName(page) {
    var given = new URLSearchParams(location.search).get("name");
    if (given) return given.slice(0, 64);
    var ua = navigator.userAgent, kinds = ["iPhone", "iPad", "Android", "Windows", "Mac OS", "CrOS", "Linux"];
    for (var i = 0; i < kinds.length; ++i) if (ua.indexOf(kinds[i]) >= 0) return page + " (" + kinds[i] + ")";
    return page;
  }

  // ?timer=TimerSixDigit1024 follows that timer; without it, the panel opened last.
  function followedTimer() {
    var given = new URLSearchParams(location.search).get("timer") || "";
    return /^[A-Za-z0-9]{1,64}$/.test(given) && given !== "all" ? given : "";
  }

  var PING_EVERY = 5000;  // steady: a sample every few seconds
  var PING_BURST = 8;     // samples at connect and on return to the page
  var PONG_TIMEOUT = 1500;
  var QUIET = 1100;       // this long without a word (a tick brings one a second), and the line is checked
  var LATE = 500;         // a timer this late ran after a freeze or a sleep, not on time
  var WAKE_PONG_TIMEOUT = 5000;  // a phone's radio may take seconds to wake with the page
  var WAKE_GRACE = 2000;  // a socket closed this soon after a wake-up is opened again at once
  var TICK_GRACE = 750;   // how late a tick's message may be before the line is checked
  var BACKOFF_MIN = 500, BACKOFF_MAX = 10000;

  // One WebSocket to the program, kept open: hello, clock samples, state merged as it comes,
  // commands with their answers. Handlers: onstatus(kind, detail), onstate(state), onanswer(id, ok, reason).
  function Connection(page) {
    this.page = page;
    this.key = keyFromFragment();
    this.timer = followedTimer();
    this.clock = new ClockSync();
    this.state = null;
    this.role = null;
    this.socket = null;
    this.attempt = 0;
    this.nextId = 1;
    this.pending = {};
    this.onstatus = function () {};
    this.onstate = function () {};
    this.onanswer = function () {};
    this.onvenue = function () {};   // the welcome's venue, on /venue
    this.onrooms = function () {};   // rooms that changed, on /venue
    this.opened = 0;        // sockets opened, for tests
    this.everWelcomed = false;
    var self = this;
    function afresh() {
      // Back from a sleep or a freeze the two clocks may have moved apart, and a ping sent before
      // it says nothing about the line now: sample afresh, giving the first answer time.
      self.wokeAt = Date.now();
      if (!self.welcomed) return;
      clearTimeout(self.pongTimer);
      self.pingSent = null;
      self.resync(true, WAKE_PONG_TIMEOUT);
    }
    document.addEventListener("visibilitychange", function () {
      if (document.visibilityState === "visible") afresh();
    });
    document.addEventListener("resume", afresh);
    window.addEventListener("online", function () {
      if (self.socket && self.welcomed) self.resync(true);
      else self.reconnectNow();
    });
    window.addEventListener("hashchange", function () {
      var key = keyFromFragment();
      if (key !== self.key) { self.key = key; self.reconnectNow(); }
    });
  }

  Connection.prototype.start = function () {
    if (!this.key) {
      this.onstatus("nokey");
      return;
    }
    this.open();
  };

  Connection.prototype.open = function () {
    var self = this;
    clearTimeout(this.retryTimer);
    this.welcomed = false;
    var url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/ws";
    var socket;
    try {
      socket = new WebSocket(url);
    } catch (e) {
      this.lost();
      return;
    }
    this.socket = socket;
    ++this.opened;
    // A server that accepts and then says nothing is as good as gone.
    this.openTimer = setTimeout(function () { if (self.socket === socket && !self.welcomed) self.drop(); }, 5000);
    socket.onopen = function () {
      var hello = { protocol: 1, key: self.key, name: deviceName(self.page) };
      if (self.timer) hello.timer = self.timer;
      if (self.page === "venue") hello.venue = true;
      self.send({ tag: "hello", payload: hello });
    };
    socket.onmessage = function (event) {
      if (self.socket !== socket) return;
      var received = clientNow(), message;
      try {
        message = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      self.receive(message, received);
    };
    socket.onclose = function (event) {
      if (self.socket !== socket) return;
      self.socket = null;
      // Closes that trying again will not mend: the page says why and waits for a new link.
      var final = { 4401: "unauthorised", 4001: "newkeys", 4400: "protocol", 4403: "protocol" }[event.code];
      if (final) {
        self.stopped = true;
        self.lost();
        self.onstatus(final);
      } else if (event.code === 4429) {
        self.attempt = 8;  // the longest wait: the server slows down wrong keys from this address
        self.lost();
        self.onstatus("ratelimited");
      } else if (self.wokeAt != null && Date.now() - self.wokeAt < WAKE_GRACE) {
        // Chromium closes the sockets of a page it froze as the page wakes: straight back, with
        // the digits going on meanwhile and no banner for a line that was never really lost.
        self.wokeAt = null;
        self.lost(true);
      } else {
        self.lost();
      }
    };
  };

  Connection.prototype.send = function (message) {
    if (!this.socket || this.socket.readyState !== 1) return false;
    this.socket.send(JSON.stringify(message));
    return true;
  };

  Connection.prototype.receive = function (m, received) {
    var p = m.payload || {};
    this.lastHeard = received;
    this.listen();
    if (m.tag === "welcome") {
      clearTimeout(this.openTimer);
      this.welcomed = true;
      this.everWelcomed = true;
      this.attempt = 0;
      this.role = p.role;
      // One-way until the first pong: good to a round trip, replaced by any real sample.
      if (!this.clock.samples.length && typeof p.serverTime === "number")
        this.clock.samples.push({ offset: p.serverTime - received, delay: 1e9, at: received });
      this.state = p.state || { timer: null };  // the state that comes now wins
      if (p.venue) this.onvenue(p.venue);
      this.onstatus("connected", p.role);
      this.onstate(this.state);
      this.resync(false);
      this.watchTicks();
    } else if (m.tag === "state") {
      // Another timer: the message holds all of its state, and what it lacks is gone.
      if (!this.state || ("timer" in p && p.timer !== this.state.timer)) this.state = {};
      for (var k in p) this.state[k] = p[k];
      this.onstate(this.state);
      this.watchTicks();
    } else if (m.tag === "rooms") {
      if (p.rooms instanceof Array) this.onrooms(p.rooms);
    } else if (m.tag === "pong") {
      // A late answer to a ping already given up is no use: its round trip is unknown.
      if (this.pingSent == null || Math.abs(p.t0 - this.pingSent) > 0.5) return;
      clearTimeout(this.pongTimer);
      var t0 = this.pingSent;
      this.pingSent = null;
      this.clock.add(t0, p.t1, p.t2, received);
      this.onstate(this.state);
      if (this.burstLeft > 0) {
        --this.burstLeft;
        this.ping();
      }
    } else if (m.tag === "ack" || m.tag === "error") {
      // Before the welcome an error is about the hello; the close that follows says what to do.
      if (m.tag === "error" && !this.welcomed) return;
      if (m.id != null && this.pending[m.id]) {
        clearTimeout(this.pending[m.id]);
        delete this.pending[m.id];
        this.onanswer(m.id, m.tag === "ack", p.reason || "");
      }
    }
  };

  Connection.prototype.ping = function (timeout) {
    var self = this;
    if (this.pingSent != null) return;
    var t0 = clientNow();
    if (!this.send({ tag: "ping", payload: { t0: t0 } })) return;
    this.pingSent = t0;
    timeout = timeout || PONG_TIMEOUT;
    var due = Date.now() + timeout;
    this.pongTimer = setTimeout(function () {
      self.pingSent = null;
      // Run long after its time, the page was frozen or asleep, and the answer may be waiting
      // behind this timer: ask again rather than drop a line that may be healthy.
      if (Date.now() - due > LATE) {
        self.ping();
        return;
      }
      // No answer in time: the program is stopped or the way to it is gone.
      self.drop();
    }, timeout);
  };

  // Every message rearms this: a program that has said nothing for a second is asked, so that a
  // stopped one is noticed within a few seconds, counting or not.
  Connection.prototype.listen = function () {
    var self = this;
    clearTimeout(this.quietTimer);
    this.quietTimer = setTimeout(function () { if (self.welcomed) self.ping(); }, QUIET);
  };

  // A burst of samples now, then one every few seconds.
  Connection.prototype.resync = function (afresh, timeout) {
    var self = this;
    if (afresh) this.clock.clear();
    this.burstLeft = PING_BURST - 1;
    this.ping(timeout);
    clearInterval(this.pingTimer);
    this.pingTimer = setInterval(function () { self.ping(); }, PING_EVERY);
  };

  // While counting, every tick brings a state message; one overdue means the program or the way
  // to it may be gone, so ask at once rather than at the next steady ping.
  Connection.prototype.watchTicks = function () {
    var self = this, s = this.state;
    clearTimeout(this.tickWatch);
    if (!s || !s.running || s.nextTick == null) return;
    var due = s.nextTick + TICK_GRACE - this.serverNow();
    this.tickWatch = setTimeout(function () { if (self.welcomed) self.ping(); }, Math.max(0, due));
  };

  Connection.prototype.drop = function () {
    var socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onclose = socket.onmessage = socket.onopen = null;
      try { socket.close(); } catch (e) { /* already closing */ }
    }
    this.lost();
  };

  // quiet: open again at once, saying nothing (the digits go on from what the page knew).
  Connection.prototype.lost = function (quiet) {
    var self = this;
    clearInterval(this.pingTimer);
    clearTimeout(this.tickWatch);
    clearTimeout(this.pongTimer);
    clearTimeout(this.quietTimer);
    clearTimeout(this.openTimer);
    this.pingSent = null;
    this.welcomed = false;
    for (var id in this.pending) {
      clearTimeout(this.pending[id]);
      this.onanswer(+id, false, "not connected");
    }
    this.pending = {};
    if (this.stopped) return;
    if (quiet === true) {
      this.open();
      return;
    }
    // 0.5 s doubling to 10 s, each wait drawn from 75 % to 125 % of its step so that a room of
    // phones does not come back at the same instant.
    var step = Math.min(BACKOFF_MAX, BACKOFF_MIN * Math.pow(2, this.attempt++));
    var wait = Math.max(BACKOFF_MIN, Math.min(BACKOFF_MAX, step * (0.75 + 0.5 * Math.random())));
    this.onstatus("reconnecting", wait);
    clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(function () { self.open(); }, wait);
  };

  Connection.prototype.reconnectNow = function () {
    this.stopped = false;
    this.attempt = 0;
    var socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onclose = socket.onmessage = socket.onopen = null;
      try { socket.close(); } catch (e) { /* already closing */ }
    }
    if (!this.key) {
      this.onstatus("nokey");
      return;
    }
    this.open();
  };

  // Sends a command; its answer comes to onanswer(id, ok, reason). Returns the id, or 0 when
  // there is no connection to send it on.
  Connection.prototype.command = function (tag, payload) {
    if (!this.welcomed) return 0;
    var id = this.nextId++, self = this;
    if (!this.send({ tag: tag, id: id, payload: payload || {} })) return 0;
    this.pending[id] = setTimeout(function () {
      delete self.pending[id];
      self.onanswer(id, false, "no answer");
    }, 5000);
    return id;
  };

  Connection.prototype.serverNow = function (at) {
    return (at === undefined ? clientNow() : at) + this.clock.offset();
  };

  // ---- the view: digits, captions, blinking, sound, words -------------------------------------

  // Builds the digits into `box` and keeps them in step with `connection`.
  function View(box, connection, options) {
    this.box = box;
    this.connection = connection;
    this.captions = !options.nocaptions;
    this.digits = null;
    this.chime = new Chime();
    this.spoken = document.getElementById("time-text");
    this.announce = document.getElementById("announce");
    this.message = document.getElementById("message");
    this.flashes = null;
    if (this.message) {
      var m = this.message;
      m.addEventListener("animationend", function () { m.classList.remove("flash"); });
      var stage = box.parentNode;
      if (options.message === "above") stage.parentNode.insertBefore(m, stage);
    }
    this.changes = [];      // [{text, dark, at}] for tests and benchmarks, the last few hundred
    this.frameLength = 1000 / 60;
    this.lastFrame = null;
    this.ringing = false;
    if (options.mirror) box.classList.add("mirror");
    var self = this;
    this.frame = function (ts) { self.onFrame(ts); };
  }

  View.prototype.update = function () {
    var state = this.connection.state;
    if (!state || !state.timer) {
      var followed = this.connection.timer;
      var note = followed ? followed + " is not open" : "No timer is open";
      this.box.setAttribute("data-note", note);
      this.box.classList.add("no-timer");
      if (this.spoken) this.spoken.textContent = note;
      this.setRinging(false);
      return;
    }
    this.box.classList.remove("no-timer");
    var digits = state.digits === 2 || state.digits === 4 ? state.digits : 6;
    var over = state.mode !== "up" && state.overtime > 0 && !state.running;
    if (!this.digits || this.digits.digits !== digits || this.digits.plus !== over) {
      if (this.digits) this.box.removeChild(this.digits.svg);
      this.digits = new Digits(this.box, digits, this.captions, over);
    }
    this.showMessage(state);
    document.body.classList.toggle("blackout", !!state.blackout);
    this.digits.caption(state.caption || "", state.captionShown !== false);
    this.setRinging(!!state.ringing);
    this.wake();
  };

  // The speaker's line, always as text: whatever it holds is never read as markup.
  View.prototype.showMessage = function (state) {
    var m = this.message;
    if (!m) return;
    var text = typeof state.message === "string" ? state.message : "";
    if (m.textContent !== text) m.textContent = text;
    m.hidden = !text;
    var flashes = state.messageFlash | 0;
    if (this.flashes != null && flashes > this.flashes && text) {
      m.classList.remove("flash");
      void m.offsetWidth;  // restarts the animation for a flash asked during one
      m.classList.add("flash");
    }
    this.flashes = flashes;
  };

  // Work out the picture in the frame nearest the next change; sleep until shortly before it.
  View.prototype.wake = function () {
    cancelAnimationFrame(this.frameRequest);
    clearTimeout(this.sleepTimer);
    this.frameRequest = requestAnimationFrame(this.frame);
  };

  View.prototype.onFrame = function (ts) {
    this.frameRequest = null;
    if (this.lastFrame != null) {
      var gap = ts - this.lastFrame;
      if (gap > 4 && gap < 50) this.frameLength += (gap - this.frameLength) / 8;
    }
    var state = this.connection.state;
    if (!this.digits || !state || !state.timer) { this.lastFrame = null; return; }
    var now = performance.timeOrigin + ts;
    // The frame that starts within half a frame of the tick shows it: off by half a frame at most.
    var at = this.connection.serverNow(now) + this.frameLength / 2;
    var shown = shownAt(state, at);
    this.paint(shown, state, now);
    var next = nextChangeAfter(state, at);
    if (next == null) { this.lastFrame = null; return; }
    var wait = next - at;
    if (wait < 3 * this.frameLength) {
      this.lastFrame = ts;
      this.frameRequest = requestAnimationFrame(this.frame);
    } else {
      this.lastFrame = null;
      var self = this;
      this.sleepTimer = setTimeout(function () { self.wake(); }, wait - 2 * this.frameLength);
    }
  };

  View.prototype.paint = function (shown, state, now) {
    var d = this.digits, colour;
    var changed = shown.text !== d.text || shown.dark !== this.dark || shown.over !== this.over;
    this.over = shown.over;
    d.show(shown.text);
    var spokenText = shown.over ? "+" + shown.text : shown.text;
    // The display's lit blink phases paint the bright red whatever the level, and it stays so
    // after the blinking until a level is chosen; before the first dark phase the level holds.
    if (state.brightness !== this.level) {
      this.level = state.brightness;
      this.redSinceBlink = false;
    }
    if (shown.pastDark) this.redSinceBlink = true;
    if (shown.dark) colour = "#000000";
    else if (shown.over) colour = OVERTIME;
    else if (this.redSinceBlink) colour = FULL_RED;
    else colour = LEVEL_RED[state.brightness] || FULL_RED;
    if (colour !== this.colour) {
      this.box.style.setProperty("--seg", colour);
      this.colour = colour;
    }
    this.dark = shown.dark;
    if (changed) {
      this.changes.push({ text: spokenText, dark: shown.dark, at: now });
      if (this.changes.length > 500) this.changes.shift();
    }
    if (this.spoken && this.spoken.textContent !== spokenText) this.spoken.textContent = spokenText;
  };

  View.prototype.setRinging = function (on) {
    if (on === this.ringing) return;
    this.ringing = on;
    this.chime.ring(on);
    if (this.announce) this.announce.textContent = on ? "Time is up" : "";
  };

  View.prototype.enableSound = function () {
    var ok = this.chime.enable();
    if (ok && this.ringing) {
      this.chime.ring(false);
      this.chime.ring(true);
    }
    return ok;
  };

  // ---- the screen kept on -------------------------------------------------------------------

  // The screen wake lock, where the browser gives it (only to pages in a secure context: not to
  // a page over plain HTTP on the LAN). The browser lets go of it whenever the page is hidden.
  function ScreenLock() {
    this.wanted = false;
    this.lock = null;
    this.asking = false;
    var self = this;
    document.addEventListener("visibilitychange", function () {
      self.refused = false;
      self.keep(self.wanted);
    });
  }
  ScreenLock.prototype.available = function () {
    return !!(window.isSecureContext && navigator.wakeLock);
  };
  ScreenLock.prototype.keep = function (on) {
    var self = this;
    this.wanted = on;
    if (!this.available()) return;
    if (!on && this.lock) {
      this.lock.release();
      this.lock = null;
    } else if (on && !this.lock && !this.asking && !this.refused && document.visibilityState === "visible") {
      this.asking = true;
      navigator.wakeLock.request("screen").then(function (lock) {
        self.asking = false;
        self.lock = lock;
        lock.addEventListener("release", function () { if (self.lock === lock) self.lock = null; });
        if (!self.wanted) self.keep(false);
      }, function () {
        // Refused (a battery saver, a policy): asked again when the page is shown again.
        self.asking = false;
        self.refused = true;
      });
    }
  };

  // ---- page setup shared by /show and /control -----------------------------------------------

  // A headline to read from a few metres, and what to do in smaller words.
  var STATUS_TEXT = {
    connecting: ["Connecting…"],
    reconnecting: ["Not connected", "Reconnecting to Quorvane…"],
    nokey: ["This link has no key.", "Open the link from Quorvane's Remote window."],
    unauthorised: ["Wrong key: this link is not valid.",
                   "New keys may have been made: open the link from Quorvane's Remote window."],
    newkeys: ["Quorvane made new keys.", "Open the new link from its Remote window."],
    ratelimited: ["Too many wrong keys from this device.", "Trying again shortly…"],
    protocol: ["This page does not match the running Quorvane.", "Reload the page."]
  };
  // What may be mended by loading the page again.
  var RELOAD_HELPS = { reconnecting: true, ratelimited: true, protocol: true };
  var NOTICE_FOR = 10000;     // the notice row goes on its own after this
  var UNREACHABLE_AFTER = 10000;

  function options() {
    var params = new URLSearchParams(location.search);
    return { nocaptions: params.has("nocaptions"), mirror: params.has("mirror"),
             message: params.get("message") === "above" ? "above" : "below" };
  }

  // The row at the top: the sound notice (and on /show the full-screen button), never over the
  // digits; gone when dismissed and on its own after a while. A tap anywhere turns the sound on,
  // before and after.
  function setUpNotice(view) {
    var notice = document.getElementById("notice");
    var sound = document.getElementById("sound");
    var close = document.getElementById("notice-close");
    var full = document.getElementById("fullscreen");
    var canFull = !!(full && document.fullscreenEnabled && document.documentElement.requestFullscreen);
    var timer = null;

    function show() {
      if (sound.hidden && !canFull) return;
      notice.hidden = false;
      clearTimeout(timer);
      timer = setTimeout(hide, NOTICE_FOR);
    }
    function hide() {
      clearTimeout(timer);
      notice.hidden = true;
    }
    function enable(event) {
      if (event && event.target === close) return;  // putting the notice away is not asking for sound
      if (!view.enableSound()) return;
      sound.hidden = true;
      if (!canFull) hide();
      document.removeEventListener("pointerdown", enable, true);
      document.removeEventListener("keydown", enable, true);
    }
    sound.addEventListener("click", enable);
    document.addEventListener("pointerdown", enable, true);
    document.addEventListener("keydown", enable, true);
    close.addEventListener("click", hide);
    notice.addEventListener("keydown", function (event) { if (event.key === "Escape") hide(); });

    // In the page from the start, so that nothing moves when the script comes; taken away where
    // the browser has no full screen (an iPhone).
    if (full) full.hidden = !canFull;
    if (canFull) {
      full.addEventListener("click", function () {
        if (document.fullscreenElement) document.exitFullscreen();
        else document.documentElement.requestFullscreen({ navigationUI: "hide" }).catch(function () {});
      });
      document.addEventListener("fullscreenchange", function () {
        full.textContent = document.fullscreenElement ? "Leave full screen" : "Full screen";
        if (document.fullscreenElement) hide();
      });
      // A tap on the digits brings the row back, for the full-screen button.
      document.querySelector(".stage").addEventListener("click", show);
    }
    show();
    return { show: show, hide: hide };
  }

  // Wires the shared parts of a page: the connection, the digits, the status banner, the notice
  // row and the screen lock. Returns {connection, view}.
  function setUp(page) {
    var connection = new Connection(page);
    var view = new View(document.getElementById("count"), connection, options());
    var status = document.getElementById("status");
    var statusText = document.getElementById("status-text");
    var statusDetail = document.getElementById("status-detail");
    var reload = document.getElementById("reload");
    var started = Date.now();
    var screenLock = new ScreenLock();
    reload.addEventListener("click", function () { location.reload(); });

    connection.statuses = [];  // [kind, time] as they came, for tests
    connection.onstatus = function (kind, detail) {
      document.body.setAttribute("data-connection", kind);
      connection.statuses.push([kind, clientNow()]);
      if (connection.statuses.length > 100) connection.statuses.shift();
      var text = STATUS_TEXT[kind] || [];
      if (kind === "connected" && detail === "view" && page === "control")
        text = ["This is a view link: it can watch the count but not control it."];
      var unreachable = (kind === "connecting" || kind === "reconnecting") && !connection.everWelcomed &&
                        Date.now() - started >= UNREACHABLE_AFTER;
      if (unreachable)
        text = ["Cannot reach Quorvane", "at " + location.host + ". Is it running with its remote control on, " +
                "and is this device on the same network? Trying again…"];
      statusText.textContent = text[0] || "";
      statusDetail.textContent = text[1] || "";
      statusDetail.hidden = !text[1];
      status.hidden = !text.length;
      reload.hidden = !(RELOAD_HELPS[kind] || unreachable);
    };
    connection.onstate = function () {
      view.update();
      var s = connection.state;
      screenLock.keep(page === "show" || !!(s && (s.running || s.ringing)));
    };
    connection.onstatus("connecting");
    // Still nothing from the program: say so, once the socket has had its chance.
    setTimeout(function () {
      if (!connection.everWelcomed && !connection.stopped) {
        var kind = document.body.getAttribute("data-connection");
        if (kind === "connecting" || kind === "reconnecting") connection.onstatus(kind);
      }
    }, UNREACHABLE_AFTER);
    if (page === "show") screenLock.keep(true);

    var notice = setUpNotice(view);
    window.quorvane = { connection: connection, view: view, notice: notice, screenLock: screenLock };
    connection.start();
    return window.quorvane;
  }

  var api = { setUp: setUp, timeText: timeText, shownAt: shownAt, nextChangeAfter: nextChangeAfter,
           ClockSync: ClockSync, LAYOUTS: LAYOUTS, elementRects: elementRects, Digits: Digits,
           Connection: Connection, clientNow: clientNow, LEVEL_RED: LEVEL_RED, FULL_RED: FULL_RED,
           OVERTIME: OVERTIME, STATUS_TEXT: STATUS_TEXT };
  // Once every script of the page has run (control.js adds its handlers in the same event).
  document.addEventListener("DOMContentLoaded", function () {
    var page = document.body.getAttribute("data-page");
    if (page === "show" || page === "control") setUp(page);  // /venue sets itself up
  });
  return api;
})();
