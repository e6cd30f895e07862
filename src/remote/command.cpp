// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/command.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::remote {

namespace {

constexpr std::array<std::pair<BrightnessLevel, QStringView>, 3> kLevels{{
    {BrightnessLevel::Bright, u"bright"},
    {BrightnessLevel::Medium, u"medium"},
    {BrightnessLevel::Dim, u"dim"},
}};

std::optional<long long> fromDouble(double d) {
    // Also refuses NaN: every comparison with it is false.
    if (!(d >= -1e9 && d <= 1e9))
        return std::nullopt;
    return std::llround(d);
}

// A number of seconds, whatever way it came; nullopt for anything that is not one.
std::optional<long long> secondsOf(const Value& v) {
    if (const auto* i = std::get_if<long long>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return fromDouble(*d);
    if (const auto* s = std::get_if<QString>(&v))
        return readSeconds(*s);
    return std::nullopt;
}

bool validTimerName(const QString& name) {
    if (name.size() > kMaxTimerName)
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

} // namespace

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
    return kVerbs[0];
}

QStringView levelName(BrightnessLevel level) {
    for (const auto& [l, name] : kLevels)
        if (l == level)
            return name;
    return u"bright";
}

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

Reading readCommand(QStringView name, const Value& argument, const QString& timer) {
    const VerbRow* row = verbNamed(name);
    if (!row)
        return Refusal{404, QStringLiteral("unknown command")};
    if (!validTimerName(timer))
        return Refusal{400, QStringLiteral("timer: not a panel's name")};
    Command c;
    c.verb = row->verb;
    c.timer = timer;
    const bool given = !std::holds_alternative<std::monostate>(argument);
    switch (row->verb) {
    case Verb::Set: {
        if (!given)
            return Refusal{400, QStringLiteral("time: missing")};
        const auto s = secondsOf(argument);
        if (!s)
            return Refusal{400, QStringLiteral("time: not a time (hh:mm:ss, mm:ss or seconds)")};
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
        if (*s < -kMaxSeconds || *s > kMaxSeconds)
            return Refusal{400, QStringLiteral("seconds: more than a day")};
        c.seconds = int(*s);
        break;
    }
    case Verb::Brightness: {
        const auto* text = std::get_if<QString>(&argument);
        if (!text)
            return Refusal{400, QStringLiteral("level: bright, medium or dim")};
        const auto level = std::find_if(kLevels.begin(), kLevels.end(), [&](const auto& l) {
            return l.second.compare(*text, Qt::CaseInsensitive) == 0;
        });
        if (level == kLevels.end())
            return Refusal{400, QStringLiteral("level: bright, medium or dim")};
        c.level = level->first;
        break;
    }
    default:
        // Buttons of OSC surfaces send 1 on press (and some 0 on release): the value is ignored.
        break;
    }
    return c;
}

} // namespace quorvane::remote
