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

enum class Verb { Start, Pause, Stop, Reset, Set, Add, Brightness, State };

struct VerbRow {
    Verb verb;
    QStringView name;
    QStringView argument; // the argument's name in queries and payloads; empty: none
};

// clang-format off
inline constexpr VerbRow kVerbs[] = {
    {Verb::Start, u"start", u""},
    {Verb::Pause, u"pause", u""},
    {Verb::Stop, u"stop", u""},
    {Verb::Reset, u"reset", u""},
    {Verb::Set, u"set", u"time"},
    {Verb::Add, u"add", u"seconds"},
    {Verb::Brightness, u"brightness", u"level"},
    {Verb::State, u"state", u""},
};
// clang-format on

const VerbRow* verbNamed(QStringView name);
const VerbRow& verbRow(Verb verb);

// Longer than any count of any timer; values past it are refused before any arithmetic.
inline constexpr int kMaxSeconds = 86400;
// Panel names are short; anything longer is no panel's.
inline constexpr int kMaxTimerName = 64;

struct Command {
    Verb verb = Verb::State;
    QString timer;   // a panel's name; empty: the panel opened last
    int seconds = 0; // Set: the time, 0 .. kMaxSeconds; Add: the change, -kMaxSeconds .. kMaxSeconds
    BrightnessLevel level = BrightnessLevel::Bright;
};

// An argument as a transport carries it.
using Value = std::variant<std::monostate, long long, double, QString>;

struct Refusal {
    int status; // 400, 404 ...
    QString reason;
};

using Reading = std::variant<Command, Refusal>;

// name: the command's name; argument: its argument, absent as monostate; timer: as given.
Reading readCommand(QStringView name, const Value& argument, const QString& timer = {});

// "hh:mm:ss", "h:mm:ss", "mm:ss" or "m:ss" (fields after the first at most 59), or whole or
// fractional seconds, rounded to the nearest second; nullopt for anything else.
std::optional<long long> readSeconds(QStringView text);

QStringView levelName(BrightnessLevel level);

} // namespace quorvane::remote
