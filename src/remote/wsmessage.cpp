// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/wsmessage.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <array>
#include <cmath>

namespace quorvane::remote {

namespace {

// Maps a JSON value to Value. A finite whole number under 1e15 in magnitude becomes long long, any
// other number stays a double, and a string stays a string. Bool, null, array and object become
// monostate, which readWsCommand refuses. For example, 3.0 gives 3LL, 2.5 gives 2.5 and 1e16 stays
// a double.
Value valueOf(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // 1e15 is below 2^53, so every whole double in this range is exact and fits long long, and
        // the cast loses nothing.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return static_cast<long long>(d);
        return d;
    }
    case QJsonValue::String:
        return v.toString();
    default:
        return std::monostate{};
    }
}

} // namespace

// Checks run in a fixed order: size, parse, tag, id, payload. The first failure sets reason and
// returns with ok still false and message left default-constructed.
WsReading readWsMessage(const QByteArray& text) {
    WsReading r;
    // The raw byte count is checked before parsing, so text over kMaxMessage (65536 bytes) is
    // never handed to the JSON parser.
    if (text.size() > kMaxMessage) {
        r.reason = QStringLiteral("message too large");
        return r;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        r.reason = QStringLiteral("not a JSON object");
        return r;
    }
    const QJsonObject o = doc.object();
    const QJsonValue tag = o.value(QLatin1String("tag"));
    // The length is counted in QString's UTF-16 units; 1 to 32 are accepted.
    if (!tag.isString() || tag.toString().isEmpty() || tag.toString().size() > 32) {
        r.reason = QStringLiteral("tag: missing or not a short string");
        return r;
    }
    const QJsonValue id = o.value(QLatin1String("id"));
    // 9007199254740992 is 2^53. Below it every whole double is exact, so a numeric id survives the
    // round trip unchanged. A null, bool, array or object id is refused.
    const bool idFine =
        id.isUndefined() || (id.isString() && id.toString().size() <= 64) ||
        (id.isDouble() && std::isfinite(id.toDouble()) && id.toDouble() == std::trunc(id.toDouble()) &&
         std::fabs(id.toDouble()) < 9007199254740992.0);
    if (!idFine) {
        r.reason = QStringLiteral("id: a string of up to 64 characters or a whole number");
        return r;
    }
    const QJsonValue payload = o.value(QLatin1String("payload"));
    // An absent or null payload is allowed and becomes an empty object through toObject() below.
    if (!payload.isUndefined() && !payload.isObject() && !payload.isNull()) {
        r.reason = QStringLiteral("payload: not an object");
        return r;
    }
    r.ok = true;
    r.message = {tag.toString(), id, payload.toObject()};
    return r;
}

// The protocol check also refuses NaN (NaN never equals its trunc) and infinity (fails the 1e6
// bound). The bound keeps toInt exact.
std::optional<Hello> readHello(const QJsonObject& payload, QString& reason) {
    Hello h;
    const QJsonValue protocol = payload.value(QLatin1String("protocol"));
    if (!protocol.isDouble() || protocol.toDouble() != std::trunc(protocol.toDouble()) ||
        std::fabs(protocol.toDouble()) > 1e6) {
        reason = QStringLiteral("protocol: missing or not a whole number");
        return std::nullopt;
    }
    h.protocol = protocol.toInt();
    const QJsonValue key = payload.value(QLatin1String("key"));
    if (!key.isUndefined() && !key.isString()) {
        reason = QStringLiteral("key: not a string");
        return std::nullopt;
    }
    // An absent key gives an empty array. A string key is cut to 256 units before the Latin-1
    // conversion.
    h.key = key.toString().left(256).toLatin1();
    const QJsonValue name = payload.value(QLatin1String("name"));
    // A name that is not a string reads as empty. The cut to kMaxClientName comes before
    // non-printable characters are dropped, so a name can end up shorter: "a\tb" gives "ab".
    for (QChar c : name.toString().left(kMaxClientName))
        if (c.isPrint())
            h.name.append(c);
    const QJsonValue timer = payload.value(QLatin1String("timer"));
    // Absent and null are both read as an empty timer name. That text must still pass
    // validTimerName and must not be kAllTimers.
    if ((!timer.isUndefined() && !timer.isNull() && !timer.isString()) || !validTimerName(timer.toString()) ||
        timer.toString() == kAllTimers) {
        reason = QStringLiteral("timer: not a panel's name");
        return std::nullopt;
    }
    h.timer = timer.toString();
    return h;
}

// Each of the verb's up to three payload names fills one Arguments slot. An empty name or an
// absent key leaves that slot at its default, and the first unusable value refuses the whole
// command with 400.
Reading readWsCommand(const WsMessage& message) {
    const VerbRow* verb = verbNamed(message.tag);
    if (!verb)
        return Refusal{404, QStringLiteral("unknown command")};
    Arguments arguments;
    const std::array<std::pair<QStringView, Value*>, 3> named{{{verb->argument, &arguments.argument},
                                                               {verb->other, &arguments.other},
                                                               {verb->flag, &arguments.flag}}};
    for (const auto& [name, value] : named) {
        if (name.isEmpty())
            continue;
        const QJsonValue v = message.payload.value(name.toString());
        if (v.isUndefined())
            continue;
        // JSON's true and false are as good as 1 and 0 for a yes/no, and for nothing else.
        const bool yesNo = value == &arguments.flag || verb->verb == Verb::Blackout;
        *value = v.isBool() && yesNo ? Value(static_cast<long long>(v.toBool())) : valueOf(v);
        if (std::holds_alternative<std::monostate>(*value))
            return Refusal{400, QStringLiteral("%1: a number or a string").arg(name)};
    }
    // An absent or null timer reaches readCommand as an empty string.
    const QJsonValue timer = message.payload.value(QLatin1String("timer"));
    if (!timer.isUndefined() && !timer.isString() && !timer.isNull())
        return Refusal{400, QStringLiteral("timer: not a string")};
    return readCommand(message.tag, arguments, timer.toString());
}

// A t0 that is missing, non-numeric or not finite gives nullopt.
std::optional<double> readPing(const QJsonObject& payload) {
    const QJsonValue t0 = payload.value(QLatin1String("t0"));
    if (!t0.isDouble() || !std::isfinite(t0.toDouble()))
        return std::nullopt;
    return t0.toDouble();
}

} // namespace quorvane::remote
