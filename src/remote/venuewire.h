// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A venue: rooms that meet at an MQTT broker (docs/venue.md). What travels there, free of
// sockets: the names and the broker's address, the topics, the commands a room takes from its cmd
// topics (read through the same parsers as the WebSocket's), the ids it has seen, the pings, and
// the table of rooms that the host of the /venue page keeps.

#include "remote/command.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <deque>
#include <optional>
#include <variant>

namespace quorvane::remote {

inline constexpr qsizetype kMaxVenueName = 64;
inline constexpr qsizetype kMaxVenuePayload = 8 * 1024;
inline constexpr qsizetype kMaxCommandId = 64;
// A command older (or newer) than this by the sender's clock is refused: a broker that kept it
// through an outage must not start a room late.
inline constexpr double kMaxCommandAgeMs = 10'000;
inline constexpr double kSeenIdsForMs = 60'000;
// Above any count the rate limit lets through in kSeenIdsForMs.
inline constexpr qsizetype kMaxSeenIds = 4096;
inline constexpr qsizetype kMaxRooms = 1000;
// A startAt further ahead than this is a mistake, not a plan.
inline constexpr double kMaxStartAheadMs = 24 * 3600'000.0;
inline constexpr double kStartLateMs = 1'000; // a startAt this late starts at once, later ones are refused
inline constexpr int kKeepAliveSeconds = 5;
inline constexpr quint16 kMqttPort = 1883;
inline constexpr quint16 kMqttsPort = 8883;
inline constexpr char kTopicRoot[] = "quorvane/v1/";

// Why a venue's or room's name cannot be one; nullopt when it can. `what` names it in the reason.
std::optional<QString> nameProblem(QStringView name, QStringView what);

struct VenueAddress {
    bool tls = false;
    QString host;
    quint16 port = kMqttPort;
    QString venue;
};

// mqtt://HOST[:PORT]/VENUE or mqtts://…; the reason when it is not one.
std::variant<VenueAddress, QString> readVenueAddress(QStringView url);
QString venueUrl(const VenueAddress& address);

// A room's topics, by what it publishes or takes.
enum class RoomTopic { State, Online, Cmd, Ack, Ping, Pong };

struct RoomTopicRow {
    RoomTopic topic;
    QStringView leaf;
};

// clang-format off
inline constexpr RoomTopicRow kRoomTopics[] = {
    {RoomTopic::State, u"state"}, {RoomTopic::Online, u"online"}, {RoomTopic::Cmd, u"cmd"},
    {RoomTopic::Ack, u"ack"},     {RoomTopic::Ping, u"ping"},     {RoomTopic::Pong, u"pong"},
};
// clang-format on

QString venuePrefix(const QString& venue);
QString roomTopic(const QString& venue, const QString& room, RoomTopic topic);
QString allCmdTopic(const QString& venue);
// Every room's topic of that kind: P/rooms/+/leaf.
QString everyRoomTopic(const QString& venue, RoomTopic topic);
// The room and the kind of a topic under the venue's prefix; nullopt for anything else,
// including a room whose name is not one.
std::optional<std::pair<QString, RoomTopic>> readRoomTopic(const QString& venue, QStringView topic);

// A command as a room takes it from P/rooms/ROOM/cmd or P/all/cmd.
struct VenueCommand {
    QString id;
    double sentAt = 0;
    // Either a dispatcher command or a start at that wall-clock instant (ms since the epoch).
    std::optional<Command> command;
    std::optional<double> startAt;
};

struct VenueCommandReading {
    std::optional<VenueCommand> command;
    QString id;     // when one could be read, so that a refusal can be acked
    QString reason; // when not read
};

// Everything but the age and the ids seen, which need the room's clock and memory.
VenueCommandReading readVenueCommand(const QByteArray& payload);

// The reason a command sent at `sentAt` by its sender's clock is refused at `now`.
std::optional<QString> ageProblem(double sentAt, double now);

// The ids of the commands taken in the last kSeenIdsForMs, at most kMaxSeenIds of them (the
// oldest go first).
class SeenIds {
public:
    // True when the id came before within the window; else it is remembered from now.
    bool seen(const QString& id, double now);
    // Whether it came before, without remembering it.
    bool contains(const QString& id, double now);
    qsizetype size() const { return at_.size(); }

private:
    void forget(double now);
    std::deque<std::pair<double, QString>> order_;
    QHash<QString, double> at_;
};

// A token bucket: `perSecond` on average, `burst` at once.
class RateLimit {
public:
    RateLimit(double perSecond, double burst) : perSecond_(perSecond), burst_(burst), tokens_(burst) {}
    bool take(double now);

private:
    double perSecond_;
    double burst_;
    double tokens_;
    double last_ = 0;
};

struct VenuePing {
    QString from;
    double t0 = 0;
};
struct VenuePong {
    QString to;
    double t0 = 0, t1 = 0, t2 = 0;
};
std::optional<VenuePing> readVenuePing(const QByteArray& payload);
std::optional<VenuePong> readVenuePong(const QByteArray& payload);

// The rooms as the host of /venue sees them: their last state, whether they say they are online,
// their clock's offset from the host's, and which changed since the last look. At most kMaxRooms;
// a room beyond that is not taken.
class VenueRooms {
public:
    // A room is stale when it says it is online but nothing came from it for this long.
    static constexpr double kStaleMs = 3 * kKeepAliveSeconds * 1000.0;
    static constexpr int kOffsetSamples = 5;

    bool setState(const QString& room, const QByteArray& payload, double now);
    bool setOnline(const QString& room, const QByteArray& payload, double now);
    void addPong(const QString& room, const VenuePong& pong, double t3);
    // Marks the rooms whose staleness changed by `now` as changed.
    void age(double now);

    QJsonObject roomObject(const QString& room) const;
    QJsonArray all() const;
    QStringList online() const;
    // The rooms changed since the last call, as whole objects.
    QJsonArray takeChanged();
    bool hasChanges() const { return !changed_.isEmpty(); }
    qsizetype size() const { return rooms_.size(); }
    void clear();

private:
    struct Sample {
        double offset;
        double roundTrip;
    };
    struct Room {
        QJsonObject state;
        bool online = false;
        bool stale = false;
        double lastNews = 0;
        std::deque<Sample> samples;
    };
    Room* take(const QString& room);
    void heard(const QString& room, Room& r, double now);

    QHash<QString, Room> rooms_;
    QSet<QString> changed_;
};

} // namespace quorvane::remote
