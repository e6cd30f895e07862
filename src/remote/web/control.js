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
  var fields = { hours: document.getElementById("hours"), minutes: document.getElementById("minutes"),
                 seconds: document.getElementById("seconds") };
  var shownFields = { 6: ["hours", "minutes", "seconds"], 4: ["minutes", "seconds"], 2: ["seconds"] };
  var asked = {};  // id -> what the answer line says was asked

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
  }

  connection.onanswer = function (id, ok, reason) {
    var label = asked[id];
    delete asked[id];
    if (label) say(ok ? label + ": done" : label + ": refused: " + reason, !ok);
  };

  var viewStatus = connection.onstatus;
  connection.onstatus = function (kind, detail) {
    viewStatus(kind, detail);
    controls.disabled = !(kind === "connected" && detail === "control");
  };

  var viewState = connection.onstate, digitsShown = null, filled = false;
  connection.onstate = function (state) {
    viewState(state);
    if (!state || !state.timer) return;
    startPause.textContent = state.running ? "Pause" : "Start";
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
    // The fields start from what the program holds; after that they are the user's.
    if (!filled && state.time) {
      filled = true;
      var parts = (state.mode === "up" && state.stopTime ? state.stopTime : state.time).split(":");
      fields.hours.value = parts[0]; fields.minutes.value = parts[1]; fields.seconds.value = parts[2];
    }
  };

  document.getElementById("set-form").addEventListener("submit", function (event) {
    event.preventDefault();
    var time = ["hours", "minutes", "seconds"].map(function (name) {
      return document.getElementById(name + "-field").hidden ? "00" : two(fields[name].value);
    }).join(":");
    send("Set " + time, "set", { time: time });
  });
  startPause.addEventListener("click", function () {
    var running = connection.state && connection.state.running;
    send(running ? "Pause" : "Start", running ? "pause" : "start");
  });
  document.getElementById("stop").addEventListener("click", function () { send("Stop", "stop"); });
  document.getElementById("reset").addEventListener("click", function () { send("Reset", "reset"); });
  document.getElementById("minus").addEventListener("click", function () { send("−1 min", "add", { seconds: -60 }); });
  document.getElementById("plus").addEventListener("click", function () { send("+1 min", "add", { seconds: 60 }); });
  Array.prototype.forEach.call(document.querySelectorAll("button.level"), function (b) {
    b.addEventListener("click", function () {
      send(b.textContent, "brightness", { level: b.getAttribute("data-level") });
    });
  });
});
