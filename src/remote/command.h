// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one command set of the remote control, free of transports: a command's name and its one
// argument, as any transport delivers them (an int, a float or a text), read into a Command or
// refused with an HTTP-like status and a one-line reason. Nothing here knows the timers; the
// limits of a timer are checked where the timer is known (dispatcher.h).

#include "core/colours.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <variant>

namespace quorvane::remote {

enum class Verb { Start, Pause, Stop, Reset, Set, Add, Brightness, State, Go, Toggle, Message, Blackout };

struct VerbRow {
    Verb verb;
    QStringView name;
    QStringView argument; // the argument's name in queries and payloads; empty: none
    QStringView other;    // a second way to give it (set: until in place of time); empty: none
    QStringView flag;     // a yes/no beside it (set: start, message: flash); empty: none
};

// clang-format off
inline constexpr VerbRow kVerbs[] = {
    {Verb::Start, u"start", u"", u"", u""},
    {Verb::Pause, u"pause", u"", u"", u""},
    {Verb::Stop, u"stop", u"", u"", u""},
    {Verb::Reset, u"reset", u"", u"", u""},
    {Verb::Set, u"set", u"time", u"until", u"start"},
    {Verb::Add, u"add", u"seconds", u"", u""},
    {Verb::Brightness, u"brightness", u"level", u"", u""},
    {Verb::State, u"state", u"", u"", u""},
    {Verb::Go, u"go", u"", u"", u""},
    {Verb::Toggle, u"toggle", u"", u"", u""},
    {Verb::Message, u"message", u"text", u"", u"flash"},
    {Verb::Blackout, u"blackout", u"on", u"", u""},
};
// clang-format on

const VerbRow* verbNamed(QStringView name);
const VerbRow& verbRow(Verb verb);

// Longer than any count of any timer; values past it are refused before any arithmetic.
inline constexpr int kMaxSeconds = 86400;
// Panel names are short; anything longer is no panel's.
inline constexpr int kMaxTimerName = 64;
// Letters and digits of ASCII, at most kMaxTimerName; empty names the current timer.
bool validTimerName(const QString& name);
// A line for the speaker to read across a stage, not a letter.
inline constexpr int kMaxMessageText = 200;
// state?timer=all: every open timer.
inline constexpr QStringView kAllTimers = u"all";

struct Command {
    Verb verb = Verb::State;
    QString timer;   // a panel's name; empty: the panel opened last
    int seconds = 0; // Set: the time, 0 .. kMaxSeconds; Add: the change, -kMaxSeconds .. kMaxSeconds
    BrightnessLevel level = BrightnessLevel::Bright;
    // Set: a wall-clock time of day in seconds after midnight, counted to in place of `seconds`.
    std::optional<int> until;
    // Set: start at once, from any state; Message: blink it; Blackout: on.
    bool flag = false;
    QString text; // Message: plain text, never markup; empty clears it
};

// An argument as a transport carries it.
using Value = std::variant<std::monostate, long long, double, QString>;

struct Refusal {
    int status; // 400, 404 ...
    QString reason;
};

using Reading = std::variant<Command, Refusal>;

// A command's arguments by their role in its VerbRow; absent ones are monostate.
struct Arguments {
    Value argument;
    Value other;
    Value flag;
};

// name: the command's name; arguments: as given, absent as monostate; timer: as given.
Reading readCommand(QStringView name, const Arguments& arguments, const QString& timer = {});
inline Reading readCommand(QStringView name, const Value& argument, const QString& timer = {}) {
    return readCommand(name, Arguments{argument, {}, {}}, timer);
}

// "hh:mm" or "hh:mm:ss" on a 24-hour clock, in seconds after midnight; nullopt for anything else.
std::optional<int> readClockTime(QStringView text);

// From `now` to the next `target` (both seconds after midnight): later today, or tomorrow where
// it has passed or is now.
int secondsUntil(int target, int now);

// Yes or no as switches and buttons send it: 1/0, true/false, on/off, yes/no; nullopt otherwise.
std::optional<bool> readYesNo(const Value& value);

// "hh:mm:ss", "h:mm:ss", "mm:ss" or "m:ss" (fields after the first at most 59), or whole or
// fractional seconds, rounded to the nearest second; nullopt for anything else.
std::optional<long long> readSeconds(QStringView text);

QStringView levelName(BrightnessLevel level);

} // namespace quorvane::remote
