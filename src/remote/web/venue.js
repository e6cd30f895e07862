/* SPDX-License-Identifier: GPL-3.0-or-later */
/* /venue: every room of the venue, its digits drawn as /show draws them, and with the control
 * key commands for one room or all of them.
 *
 * Each room's state is on its own clock; the page maps its clock to the host's (the connection's
 * ping/pong) and the host's to each room's (the offset the host measures over the broker), so
 * that a room's digits change at its own nextTick. One animation-frame loop paints every room
 * whose change is due, and sleeps until the next one: no timer per room, and nothing touched in
 * the page for a room that did not change, nor for one scrolled out of sight (the browser skips
 * drawing those too: content-visibility); it is brought up to date as it comes into view. */
"use strict";

var QuorvaneVenue = (function () {
  var Q = Quorvane;
  var OFFSET_WARN = 100;  // ms: a machine without time synchronisation

  function el(tag, className, parent, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text != null) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }

  function byName(a, b) {
    return a.localeCompare(b, undefined, { numeric: true, sensitivity: "base" });
  }

  // ---- one room ------------------------------------------------------------------------------

  function Tile(venue, name) {
    this.venue = venue;
    this.name = name;
    this.room = null;
    this.digits = null;
    this.due = -Infinity;   // page time of its next change; -Infinity: paint at the next frame
    this.visible = true;    // until the first word of the intersection observer
    this.shown = {};        // what the page holds now, so that only changes reach it
    var li = this.li = el("li", "room");
    li.setAttribute("data-room", name);
    var head = el("div", "room-head", li);
    this.title = el("h2", "room-name", head, name);
    this.online = el("span", "room-online", head);
    this.box = el("div", "room-digits", li);
    this.box.__tile = this;
    li.__tile = this;
    this.spoken = el("p", "visually-hidden", li);
    this.spoken.setAttribute("role", "timer");
    this.ringing = el("p", "room-ringing", li, "Time is up");
    this.ringing.hidden = true;
    this.message = el("p", "room-message", li);
    this.message.hidden = true;
    this.clock = el("p", "room-clock", li);
    this.choose = el("button", "room-choose", li, "Commands…");
    this.choose.type = "button";
    this.choose.setAttribute("aria-label", "Commands for " + name);
    this.choose.hidden = !venue.control;
    var self = this;
    this.choose.addEventListener("click", function () { venue.target(self.name); });
  }

  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  function setFlag(self, key, value, apply) {
    if (self.shown[key] === value) return;
    self.shown[key] = value;
    apply(value);
  }

  // A room's news: the page is touched only where it changed.
  Tile.prototype.update = function (room) {
    var li = this.li, self = this, state = room.state || null;
    this.room = room;
    var online = !!room.online, stale = online && !!room.stale;
    var status = !online ? "offline" : stale ? "stale" : "online";
    setFlag(this, "status", status, function (v) {
      li.setAttribute("data-status", v);
      self.online.textContent = { online: "Online", offline: "Offline", stale: "No news" }[v];
    });
    setFlag(this, "ringing", !!(state && state.ringing), function (v) {
      li.classList.toggle("ringing", v);
      self.ringing.hidden = !v;
    });
    var text = state && typeof state.message === "string" ? state.message : "";
    setFlag(this, "message", text, function (v) {
      self.message.textContent = v;   // as text: never read as markup
      self.message.hidden = !v;
    });
    var offset = typeof room.offsetMs === "number" && isFinite(room.offsetMs) ? Math.round(room.offsetMs) : null;
    setFlag(this, "offset", offset, function (v) {
      var warn = v != null && Math.abs(v) > OFFSET_WARN;
      li.classList.toggle("clock-warning", warn);
      if (v == null) self.clock.textContent = "Clock: not measured yet";
      else if (!warn) self.clock.textContent = "Clock: " + (v >= 0 ? "+" : "−") + Math.abs(v) + " ms";
      else self.clock.textContent = "⚠ Clock " + Math.abs(v) + " ms " + (v > 0 ? "ahead" : "behind") +
                                    ": is its time synchronised?";
    });
    var digits = state && state.timer ? (state.digits === 2 || state.digits === 4 ? state.digits : 6) : 0;
    var over = !!(state && state.mode !== "up" && state.overtime > 0 && !state.running);
    if (!digits) {
      if (this.digits) { this.box.removeChild(this.digits.svg); this.digits = null; }
      setFlag(this, "timer", false, function () {
        self.box.classList.add("no-timer");
        setText(self.spoken, "No timer is open");
      });
    } else {
      setFlag(this, "timer", true, function () { self.box.classList.remove("no-timer"); });
      if (!this.digits || this.digits.digits !== digits || this.digits.plus !== over) {
        if (this.digits) this.box.removeChild(this.digits.svg);
        this.digits = new Q.Digits(this.box, digits, false, over, false);
        this.shown.colour = null;
      }
    }
    this.due = -Infinity;
  };

  // The room's clock at page time `at`.
  Tile.prototype.roomTime = function (at) {
    var offset = this.room && typeof this.room.offsetMs === "number" ? this.room.offsetMs : 0;
    return this.venue.connection.serverNow(at) + offset;
  };

  // Paints the room as at page time `at`; sets when it next changes, in page time.
  Tile.prototype.paint = function (at) {
    var state = this.room && this.room.state;
    this.due = Infinity;
    if (!this.digits || !state) return;
    var roomAt = this.roomTime(at), shown = Q.shownAt(state, roomAt);
    if (!shown) return;
    this.digits.show(shown.text);
    var colour = shown.dark ? "#000000" : shown.over ? Q.OVERTIME : (Q.LEVEL_RED[state.brightness] || Q.FULL_RED);
    if (colour !== this.shown.colour) {
      this.box.style.setProperty("--seg", colour);
      this.shown.colour = colour;
    }
    setText(this.spoken, shown.over ? "+" + shown.text : shown.text);
    this.venue.changes.push([this.name, shown.text, at]);
    var next = Q.nextChangeAfter(state, roomAt);
    if (next != null) this.due = at + (next - roomAt);
  };

  // ---- the page -----------------------------------------------------------------------------

  function Venue() {
    this.tiles = Object.create(null);  // by room name: any name, "__proto__" too
    this.order = [];
    this.control = false;
    this.list = document.getElementById("rooms");
    this.select = document.getElementById("target");
    this.changes = new Ring(2000);   // [room, text, page time] of the digits' changes, for tests
    this.frameLength = 1000 / 60;
    this.frameRequest = null;
    this.sleepTimer = null;
    var self = this;
    this.frame = function (ts) { self.onFrame(ts); };
    this.wakeUp = function () { self.sleepTimer = null; self.wake(); };
    this.seen = window.IntersectionObserver ? new IntersectionObserver(function (entries) {
      entries.forEach(function (e) {
        var t = e.target.__tile;
        if (!t) return;
        t.visible = e.isIntersecting;
        if (t.visible) t.due = -Infinity;
      });
      self.wake();
    }, { rootMargin: "200px 0px" }) : null;
    this.resized = window.ResizeObserver ? new ResizeObserver(function (entries) {
      entries.forEach(function (e) { var t = e.target.__tile; if (t && t.digits) t.digits.arrange(); });
    }) : null;
    if (!this.resized) window.addEventListener("resize", function () {
      self.order.forEach(function (t) { if (t.digits) t.digits.arrange(); });
    });
  }

  // A fixed number of the latest entries, without shifting an array at every push.
  function Ring(size) {
    this.items = new Array(size);
    this.size = size;
    this.count = 0;
  }
  Ring.prototype.push = function (item) {
    this.items[this.count++ % this.size] = item;
  };
  Ring.prototype.list = function () {
    var n = Math.min(this.count, this.size), out = [];
    for (var i = this.count - n; i < this.count; ++i) out.push(this.items[i % this.size]);
    return out;
  };

  Venue.prototype.tile = function (name) {
    var t = this.tiles[name];
    if (t) return t;
    t = this.tiles[name] = new Tile(this, name);
    // In name order, numbers by their value: Room 2 before Room 10.
    var at = 0;
    while (at < this.order.length && byName(this.order[at].name, name) < 0) ++at;
    var before = this.order[at];
    this.order.splice(at, 0, t);
    this.list.insertBefore(t.li, before ? before.li : null);
    var option = document.createElement("option");
    option.value = name;
    option.textContent = name;
    this.select.insertBefore(option, before ? this.select.options[at + 1] : null);
    if (this.resized) this.resized.observe(t.box);
    if (this.seen) this.seen.observe(t.li);
    return t;
  };

  Venue.prototype.update = function (rooms, all) {
    var self = this, seen = Object.create(null);
    rooms.forEach(function (room) {
      if (!room || typeof room.room !== "string" || !room.room) return;
      if (room.gone) {
        // Its retained state was cleared away: the room has left the venue.
        if (self.tiles[room.room]) self.remove(self.tiles[room.room]);
        return;
      }
      seen[room.room] = true;
      self.tile(room.room).update(room);
    });
    if (all) {
      // A fresh list: rooms no longer in it are gone from the venue.
      this.order.slice().forEach(function (t) { if (!seen[t.name]) self.remove(t); });
    }
    this.summarise();
    this.wake();
  };

  Venue.prototype.remove = function (t) {
    delete this.tiles[t.name];
    this.order.splice(this.order.indexOf(t), 1);
    this.list.removeChild(t.li);
    if (this.resized) this.resized.unobserve(t.box);
    if (this.seen) this.seen.unobserve(t.li);
    Array.prototype.forEach.call(this.select.options, function (o) {
      if (o.value === t.name) o.remove();
    });
  };

  Venue.prototype.summarise = function () {
    var n = this.order.length, offline = 0, stale = 0, clocks = 0;
    this.order.forEach(function (t) {
      var s = t.shown.status;
      if (s === "offline") ++offline;
      else if (s === "stale") ++stale;
      if (t.li.classList.contains("clock-warning")) ++clocks;
    });
    var parts = [n + (n === 1 ? " room" : " rooms"), (n - offline) + " online"];
    if (offline) parts.push(offline + " offline");
    if (stale) parts.push(stale + " with no news");
    if (clocks) parts.push(clocks + (clocks === 1 ? " clock" : " clocks") + " off by more than " + OFFSET_WARN + " ms");
    setText(document.getElementById("summary"), parts.join(" · "));
    document.getElementById("no-rooms").hidden = n > 0;
    document.body.setAttribute("data-rooms", String(n));
  };

  // Every tile due now is painted in this frame; the loop then sleeps until shortly before the
  // next room's change, or runs on while changes come within a few frames (as with many rooms).
  Venue.prototype.wake = function () {
    if (this.sleepTimer != null) { clearTimeout(this.sleepTimer); this.sleepTimer = null; }
    if (this.frameRequest == null) this.frameRequest = requestAnimationFrame(this.frame);
  };

  Venue.prototype.onFrame = function (ts) {
    this.frameRequest = null;
    if (this.lastFrame != null) {
      var gap = ts - this.lastFrame;
      if (gap > 4 && gap < 50) this.frameLength += (gap - this.frameLength) / 8;
    }
    var now = performance.timeOrigin + ts;
    // The frame that starts within half a frame of a change shows it.
    var at = now + this.frameLength / 2, earliest = Infinity, tiles = this.order;
    for (var i = 0; i < tiles.length; ++i) {
      var t = tiles[i];
      if (!t.visible) continue;
      if (t.due <= at) t.paint(at);
      if (t.due < earliest) earliest = t.due;
    }
    if (earliest === Infinity) { this.lastFrame = null; return; }
    var wait = earliest - at;
    if (wait < 3 * this.frameLength) {
      this.lastFrame = ts;
      this.frameRequest = requestAnimationFrame(this.frame);
    } else {
      this.lastFrame = null;
      this.sleepTimer = setTimeout(this.wakeUp, wait - 2 * this.frameLength);
    }
  };

  // The host's clock moved against the page's: every room is painted afresh.
  Venue.prototype.resync = function () {
    this.order.forEach(function (t) { t.due = -Infinity; });
    this.wake();
  };

  Venue.prototype.target = function (name) {
    this.select.value = name;
    this.select.dispatchEvent(new Event("change"));
    this.select.focus();
  };

  // ---- commands ----------------------------------------------------------------------------

  // "hh:mm:ss", "mm:ss" or seconds, as the program reads them, under a day; null for anything else.
  function readDuration(text) {
    text = String(text == null ? "" : text).trim();
    var parts = text.split(":"), total = 0;
    if (!text || parts.length > 3) return null;
    for (var i = 0; i < parts.length; ++i) {
      if (!(i === 0 ? /^\d{1,5}$/ : /^\d{1,2}$/).test(parts[i]) || (i > 0 && +parts[i] > 59)) return null;
      total = total * 60 + (+parts[i]);
    }
    return total < 24 * 3600 ? Q.timeText(total) : null;
  }

  // The instant of today's `text` (hh:mm or hh:mm:ss) on this device's calendar, in ms since the
  // epoch; null when it is not a time of day.
  function instantOfTimeOfDay(text, now) {
    var m = /^(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?$/.exec(String(text || "").trim());
    if (!m || +m[1] > 23 || +m[2] > 59 || +(m[3] || 0) > 59) return null;
    var d = new Date(now);
    d.setHours(+m[1], +m[2], +(m[3] || 0), 0);
    return d.getTime();
  }

  var COMMAND_TEXT = { start: "Start", pause: "Pause", stop: "Stop", reset: "Reset", go: "Go" };

  function setUpCommands(venue, connection) {
    var form = document.getElementById("commands");
    var answer = document.getElementById("answer");
    var legend = document.querySelector("#command-set legend");
    var select = venue.select;
    var asked = {};

    function targetText() {
      return select.value === "*" ? "all rooms" : select.value;
    }
    function say(text, refused) {
      answer.textContent = text;
      answer.className = refused ? "refused" : "";
    }
    function send(label, command, args) {
      var room = select.value;
      label = label + " for " + targetText();
      var id = connection.command("venue", { room: room, command: command, args: args || {} });
      if (!id) return say(label + ": not sent, not connected", true);
      asked[id] = label;
      say(label + "…", false);
    }
    connection.onanswer = function (id, ok, reason) {
      var label = asked[id];
      delete asked[id];
      if (label) say(ok ? label + ": sent" : label + ": refused: " + reason, !ok);
    };
    select.addEventListener("change", function () {
      legend.textContent = "Commands for " + targetText();
    });
    Array.prototype.forEach.call(form.querySelectorAll("[data-command]"), function (b) {
      var command = b.getAttribute("data-command");
      b.addEventListener("click", function () { send(COMMAND_TEXT[command], command); });
    });
    var setTime = document.getElementById("set-time");
    function sendSet() {
      var time = readDuration(setTime.value);
      if (time == null) {
        say("Set: “" + setTime.value + "” is not a time: hh:mm:ss, mm:ss or seconds, under a day", true);
        return setTime.focus();
      }
      send("Set " + time, "set", { time: time });
    }
    document.getElementById("set").addEventListener("click", sendSet);
    var startAt = document.getElementById("start-at");
    function sendStartAt() {
      var hostNow = connection.serverNow();
      var at = instantOfTimeOfDay(startAt.value, hostNow);
      if (at == null) {
        say("Start at: choose a time of day", true);
        return startAt.focus();
      }
      if (at <= hostNow) {
        say("Start at: " + startAt.value + " has passed: choose a later time", true);
        return startAt.focus();
      }
      send("Start at " + startAt.value, "startAt", { at: at });
    }
    document.getElementById("start-at-send").addEventListener("click", sendStartAt);
    var messageText = document.getElementById("message-text");
    function sendMessage() { send("Message", "message", { text: messageText.value }); }
    document.getElementById("message-send").addEventListener("click", sendMessage);
    document.getElementById("message-clear").addEventListener("click", function () {
      messageText.value = "";
      send("Message cleared", "message", { text: "" });
    });
    // Enter in a field sends what it is next to.
    [[setTime, sendSet], [startAt, sendStartAt], [messageText, sendMessage]].forEach(function (pair) {
      pair[0].addEventListener("keydown", function (event) {
        if (event.key !== "Enter") return;
        event.preventDefault();
        pair[1]();
      });
    });
    form.addEventListener("submit", function (event) { event.preventDefault(); });
  }

  // ---- setup -------------------------------------------------------------------------------

  function setUp() {
    var connection = new Q.Connection("venue");
    var venue = new Venue();
    venue.connection = connection;
    var status = document.getElementById("status");
    var statusText = document.getElementById("status-text");
    var statusDetail = document.getElementById("status-detail");
    var reload = document.getElementById("reload");
    var form = document.getElementById("commands");
    reload.addEventListener("click", function () { location.reload(); });

    var noRooms = document.getElementById("no-rooms"), joined = false;
    connection.onstatus = function (kind, detail) {
      document.body.setAttribute("data-connection", kind);
      if (kind !== "connected") joined = false;
      else if (!joined) {
        // The program answered without a venue: it has not joined one.
        noRooms.textContent = "This Quorvane is not in a venue. Join one in its Remote window, under Venue.";
        noRooms.hidden = false;
      }
      var text = Q.STATUS_TEXT[kind] || [];
      if (kind === "connected" && detail !== "control")
        text = ["This is a view link: it shows the venue but cannot send commands."];
      setText(statusText, text[0] || "");
      setText(statusDetail, text[1] || "");
      statusDetail.hidden = !text[1];
      status.hidden = !text.length;
      reload.hidden = !(kind === "reconnecting" || kind === "protocol");
      var control = kind === "connected" && detail === "control";
      if (control !== venue.control) {
        venue.control = control;
        form.hidden = !control;
        venue.order.forEach(function (t) { t.choose.hidden = !control; });
      }
    };
    connection.onvenue = function (v) {
      joined = true;
      noRooms.textContent = "No room of this venue has been heard yet.";
      setText(document.getElementById("venue-name"), typeof v.name === "string" ? v.name : "Venue");
      setText(document.getElementById("venue-host"), typeof v.host === "string" && v.host ? "from " + v.host : "");
      document.title = (typeof v.name === "string" ? v.name : "Venue") + " · Quorvane";
      venue.update(v.rooms instanceof Array ? v.rooms : [], true);
    };
    connection.onrooms = function (rooms) { venue.update(rooms, false); };
    // A pong moved the page's idea of the host's clock: every room is painted afresh.
    var offset = null;
    connection.onstate = function () {
      var now = connection.clock.offset();
      if (offset != null && Math.abs(now - offset) < 1) return;
      offset = now;
      venue.resync();
    };
    if (form) setUpCommands(venue, connection);
    connection.onstatus("connecting");
    window.quorvaneVenue = venue;
    connection.start();
    return venue;
  }

  document.addEventListener("DOMContentLoaded", setUp);
  return { readDuration: readDuration, instantOfTimeOfDay: instantOfTimeOfDay };
})();
