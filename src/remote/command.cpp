// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/command.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::remote {

namespace {

// Shared by levelName and by the brightness parse in readCommand, so one name per level serves
// both directions.
constexpr std::array<std::pair<BrightnessLevel, QStringView>, 3> kLevels{{
    {BrightnessLevel::Bright, u"bright"},
    {BrightnessLevel::Medium, u"medium"},
    {BrightnessLevel::Dim, u"dim"},
}};

// Accepts -1e9 to 1e9 inclusive and rounds half away from zero: 2.5 gives 3, -2.5 gives -3. The
// bound keeps llround and the later int casts in range.
std::optional<long long> fromDouble(double d) {
    // Also refuses NaN: every comparison with it is false.
    if (!(d >= -1e9 && d <= 1e9))
        return std::nullopt;
    return std::llround(d);
}

// A number of seconds, whatever way it came; nullopt for anything that is not one.
std::optional<long long> secondsOf(const Value& v) {
    // A long long passes unchanged; only doubles and texts are range-checked or parsed here, and
    // callers apply kMaxSeconds.
    if (const auto* i = std::get_if<long long>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return fromDouble(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return readSeconds(*s);
    return std::nullopt;
}

// Trims first, so leading or trailing spaces and newlines are dropped while inner ones reach the
// control check. The failure text goes to `reason`; an empty result is allowed.
std::optional<QString> messageText(const QString& text, QString& reason) {
    const QString t = text.trimmed();
    // A lone surrogate is no character at all; toUcs4() would hide it behind U+FFFD.
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A valid pair skips its low half, so only unpaired halves reach the surrogate test.
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate())
            ++i;
        else if (t[i].isSurrogate()) {
            reason = QStringLiteral("text: not UTF-16 text");
            return std::nullopt;
        }
    }
    const QList<uint> points = t.toUcs4();
    // Counted in code points, not UTF-16 units: a character written as a surrogate pair counts
    // once toward the 200.
    if (points.size() > kMaxMessageText) {
        reason = QStringLiteral("text: longer than %1 characters").arg(kMaxMessageText);
        return std::nullopt;
    }
    // Control characters would move or hide what the speaker reads.
    for (uint p : points) {
        // Other_Control covers C0 and C1 controls, so an inner tab or newline is refused.
        const auto category = QChar::category(char32_t(p));
        if (category == QChar::Other_Control || p > 0x10ffff) {
            reason = QStringLiteral("text: control characters are not shown");
            return std::nullopt;
        }
    }
    return t;
}

} // namespace

// An empty name passes because the loop never runs, naming the current timer; "all" passes too.
// Anything outside ASCII letters and digits fails, including '-', '_' and spaces.
bool validTimerName(const QString& name) {
    if (name.size() > kMaxTimerName)
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

// Numbers must be exactly 0 or 1 (2 or 0.5 are refused). Texts are trimmed and compared in lower
// case, so " YES " is true. monostate falls through to nullopt.
std::optional<bool> readYesNo(const Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) {
        if (*i == 0 || *i == 1)
            return *i == 1;
        return std::nullopt;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        if (*d == 0.0 || *d == 1.0)
            return *d == 1.0;
        return std::nullopt;
    }
    if (const auto* s = std::get_if<QString>(&v)) {
        const QString t = s->trimmed().toLower();
        for (QStringView yes : {u"1", u"true", u"on", u"yes"})
            if (t == yes)
                return true;
        for (QStringView no : {u"0", u"false", u"off", u"no"})
            if (t == no)
                return false;
    }
    return std::nullopt;
}

// The hour may have one or two digits; minutes and seconds need exactly two. "9:05" gives minutes
// 545, multiplied to 32700 seconds. "09:05:30" gives 32730. "24:00" and "9:5" are refused.
std::optional<int> readClockTime(QStringView text) {
    text = text.trimmed();
    const auto parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int total = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (part.isEmpty() || part.size() > 2 || (i > 0 && part.size() != 2))
            return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
        const int n = part.toInt();
        if (n > (i == 0 ? 23 : 59))
            return std::nullopt;
        total = total * 60 + n;
    }
    // With two fields the running total is in minutes, so it is scaled once more to seconds.
    return parts.size() == 2 ? total * 60 : total;
}

int secondsUntil(int target, int now) {
    // C++ % keeps the sign of target - now, so 86400 is added before the second %. For target 3600
    // and now 82800: -79200 + 86400 = 7200.
    const int ahead = ((target - now) % 86400 + 86400) % 86400;
    // Equal times mean the same moment tomorrow, so the result always lies in 1..86400.
    return ahead == 0 ? 86400 : ahead;
}

// Exact, case-sensitive match; nullptr when no row has the name.
const VerbRow* verbNamed(QStringView name) {
    for (const VerbRow& row : kVerbs)
        if (row.name == name)
            return &row;
    return nullptr;
}

const VerbRow& verbRow(Verb verb) {
    for (const VerbRow& row : kVerbs)
        if (row.verb == verb)
            return row;
    // Every Verb enumerator has a row in kVerbs, so this fallback is reached only by a value
    // outside the enumeration.
    return kVerbs[0];
}

QStringView levelName(BrightnessLevel level) {
    for (const auto& [l, name] : kLevels)
        if (l == level)
            return name;
    return u"bright";
}

// With colons: at most three fields, the first up to 5 digits, later fields up to 2 digits and at
// most 59, so "1:5" is 65 and "1:02:03" is 3723. Empty fields, as in "1:" or ":30", are refused.
// Results may exceed a day; callers check kMaxSeconds.
std::optional<long long> readSeconds(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 32)
        return std::nullopt;
    if (text.contains(u':')) {
        const auto parts = text.split(u':');
        if (parts.size() > 3)
            return std::nullopt;
        long long total = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QStringView part = parts[i];
            const bool first = i == 0;
            if (part.isEmpty() || part.size() > (first ? 5 : 2))
                return std::nullopt;
            for (QChar c : part)
                if (c < u'0' || c > u'9')
                    return std::nullopt;
            const long long n = part.toLongLong();
            if (!first && n > 59)
                return std::nullopt;
            total = total * 60 + n;
        }
        return total;
    }
    // Plain numbers only: no "nan", "inf", hex or exponent surprises.
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+'))
            return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? fromDouble(d) : std::nullopt;
}

// Checks run in order: name, timer, flag, then the verb's own argument. A bad flag such as
// start=maybe is therefore refused before the time is read.
Reading readCommand(QStringView name, const Arguments& arguments, const QString& timer) {
    const Value& argument = arguments.argument;
    const VerbRow* row = verbNamed(name);
    if (!row)
        return Refusal{404, QStringLiteral("unknown command")};
    if (!validTimerName(timer))
        return Refusal{400, QStringLiteral("timer: not a panel's name")};
    Command c;
    c.verb = row->verb;
    c.timer = timer;
    const bool given = !std::holds_alternative<std::monostate>(argument);
    const bool otherGiven = !std::holds_alternative<std::monostate>(arguments.other);
    // A flag given to a verb whose row names none is ignored.
    if (!row->flag.isEmpty() && !std::holds_alternative<std::monostate>(arguments.flag)) {
        const auto flag = readYesNo(arguments.flag);
        if (!flag)
            return Refusal{400, QStringLiteral("%1: 1 or 0").arg(row->flag)};
        c.flag = *flag;
    }
    switch (row->verb) {
    case Verb::Set: {
        if (given && otherGiven)
            return Refusal{400, QStringLiteral("time and until: one or the other")};
        // until must arrive as text; a number is refused. seconds stays 0 here, and
        // Dispatcher::run later derives it from until.
        if (otherGiven) {
            const auto* text = std::get_if<QString>(&arguments.other);
            c.until = text ? readClockTime(*text) : std::nullopt;
            if (!c.until)
                return Refusal{400, QStringLiteral("until: a time of day, hh:mm or hh:mm:ss")};
            break;
        }
        if (!given)
            return Refusal{400, QStringLiteral("time: missing")};
        const auto s = secondsOf(argument);
        if (!s)
            return Refusal{400, QStringLiteral("time: not a time (hh:mm:ss, mm:ss or seconds)")};
        // Together with the next check this bounds the value to 0..86400, which makes the int cast
        // exact.
        if (*s < 0)
            return Refusal{400, QStringLiteral("time: negative")};
        if (*s > kMaxSeconds)
            return Refusal{400, QStringLiteral("time: longer than a day")};
        c.seconds = int(*s);
        break;
    }
    case Verb::Add: {
        if (!given)
            return Refusal{400, QStringLiteral("seconds: missing")};
        const auto s = secondsOf(argument);
        if (!s)
            return Refusal{400, QStringLiteral("seconds: not a number")};
        // The change may be negative: add?seconds=-30 takes time off; the timer's own range is
        // checked in the dispatcher.
        if (*s < -kMaxSeconds || *s > kMaxSeconds)
            return Refusal{400, QStringLiteral("seconds: more than a day")};
        c.seconds = int(*s);
        break;
    }
    case Verb::Brightness: {
        const auto* text = std::get_if<QString>(&argument);
        if (!text)
            return Refusal{400, QStringLiteral("level: bright, medium or dim")};
        // Compared without regard to case, so "DIM" selects Dim; a number never matches because
        // only text reaches here.
        const auto level = std::find_if(kLevels.begin(), kLevels.end(), [&](const auto& l) {
            return l.second.compare(*text, Qt::CaseInsensitive) == 0;
        });
        if (level == kLevels.end())
            return Refusal{400, QStringLiteral("level: bright, medium or dim")};
        c.level = level->first;
        break;
    }
    case Verb::Message: {
        // Numbers are refused rather than turned into text: a fader sent to the wrong address
        // must not put figures in front of the speaker.
        const auto* text = std::get_if<QString>(&argument);
        if (given && !text)
            return Refusal{400, QStringLiteral("text: a string")};
        QString reason;
        // An absent text (monostate) is read as an empty string, which passes and clears the
        // message.
        const auto shown = messageText(text ? *text : QString(), reason);
        if (!shown)
            return Refusal{400, reason};
        c.text = *shown;
        break;
    }
    case Verb::Blackout: {
        if (!given)
            return Refusal{400, QStringLiteral("on: missing (1 or 0)")};
        const auto on = readYesNo(argument);
        if (!on)
            return Refusal{400, QStringLiteral("on: 1 or 0")};
        c.flag = *on;
        break;
    }
    default:
        // Buttons of OSC surfaces send 1 on press (and some 0 on release): the value is ignored.
        break;
    }
    // Only transport-level limits are checked here; limits that depend on the timer come later in
    // Dispatcher::refuse.
    return c;
}

} // namespace quorvane::remote
