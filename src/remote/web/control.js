/* SPDX-License-Identifier: GPL-3.0-or-later */
/* /control: the buttons of the timer panel for one thumb. Every command shows its answer. */
"use strict";

// After count.js's own DOMContentLoaded handler has made the connection, in the same task, so no
// message can come before these handlers are in place.
document.addEventListener("DOMContentLoaded", function () {
  var connection = window.quorvane.connection;
  var controls = document.getElementById("controls");
  var answer = document.getElementById("answer");
  var startPause = document.getElementById("startpause");
  var blackout = document.getElementById("blackout");
  var fields = { hours: document.getElementById("hours"), minutes: document.getElementById("minutes"),
                 seconds: document.getElementById("seconds") };
  var shownFields = { 6: ["hours", "minutes", "seconds"], 4: ["minutes", "seconds"], 2: ["seconds"] };
  var asked = {};  // id -> what the answer line says was asked
  var form = document.getElementById("set-form");
  // Typed into and not yet set: the fields are the user's until Set is done or another command
  // is sent; otherwise they follow the program.
  var edited = false, setId = 0;

  function two(text) {
    var n = String(text || "").replace(/\s+/g, "");
    return n === "" ? "00" : (n.length < 2 ? "0" + n : n);
  }

  function say(text, refused) {
    answer.textContent = text;
    answer.className = refused ? "refused" : "";
  }

  function send(label, tag, payload) {
    var id = connection.command(tag, payload);
    if (!id) {
      say(label + ": not sent, not connected", true);
      return;
    }
    asked[id] = label;
    say(label + "…", false);
    return id;
  }

  connection.onanswer = function (id, ok, reason) {
    var label = asked[id];
    delete asked[id];
    if (id === setId && ok) {
      edited = false;
      fill(connection.state);
    }
    if (label) say(ok ? label + ": done" : label + ": refused: " + reason, !ok);
  };

  var viewStatus = connection.onstatus;
  connection.onstatus = function (kind, detail) {
    viewStatus(kind, detail);
    controls.disabled = !(kind === "connected" && detail === "control");
  };

  function editing() {
    return edited || document.activeElement instanceof HTMLInputElement && form.contains(document.activeElement);
  }

  function fill(state) {
    if (!state || !state.time || editing()) return;
    var parts = (state.mode === "up" && state.stopTime ? state.stopTime : state.time).split(":");
    ["hours", "minutes", "seconds"].forEach(function (name, i) {
      if (fields[name].value !== parts[i]) fields[name].value = parts[i];
    });
  }

  function action(state) {
    if (state.ringing) return "stop";
    return state.running ? "pause" : "start";
  }
  var ACTION_TEXT = { stop: "Stop alarm", pause: "Pause", start: "Start" };

  var viewState = connection.onstate, digitsShown = null;
  connection.onstate = function (state) {
    viewState(state);
    if (!state || !state.timer) return;
    var next = action(state);
    startPause.textContent = ACTION_TEXT[next];
    startPause.classList.toggle("alarm", next === "stop");
    Array.prototype.forEach.call(document.querySelectorAll("button.level"), function (b) {
      b.setAttribute("aria-pressed", String(b.getAttribute("data-level") === state.brightness));
    });
    if (state.digits !== digitsShown) {
      digitsShown = state.digits;
      var wanted = shownFields[state.digits] || shownFields[6];
      Object.keys(fields).forEach(function (name) {
        document.getElementById(name + "-field").hidden = wanted.indexOf(name) < 0;
      });
    }
    document.getElementById("set").textContent = state.mode === "up" ? "Set stop time" : "Set time";
    blackout.setAttribute("aria-pressed", String(!!state.blackout));
    blackout.textContent = state.blackout ? "End blackout" : "Blackout";
    fill(state);
  };

  form.addEventListener("input", function () { edited = true; });
  // Leaving the fields for another control of the page gives them back to the program; a tap on
  // nothing (a phone's keyboard closing) keeps what was typed.
  form.addEventListener("focusout", function (event) {
    if (event.relatedTarget && !form.contains(event.relatedTarget)) {
      edited = false;
      fill(connection.state);
    }
  });
  Array.prototype.forEach.call(form.querySelectorAll("input"), function (input) {
    input.addEventListener("keydown", function (event) {
      if (event.key !== "Escape") return;
      edited = false;
      input.blur();
      fill(connection.state);
    });
  });
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var time = ["hours", "minutes", "seconds"].map(function (name) {
      return document.getElementById(name + "-field").hidden ? "00" : two(fields[name].value);
    }).join(":");
    setId = send("Set " + time, "set", { time: time });
  });

  // Any other command: what was typed and not set is dropped, and the fields follow again.
  function command(label, tag, payload) {
    edited = false;
    send(label, tag, payload);
    fill(connection.state);
  }
  startPause.addEventListener("click", function () {
    var next = connection.state && connection.state.timer ? action(connection.state) : "start";
    command(ACTION_TEXT[next], next);
  });
  document.getElementById("stop").addEventListener("click", function () { command("Stop", "stop"); });
  document.getElementById("reset").addEventListener("click", function () { command("Reset", "reset"); });
  document.getElementById("minus").addEventListener("click", function () { command("−1 minute", "add", { seconds: -60 }); });
  document.getElementById("plus").addEventListener("click", function () { command("+1 minute", "add", { seconds: 60 }); });
  document.getElementById("go").addEventListener("click", function () { command("Go", "go"); });
  blackout.addEventListener("click", function () {
    var on = !(connection.state && connection.state.blackout);
    command(on ? "Blackout" : "End blackout", "blackout", { on: on });
  });
  var messageText = document.getElementById("message-text");
  document.getElementById("message-form").addEventListener("submit", function (event) {
    event.preventDefault();
    send("Message", "message", { text: messageText.value, flash: document.getElementById("message-flash").checked });
  });
  document.getElementById("message-clear").addEventListener("click", function () {
    messageText.value = "";
    send("Message cleared", "message", { text: "" });
  });
  Array.prototype.forEach.call(document.querySelectorAll("button.level"), function (b) {
    b.addEventListener("click", function () {
      command(b.textContent, "brightness", { level: b.getAttribute("data-level") });
    });
  });
});
