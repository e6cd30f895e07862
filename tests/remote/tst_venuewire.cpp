// SPDX-License-Identifier: GPL-3.0-or-later
// The venue's wire, free of sockets: names, the broker's address, topics, the commands a room takes
// from its cmd topics, their age and ids, the pings, and the host's table of rooms.
#undef QT_NO_CAST_FROM_ASCII

#include "remote/venuewire.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvane::remote;

namespace {

// "start", "set 300 +", "startAt 1700000000000", or "refused: reason".
QString summary(const VenueCommandReading& r) {
    // A reading carries either a command or a refusal reason, so an empty command means the reason
    // is what gets summed up.
    if (!r.command)
        return "refused: " + r.reason;
    // A startAt reading holds only its instant, with no inner Command, so it returns before the
    // dereference below.
    if (r.command->startAt)
        return QStringLiteral("startAt %1").arg(qint64(*r.command->startAt));
    // Any reading that gets here holds an inner Command; the summary only then reads its verb,
    // seconds, text, timer and flag.
    const Command& c = *r.command->command;
    QString s = verbRow(c.verb).name.toString();
    // Only Set and Add put their seconds in the summary, so "set 300" tells that "05:00" was read
    // as 5 × 60 = 300 seconds.
    if (c.verb == Verb::Set || c.verb == Verb::Add)
        s += QStringLiteral(" %1").arg(c.seconds);
    if (c.verb == Verb::Message)
        s += " [" + c.text + "]";
    if (!c.timer.isEmpty())
        s += " @" + c.timer;
    // The trailing " +" marks the flag; in the "set with start" row it comes from "start":true in
    // the payload.
    return c.flag ? s + " +" : s;
}

} // namespace

// Each test here calls the wire's parsers and tables directly, with fixed clock values passed in
// as numbers.
class TestVenueWire : public QObject {
    Q_OBJECT

private slots:
    // The rows pin both sides of the length limit (64 passes, 65 fails) and refuse the empty name,
    // control characters, a zero-width joiner and the MQTT topic characters slash, plus and hash.
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("spaces") << "Hall A" << true;
        QTest::newRow("accents and emoji") << "Salle Été 🎭" << true;
        QTest::newRow("64 characters") << QString(64, 'x') << true;
        QTest::newRow("65 characters") << QString(65, 'x') << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("plus") << "a+" << false;
        QTest::newRow("hash") << "#" << false;
        QTest::newRow("newline") << "a\nb" << false;
        QTest::newRow("nul") << QString(QChar(0)) << false;
        QTest::newRow("zero-width joiner") << QString("a") + QChar(0x200d) << false;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        // nameProblem yields nothing when the name is fine, so its negation must equal the row's
        // ok.
        QCOMPARE(!nameProblem(name, u"room"), ok);
    }

    void addresses_data() {
        QTest::addColumn<QString>("url");
        // A row either expects a parsed address or a piece of the refusal text; the test tells
        // them apart by which alternative the variant holds.
        QTest::addColumn<QString>("expected"); // "tls host port venue" or a part of the reason
        // With no port in the URL the standard MQTT ports apply: 1883 for mqtt and 8883 for mqtts.
        QTest::newRow("plain") << "mqtt://broker.lan/fest"
                               << "0 broker.lan 1883 fest";
        QTest::newRow("tls default port") << "mqtts://broker.example/fest"
                                          << "1 broker.example 8883 fest";
        QTest::newRow("port") << "mqtt://127.0.0.1:18830/Spring Fest"
                              << "0 127.0.0.1 18830 Spring Fest";
        QTest::newRow("escaped venue") << "mqtt://b/Spring%20Fest"
                                       << "0 b 1883 Spring Fest";
        QTest::newRow("IPv6") << "mqtt://[::1]:1884/v"
                              << "0 ::1 1884 v";
        QTest::newRow("http") << "http://b/v"
                              << "mqtt://HOST";
        QTest::newRow("no venue") << "mqtt://b/"
                                  << "venue: empty";
        QTest::newRow("venue with slash") << "mqtt://b/a/b"
                                          << "not allowed";
        QTest::newRow("venue wildcard") << "mqtt://b/%23"
                                        << "not allowed";
        QTest::newRow("no host") << "mqtt:///v"
                                 << "names no broker";
        QTest::newRow("password in it") << "mqtt://u:secret@b/v"
                                        << "no user or password";
        QTest::newRow("query") << "mqtt://b/v?x=1"
                               << "no query";
        QTest::newRow("port zero") << "mqtt://b:0/v"
                                   << "port";
    }
    void addresses() {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const auto a = readVenueAddress(url);
        // The variant holds either a VenueAddress or the reason it was refused, as a QString.
        if (const auto* address = std::get_if<VenueAddress>(&a)) {
            QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                         .arg(address->tls)
                         .arg(address->host)
                         .arg(address->port)
                         .arg(address->venue),
                     expected);
            // Writing the address back with venueUrl and reading it again must keep the venue,
            // e.g. "Spring Fest" with its space.
            QCOMPARE(std::get<VenueAddress>(readVenueAddress(venueUrl(*address))).venue, address->venue);
        } else {
            // A refusal only has to contain the expected piece, and the whole reason is printed
            // when it does not.
            QVERIFY2(std::get<QString>(a).contains(expected), qPrintable(std::get<QString>(a)));
        }
    }

    // Expected is "room leaf" for a topic of this venue, or empty when the topic must not be
    // taken.
    void topics_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("state") << "quorvane/v1/fest/rooms/Hall A/state"
                               << "Hall A state";
        QTest::newRow("pong") << "quorvane/v1/fest/rooms/b/pong"
                              << "b pong";
        QTest::newRow("other venue") << "quorvane/v1/other/rooms/b/state"
                                     << "";
        // The venue must match a whole level: "festival" is not taken for "fest".
        QTest::newRow("venue prefix only") << "quorvane/v1/festival/rooms/b/state"
                                           << "";
        QTest::newRow("unknown leaf") << "quorvane/v1/fest/rooms/b/secret"
                                      << "";
        QTest::newRow("nested room") << "quorvane/v1/fest/rooms/a/b/state"
                                     << "";
        QTest::newRow("no room") << "quorvane/v1/fest/rooms//state"
                                 << "";
    }
    void topics() {
        QFETCH(QString, topic);
        QFETCH(QString, expected);
        // readRoomTopic gives the room and which of kRoomTopics matched; the loop turns that back
        // into the leaf name to compare.
        const auto t = readRoomTopic("fest", topic);
        QString got;
        if (t)
            for (const RoomTopicRow& row : kRoomTopics)
                if (row.topic == t->second)
                    got = t->first + ' ' + row.leaf.toString();
        QCOMPARE(got, expected);
        // Building the topic again from the room and the match must give back the very same
        // string.
        if (t)
            QCOMPARE(roomTopic("fest", t->first, t->second), topic);
    }

    // The same commands as on the WebSocket, in the venue's envelope.
    void commands_data() {
        // Payloads are whole venue envelopes with tag, id, sentAt and an optional payload object.
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start") << QByteArray(R"({"tag":"start","id":"a1","sentAt":1000})") << "start";
        QTest::newRow("set with start")
            << QByteArray(R"({"tag":"set","id":"a","sentAt":1,"payload":{"time":"05:00","start":true}})")
            << "set 300 +";
        QTest::newRow("message on a timer")
            << QByteArray(R"({"tag":"message","id":"a","sentAt":1,"payload":{"text":"Wrap up","timer":"T"}})")
            << "message [Wrap up] @T";
        QTest::newRow("startAt")
            << QByteArray(R"({"tag":"startAt","id":"a","sentAt":1,"payload":{"at":1700000000000}})")
            << "startAt 1700000000000";
        QTest::newRow("startAt without at")
            << QByteArray(R"({"tag":"startAt","id":"a","sentAt":1,"payload":{}})")
            << "refused: at: missing or not a number";
        // This row checks only that the command is refused, whatever the reason.
        QTest::newRow("set past the limit")
            << QByteArray(R"({"tag":"set","id":"a","sentAt":1,"payload":{"time":86401}})") << "refused: ";
        QTest::newRow("state is not a command here")
            << QByteArray(R"({"tag":"state","id":"a","sentAt":1})") << "refused: the state is published";
        QTest::newRow("unknown") << QByteArray(R"({"tag":"format","id":"a","sentAt":1})")
                                 << "refused: unknown command";
        QTest::newRow("numeric id") << QByteArray(R"({"tag":"start","id":7,"sentAt":1})") << "refused: id:";
        QTest::newRow("long id") << "{\"tag\":\"start\",\"sentAt\":1,\"id\":\"" + QByteArray(65, 'x') + "\"}"
                                 << "refused: id:";
        QTest::newRow("no sentAt") << QByteArray(R"({"tag":"start","id":"a"})") << "refused: sentAt:";
        QTest::newRow("payload array")
            << QByteArray(R"({"tag":"start","id":"a","sentAt":1,"payload":[]})") << "refused: payload:";
        QTest::newRow("not JSON") << QByteArray("start") << "refused: not a JSON object";
        QTest::newRow("too large")
            << "{\"tag\":\"message\",\"id\":\"a\",\"sentAt\":1,\"payload\":{\"text\":\"" +
                   QByteArray(9000, 'x') + "\"}}"
            << "refused: command too large";
    }
    void commands() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, expected);
        const VenueCommandReading r = readVenueCommand(payload);
        // startsWith lets a row give only the start of a refusal's reason.
        QVERIFY2(summary(r).startsWith(expected), qPrintable(summary(r)));
    }

    // A refusal is acked with the id whenever one could be read.
    void refusalKeepsId() {
        // Even an unknown tag keeps the id it could read, so the refusal's ack can carry it.
        QCOMPARE(readVenueCommand(R"({"tag":"nope","id":"x-1","sentAt":1})").id, QString("x-1"));
        // An empty id is refused and comes back empty, as no usable id could be read.
        QVERIFY(readVenueCommand(R"({"tag":"start","id":"","sentAt":1})").id.isEmpty());
    }

    // sentAgo is how far before now the command says it was sent; a negative value means sent from
    // a clock ahead of ours.
    void age_data() {
        QTest::addColumn<double>("sentAgo");
        QTest::addColumn<bool>("ok");
        QTest::newRow("now") << 0.0 << true;
        QTest::newRow("10 s ago") << 10'000.0 << true;
        // Past the edge on both sides: 10 s old is taken, 10.1 s is not, and the same 10.1 s is
        // refused from ahead too.
        QTest::newRow("10.1 s ago") << 10'100.0 << false;
        QTest::newRow("from 10.1 s ahead") << -10'100.0 << false;
        QTest::newRow("from 3 s ahead") << -3'000.0 << true;
    }
    void age() {
        QFETCH(double, sentAgo);
        QFETCH(bool, ok);
        const double now = 1.7e12;
        // now is a fixed epoch in milliseconds, so each row's sentAt is just now − sentAgo.
        QCOMPARE(!ageProblem(now - sentAgo, now), ok);
    }

    // seen answers whether the id was already taken within a minute and records it when it was
    // not; contains only looks.
    void seenIds() {
        SeenIds seen;
        QVERIFY(!seen.seen("a", 0));
        // The repeat at 59000 does not renew the id's time, since at 60001 it counts as new: 60001
        // − 0 is past 60000.
        QVERIFY(seen.seen("a", 59'000));
        QVERIFY(!seen.seen("b", 59'000));
        QVERIFY(!seen.seen("a", 60'001)); // forgotten after a minute: taken again
        QVERIFY(!seen.contains("c", 60'001));
        QVERIFY(!seen.seen("c", 60'001)); // looking did not remember it
        // Bounded: a flood of fresh ids pushes the oldest out, never grows the table past its cap.
        for (int i = 0; i < kMaxSeenIds + 10; ++i)
            seen.seen(QString::number(i), 61'000);
        // The flood adds kMaxSeenIds + 10 ids at one instant, so the table stays at its cap
        // instead of growing.
        QCOMPARE(seen.size(), kMaxSeenIds);
        // The newest id of the flood is the one that must still be there.
        QVERIFY(seen.seen(QString::number(kMaxSeenIds + 9), 61'000));
    }

    void rateLimit() {
        // In the shown numbers, 20 are taken at once, then one more every tenth of a second: after
        // 50 ms none, after 100 ms one.
        RateLimit r(10, 20);
        int taken = 0;
        for (int i = 0; i < 100; ++i)
            taken += r.take(1000);
        QCOMPARE(taken, 20);
        QVERIFY(!r.take(1050));
        QVERIFY(r.take(1100)); // a tenth of a second later: one more
    }

    void pings() {
        QCOMPARE(readVenuePing(R"({"from":"Hall A","t0":12.5})")->from, QString("Hall A"));
        // A ping's from has to pass as a name, so "a/b" is refused, as is a ping without t0.
        QVERIFY(!readVenuePing(R"({"from":"a/b","t0":1})"));
        QVERIFY(!readVenuePing(R"({"from":"a"})"));
        const auto pong = readVenuePong(R"({"to":"h","t0":1,"t1":2,"t2":3})");
        QVERIFY(pong && pong->t2 == 3);
        // A pong's times must all be numbers; a string t1 refuses the whole pong.
        QVERIFY(!readVenuePong(R"({"to":"h","t0":1,"t1":"2","t2":3})"));
    }

    // Worked example: the room's clock is 500 ms ahead; 40 ms each way, 10 ms in the room.
    void offsetsTakeTheShortestRoundTrip() {
        VenueRooms rooms;
        QVERIFY(rooms.setOnline("r", "true", 0));
        // The pong holds t0, t1 and t2, with t3 passed on its own; the round trip is (1090 − 1000)
        // − (1550 − 1540) = 80 ms, and ((1540 − 1000) + (1550 − 1090)) / 2 = 500.
        rooms.addPong("r", {"h", 1000, 1540, 1550}, 1090);                   // true offset
        // Here the round trip is (2690 − 2000) − (2850 − 2840) = 680 ms, the longer of the two,
        // and the offset must stay 500.
        rooms.addPong("r", {"h", 2000, 2540 + 300, 2550 + 300}, 2090 + 600); // a slow way back: skewed
        QCOMPARE(rooms.roomObject("r").value("offsetMs").toDouble(), 500.0);
        // t2 before t1 means the room answered before it got the ping; the pong leaves the offset
        // alone.
        rooms.addPong("r", {"h", 3000, 1, 0}, 3010); // answered before it was asked: ignored
        QCOMPARE(rooms.roomObject("r").value("offsetMs").toDouble(), 500.0);
    }

    void staleOnlineAndCap() {
        VenueRooms rooms;
        QVERIFY(rooms.setState("a", R"({"timer":"T","room":"a"})", 0));
        QVERIFY(rooms.setOnline("a", "true", 0));
        QVERIFY(!rooms.setOnline("a", "maybe", 0));
        QVERIFY(!rooms.setState("a", "[1]", 0));
        // Two accepted changes to one room give only one changed entry; the refused "maybe" and
        // "[1]" add none.
        QCOMPARE(rooms.takeChanged().size(), 1);
        // Exactly kStaleMs of silence is not yet stale; one more millisecond is.
        rooms.age(VenueRooms::kStaleMs);
        QVERIFY(!rooms.hasChanges());
        rooms.age(VenueRooms::kStaleMs + 1);
        QCOMPARE(rooms.takeChanged().at(0).toObject().value("stale").toBool(), true);
        QVERIFY(rooms.setState("a", R"({"timer":"T"})", VenueRooms::kStaleMs + 2)); // news: fresh again
        QCOMPARE(rooms.takeChanged().at(0).toObject().value("stale").toBool(), false);
        QVERIFY(rooms.setOnline("a", "false", 100'000));
        // A room reported offline keeps stale false whatever time passes.
        rooms.age(1e9); // offline is never stale
        QCOMPARE(rooms.takeChanged().at(0).toObject().value("stale").toBool(), false);
        // An empty retained state clears the room away.
        QVERIFY(rooms.setState("a", "", 0));
        QCOMPARE(rooms.takeChanged().at(0).toObject().value("gone").toBool(), true);
        QCOMPARE(rooms.size(), 0);
        for (int i = 0; i < kMaxRooms; ++i)
            QVERIFY(rooms.setOnline(QString::number(i), "true", 0));
        // Once kMaxRooms rooms are known a new name is refused, while a known room can still
        // change.
        QVERIFY(!rooms.setOnline("one too many", "true", 0));
        QVERIFY(rooms.setOnline("7", "false", 0)); // the known ones still change
        QCOMPARE(rooms.size(), kMaxRooms);
    }
};

// No application object is made, as nothing here needs sockets or an event loop.
QTEST_APPLESS_MAIN(TestVenueWire)
#include "tst_venuewire.moc"
