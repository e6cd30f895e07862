// SPDX-License-Identifier: GPL-3.0-or-later
// What a room takes from its venue's broker: any payload on a cmd topic is a command in range or a
// refusal with a reason (and, refused, an id fit to ack with); pings and pongs carry checked names
// and finite times; the host's table of rooms takes any state or online payload and stays bounded.
#include "commandcheck.h"
#include "fuzzing.h"
#include "remote/venuewire.h"

#include <cmath>

using namespace quorvane;
using namespace quorvane::fuzz;
using namespace quorvane::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray payload(reinterpret_cast<const char*>(data), qsizetype(size));
    const VenueCommandReading r = readVenueCommand(payload);
    check(r.id.size() <= kMaxCommandId, "a long id", r.id);
    for (QChar c : r.id)
        check(c.isPrint(), "an unprintable id", r.id);
    if (r.command) {
        check(r.reason.isEmpty() && !r.id.isEmpty() && r.command->id == r.id, "a command without its id");
        check(std::isfinite(r.command->sentAt), "a sentAt not finite");
        check(r.command->command.has_value() != r.command->startAt.has_value(), "neither or both");
        if (r.command->command) {
            checkCommand(*r.command->command);
            check(r.command->command->verb != Verb::State, "state taken as a command");
        } else {
            check(std::isfinite(*r.command->startAt), "a startAt not finite");
        }
        ageProblem(r.command->sentAt, 1.7e12);
    } else {
        check(!r.reason.isEmpty(), "a refusal without a reason");
    }
    if (const auto ping = readVenuePing(payload))
        check(!nameProblem(ping->from, u"room") && std::isfinite(ping->t0), "a ping out of bounds");
    if (const auto pong = readVenuePong(payload)) {
        check(!nameProblem(pong->to, u"room"), "a pong to no room", pong->to);
        VenueRooms rooms;
        rooms.setOnline(QStringLiteral("r"), "true", 0);
        rooms.addPong(QStringLiteral("r"), *pong, pong->t2 + 1);
        const QJsonValue offset = rooms.roomObject(QStringLiteral("r")).value(QLatin1String("offsetMs"));
        check(offset.isNull() || std::isfinite(offset.toDouble()), "an offset not finite");
    }
    VenueRooms rooms;
    rooms.setState(QStringLiteral("r"), payload, 0);
    rooms.setOnline(QStringLiteral("r"), payload, 0);
    check(rooms.size() <= 1, "a room from nowhere");
    const QString text = QString::fromUtf8(payload);
    check(nameProblem(text, u"room").has_value() ||
              readRoomTopic(QStringLiteral("v"),
                            QStringLiteral("quorvane/v1/v/rooms/") + text + QStringLiteral("/state")),
          "a good name refused in a topic", text);
    return 0;
}
