// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/venuewire.h"

#include "remote/wsmessage.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace quorvane::remote {

namespace {

// Checks the size before parsing, so an oversized payload is never parsed; a parse error or JSON
// that is not an object (an array, a number) also gives nullopt.
std::optional<QJsonObject> objectOf(const QByteArray& payload) {
    if (payload.size() > kMaxVenuePayload)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Only a JSON number that is finite passes; a missing key, null, or a numeric string such as "5"
// gives nullopt.
std::optional<double> finite(const QJsonValue& v) {
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

// Uses nameProblem only as a yes or no, so the reason it builds is dropped here.
std::optional<QString> nameIn(const QJsonValue& v) {
    if (!v.isString() || nameProblem(v.toString(), u"name"))
        return std::nullopt;
    return v.toString();
}

} // namespace

// Checks run in order: empty, then longer than kMaxVenueName UTF-16 units (a surrogate pair counts
// as two), then each character. '/' would add a topic level and '+' and '#' are MQTT wildcards, so
// a name holding one would change the topic's shape; a lone surrogate half is not printable on its
// own, hence it is let through.
std::optional<QString> nameProblem(QStringView name, QStringView what) {
    if (name.isEmpty())
        return QStringLiteral("%1: empty").arg(what);
    if (name.size() > kMaxVenueName)
        return QStringLiteral("%1: longer than %2 characters").arg(what).arg(kMaxVenueName);
    for (const QChar c : name) {
        if (c == u'/' || c == u'+' || c == u'#')
            return QStringLiteral("%1: '/', '+' and '#' are not allowed").arg(what);
        if (!c.isPrint() && !c.isSurrogate())
            return QStringLiteral("%1: control characters are not allowed").arg(what);
    }
    return std::nullopt;
}

std::variant<VenueAddress, QString> readVenueAddress(QStringView url) {
    const QUrl u(url.toString().trimmed(), QUrl::TolerantMode);
    VenueAddress a;
    const QString scheme = u.scheme();
    if (!u.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")))
        return QStringLiteral("the venue's address is mqtt://HOST[:PORT]/VENUE or mqtts://…");
    if (!u.userInfo().isEmpty())
        return QStringLiteral("the venue's address carries no user or password (give them apart)");
    if (u.hasQuery() || u.hasFragment())
        return QStringLiteral("the venue's address has no query or fragment");
    a.tls = scheme == QLatin1String("mqtts");
    a.host = u.host();
    if (a.host.isEmpty())
        return QStringLiteral("the venue's address names no broker");
    // With no port in the URL, the scheme's default port is taken.
    const int port = u.port(a.tls ? kMqttsPort : kMqttPort);
    if (port <= 0 || port > 65535)
        return QStringLiteral("the broker's port is 1 to 65535");
    a.port = quint16(port);
    QString path = u.path(QUrl::FullyDecoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (const auto problem = nameProblem(path, u"venue"))
        return *problem;
    a.venue = path;
    return a;
}

// Writes the port only when it differs from the scheme's default, so readVenueAddress reads back
// the same address.
QString venueUrl(const VenueAddress& a) {
    QUrl u;
    u.setScheme(a.tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    u.setHost(a.host);
    if (a.port != (a.tls ? kMqttsPort : kMqttPort))
        u.setPort(a.port);
    u.setPath(u'/' + a.venue);
    return u.toString();
}

// kTopicRoot ends in '/', so venue "hall" gives "quorvane/v1/hall".
QString venuePrefix(const QString& venue) {
    return QLatin1String(kTopicRoot) + venue;
}

// Looks up the leaf in kRoomTopics; a topic missing from the table yields an empty view.
static QStringView leafOf(RoomTopic topic) {
    for (const RoomTopicRow& row : kRoomTopics)
        if (row.topic == topic)
            return row.leaf;
    return {};
}

// Venue "hall", room "r1" and RoomTopic::Cmd give "quorvane/v1/hall/rooms/r1/cmd".
QString roomTopic(const QString& venue, const QString& room, RoomTopic topic) {
    return venuePrefix(venue) + QStringLiteral("/rooms/") + room + u'/' + leafOf(topic).toString();
}

QString allCmdTopic(const QString& venue) {
    return venuePrefix(venue) + QStringLiteral("/all/cmd");
}

// Room names hold no '/', so the single-level '+' matches exactly one room per topic.
QString everyRoomTopic(const QString& venue, RoomTopic topic) {
    return venuePrefix(venue) + QStringLiteral("/rooms/+/") + leafOf(topic).toString();
}

// Splits at the last '/': "quorvane/v1/hall/rooms/r1/pong" gives {"r1", Pong}. slash <= 0 refuses
// a rest with no '/' or an empty room. A room such as "a/b" is refused by nameProblem, and the
// leaf must equal one in kRoomTopics exactly.
std::optional<std::pair<QString, RoomTopic>> readRoomTopic(const QString& venue, QStringView topic) {
    const QString head = venuePrefix(venue) + QStringLiteral("/rooms/");
    if (!topic.startsWith(head))
        return std::nullopt;
    const QStringView rest = topic.mid(head.size());
    const qsizetype slash = rest.lastIndexOf(u'/');
    if (slash <= 0)
        return std::nullopt;
    const QStringView room = rest.left(slash);
    const QStringView leaf = rest.mid(slash + 1);
    if (nameProblem(room, u"room"))
        return std::nullopt;
    for (const RoomTopicRow& row : kRoomTopics)
        if (row.leaf == leaf)
            return std::pair{room.toString(), row.topic};
    return std::nullopt;
}

// Refusals are checked in order. r.id is set once the id is valid, so any later refusal carries
// the id for its ack, while earlier ones leave it empty.
VenueCommandReading readVenueCommand(const QByteArray& payload) {
    VenueCommandReading r;
    // This duplicates objectOf's size check so that the reason says "too large" rather than "not a
    // JSON object".
    if (payload.size() > kMaxVenuePayload) {
        r.reason = QStringLiteral("command too large");
        return r;
    }
    const auto object = objectOf(payload);
    if (!object) {
        r.reason = QStringLiteral("not a JSON object");
        return r;
    }
    const QJsonObject& o = *object;
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString() || id.toString().isEmpty() || id.toString().size() > kMaxCommandId) {
        r.reason = QStringLiteral("id: missing or not a string of 1 to %1 characters").arg(kMaxCommandId);
        return r;
    }
    // Unlike nameProblem, any unprintable character is refused here, surrogate halves included.
    for (const QChar c : id.toString())
        if (!c.isPrint()) {
            r.reason = QStringLiteral("id: control characters are not allowed");
            return r;
        }
    r.id = id.toString();
    const QJsonValue tag = o.value(QLatin1String("tag"));
    if (!tag.isString() || tag.toString().isEmpty() || tag.toString().size() > 32) {
        r.reason = QStringLiteral("tag: missing or not a short string");
        return r;
    }
    const auto sentAt = finite(o.value(QLatin1String("sentAt")));
    if (!sentAt) {
        r.reason = QStringLiteral("sentAt: missing or not a number");
        return r;
    }
    // The payload may be absent or null; args.toObject() then gives an empty object.
    const QJsonValue args = o.value(QLatin1String("payload"));
    if (!args.isUndefined() && !args.isNull() && !args.isObject()) {
        r.reason = QStringLiteral("payload: not an object");
        return r;
    }
    VenueCommand c{r.id, *sentAt, std::nullopt, std::nullopt};
    // startAt is read here rather than by readWsCommand. It only needs a finite "at"; how far
    // ahead or late it is gets checked nowhere in this function.
    if (tag.toString() == QLatin1String("startAt")) {
        const auto at = finite(args.toObject().value(QLatin1String("at")));
        if (!at) {
            r.reason = QStringLiteral("at: missing or not a number");
            return r;
        }
        c.startAt = *at;
    } else {
        // Every other tag goes through the WebSocket's parser, so the venue accepts the same
        // commands and refusal reasons.
        const Reading reading = readWsCommand(WsMessage{tag.toString(), id, args.toObject()});
        if (const auto* refusal = std::get_if<Refusal>(&reading)) {
            r.reason = refusal->reason;
            return r;
        }
        c.command = std::get<Command>(reading);
        // The state is on the room's state topic, always.
        if (c.command->verb == Verb::State) {
            r.reason = QStringLiteral("the state is published on the room's state topic");
            return r;
        }
    }
    r.command = std::move(c);
    return r;
}

// The window is symmetric and inclusive. With now 100000 and sentAt 85000 the gap is 15000 >
// 10000, giving "too old: sent 15 s ago"; a gap of exactly 10000 passes.
std::optional<QString> ageProblem(double sentAt, double now) {
    if (std::fabs(now - sentAt) <= kMaxCommandAgeMs)
        return std::nullopt;
    return now > sentAt ? QStringLiteral("too old: sent %1 s ago").arg(std::round((now - sentAt) / 1000))
                        : QStringLiteral("sent from %1 s ahead of this room's clock")
                              .arg(std::round((sentAt - now) / 1000));
}

// Expired ids are forgotten first, so an id may be taken again once its window has passed. A
// repeat does not refresh the time of its first sighting. At the cap the oldest entry is evicted
// to make room.
bool SeenIds::seen(const QString& id, double now) {
    forget(now);
    if (at_.contains(id))
        return true;
    if (at_.size() >= kMaxSeenIds) {
        at_.remove(order_.front().second);
        order_.pop_front();
    }
    at_.insert(id, now);
    order_.emplace_back(now, id);
    return false;
}

bool SeenIds::contains(const QString& id, double now) {
    forget(now);
    return at_.contains(id);
}

void SeenIds::forget(double now) {
    // Pops only from the front, so it relies on `now` not going backwards between calls. The test
    // is strictly greater: an id taken at 0 is still known at 60000 and gone at 60001.
    while (!order_.empty() && now - order_.front().first > kSeenIdsForMs) {
        at_.remove(order_.front().second);
        order_.pop_front();
    }
}

// Refills in proportion to the time elapsed, capped at burst; a clock going backwards adds
// nothing. With 2 per second and a burst of 5, an empty bucket holds 1 token 500 ms later, so one
// take passes.
bool RateLimit::take(double now) {
    tokens_ = std::min(burst_, tokens_ + std::max(0.0, now - last_) / 1000.0 * perSecond_);
    last_ = now;
    if (tokens_ < 1)
        return false;
    tokens_ -= 1;
    return true;
}

// A valid "from" name and a finite "t0" are required; other keys are ignored.
std::optional<VenuePing> readVenuePing(const QByteArray& payload) {
    const auto o = objectOf(payload);
    if (!o)
        return std::nullopt;
    const auto from = nameIn(o->value(QLatin1String("from")));
    const auto t0 = finite(o->value(QLatin1String("t0")));
    if (!from || !t0)
        return std::nullopt;
    return VenuePing{*from, *t0};
}

// All four fields must be valid, since addPong needs every timestamp.
std::optional<VenuePong> readVenuePong(const QByteArray& payload) {
    const auto o = objectOf(payload);
    if (!o)
        return std::nullopt;
    const auto to = nameIn(o->value(QLatin1String("to")));
    const auto t0 = finite(o->value(QLatin1String("t0")));
    const auto t1 = finite(o->value(QLatin1String("t1")));
    const auto t2 = finite(o->value(QLatin1String("t2")));
    if (!to || !t0 || !t1 || !t2)
        return std::nullopt;
    return VenuePong{*to, *t0, *t1, *t2};
}

// Returns the existing room or inserts an empty one; a new name gives nullptr once kMaxRooms are
// held. The pointer lasts only until the hash next changes.
VenueRooms::Room* VenueRooms::take(const QString& room) {
    auto it = rooms_.find(room);
    if (it == rooms_.end()) {
        if (rooms_.size() >= kMaxRooms)
            return nullptr;
        it = rooms_.insert(room, Room{});
    }
    return &*it;
}

// Marks the room changed even when nothing differs, and any news clears staleness.
void VenueRooms::heard(const QString& room, Room& r, double now) {
    r.lastNews = now;
    if (r.stale)
        r.stale = false;
    changed_.insert(room);
}

// An empty payload returns true even for an unknown room; only a room that existed is marked
// changed and later shows as "gone". Bad JSON returns false and changes nothing.
bool VenueRooms::setState(const QString& room, const QByteArray& payload, double now) {
    // An empty retained message clears the room away.
    if (payload.isEmpty()) {
        if (rooms_.remove(room))
            changed_.insert(room);
        return true;
    }
    const auto o = objectOf(payload);
    if (!o)
        return false;
    Room* r = take(room);
    if (!r)
        return false;
    r->state = *o;
    heard(room, *r, now);
    return true;
}

// After trimming whitespace, only the exact bytes "true" or "false" are accepted.
bool VenueRooms::setOnline(const QString& room, const QByteArray& payload, double now) {
    const QByteArray p = payload.trimmed();
    if (p != "true" && p != "false")
        return false;
    Room* r = take(room);
    if (!r)
        return false;
    r->online = p == "true";
    heard(room, *r, now);
    return true;
}

// With t0 1000, t1 1550, t2 1560 and t3 1100, the round trip is 100 - 10 = 90 and the offset is
// (550 + 460) / 2 = 505. A pong never creates a room, and only the last kOffsetSamples samples are
// kept.
void VenueRooms::addPong(const QString& room, const VenuePong& pong, double t3) {
    const auto it = rooms_.find(room);
    const double roundTrip = (t3 - pong.t0) - (pong.t2 - pong.t1);
    if (it == rooms_.end() || roundTrip < 0 || t3 < pong.t0 || pong.t2 < pong.t1)
        return;
    it->samples.push_back({((pong.t1 - pong.t0) + (pong.t2 - t3)) / 2, roundTrip});
    if (it->samples.size() > kOffsetSamples)
        it->samples.pop_front();
    heard(room, *it, t3);
}

// Only an online room can be stale, so a room that reports offline stops being stale at the next
// call.
void VenueRooms::age(double now) {
    for (auto it = rooms_.begin(); it != rooms_.end(); ++it) {
        const bool stale = it->online && now - it->lastNews > kStaleMs;
        if (stale != it->stale) {
            it->stale = stale;
            changed_.insert(it.key());
        }
    }
}

// A room not in the table, such as one removed by setState or clear, is reported with "gone" true
// and nulls.
QJsonObject VenueRooms::roomObject(const QString& room) const {
    const auto it = rooms_.constFind(room);
    if (it == rooms_.cend())
        return {{QStringLiteral("room"), room},
                {QStringLiteral("online"), false},
                {QStringLiteral("stale"), false},
                {QStringLiteral("offsetMs"), QJsonValue::Null},
                {QStringLiteral("state"), QJsonValue::Null},
                {QStringLiteral("gone"), true}};
    // The sample of the shortest round trip says the most about the offset.
    const auto best =
        std::min_element(it->samples.begin(), it->samples.end(),
                         [](const Sample& a, const Sample& b) { return a.roundTrip < b.roundTrip; });
    // The offset is rounded to whole ms; an empty state object is sent as null.
    return {{QStringLiteral("room"), room},
            {QStringLiteral("online"), it->online},
            {QStringLiteral("stale"), it->stale},
            {QStringLiteral("offsetMs"),
             best == it->samples.end() ? QJsonValue(QJsonValue::Null) : QJsonValue(std::round(best->offset))},
            {QStringLiteral("state"),
             it->state.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(it->state)}};
}

// Rooms are sorted by name so the order stays stable between calls.
QJsonArray VenueRooms::all() const {
    QStringList names = rooms_.keys();
    names.sort();
    QJsonArray a;
    for (const QString& n : std::as_const(names))
        a.append(roomObject(n));
    return a;
}

QStringList VenueRooms::online() const {
    QStringList names;
    for (auto it = rooms_.cbegin(); it != rooms_.cend(); ++it)
        if (it->online)
            names.append(it.key());
    return names;
}

// Clears the set, so each change is reported once; removed rooms come out as "gone" objects.
QJsonArray VenueRooms::takeChanged() {
    QStringList names(changed_.begin(), changed_.end());
    names.sort();
    changed_.clear();
    QJsonArray a;
    for (const QString& n : std::as_const(names))
        a.append(roomObject(n));
    return a;
}

// Marks every room changed before emptying the table, so the next takeChanged reports each one as
// gone.
void VenueRooms::clear() {
    for (auto it = rooms_.cbegin(); it != rooms_.cend(); ++it)
        changed_.insert(it.key());
    rooms_.clear();
}

} // namespace quorvane::remote
