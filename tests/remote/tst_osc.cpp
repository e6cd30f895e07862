// SPDX-License-Identifier: GPL-3.0-or-later
// OSC 1.0 as the server reads it: address patterns, packets and bundles off the wire, leases of
// subscribers, the queue of future bundles, and the cap on log lines about refused input.
#undef QT_NO_CAST_FROM_ASCII

#include "remote/oscleases.h"
#include "remote/oscpacket.h"
#include "remote/oscpattern.h"
#include "remote/oscschedule.h"
#include "remote/refusallog.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace quorvane::remote;
using namespace std::chrono_literals;

namespace {

// Builds an OSC string: one NUL always goes on, then more until the size is a multiple of 4. So
// "/quorvane/set" (13 bytes) becomes 16, "#bundle" (7) becomes 8, ",i" becomes 4, and a 4-byte
// string grows to 8.
QByteArray padded(QByteArray s) {
    s += '\0';
    while (s.size() % 4)
        s += '\0';
    return s;
}

// Gives v's four bytes in network order. qToBigEndian reorders the value in place, so the raw
// bytes of v can then be copied out unchanged.
QByteArray big32(quint32 v) {
    v = qToBigEndian(v);
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

// A bundle is "#bundle" padded to 8 bytes, then the 64-bit time tag as its high and low 32-bit
// words, then each element after its size. Elements are not padded here, so rows can give sizes
// that do not fit on purpose. For example, 500ULL << 32 writes 500 and then 0.
QByteArray bundle(quint64 tag, const QList<QByteArray>& elements) {
    QByteArray b = padded("#bundle") + big32(quint32(tag >> 32)) + big32(quint32(tag));
    for (const QByteArray& e : elements)
        b += big32(quint32(e.size())) + e;
    return b;
}

// Prints an integer bare and a double with "f" after it, so the two stay apart (300 against 300f).
// A string is quoted. Anything else, such as the blob and nil rows, prints "-". The "true false"
// row expects 1,0, so T and F come back as integers.
QString describe(const Value& v) {
    if (const auto* i = std::get_if<long long>(&v))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d) + "f";
    if (const auto* s = std::get_if<QString>(&v))
        return '"' + *s + '"';
    return "-";
}

// "address args@tag; …", or "refused: why".
QString describe(const QByteArray& packet) {
    QString why;
    // readOscPacket gives back one entry for each message, each with the time tag it runs at. An
    // empty list is taken as refusal, with the reason left in why.
    const QList<OscTimed> timed = readOscPacket(packet, &why);
    if (timed.isEmpty())
        return "refused: " + why;
    QStringList out;
    for (const OscTimed& t : timed) {
        QStringList args;
        for (const Value& v : t.message.arguments)
            args << describe(v);
        // The first arg() fills %1 and %2 with strings. The tag is a number, so it needs its own
        // arg() call for %3. Plain messages and kOscNow bundles are expected at @1.
        out << QString("%1 %2@%3").arg(QString::fromLatin1(t.message.address), args.join(',')).arg(t.timeTag);
    }
    return out.join("; ");
}

} // namespace

class TestOsc : public QObject {
    Q_OBJECT

private slots:
    void patterns_data() {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("matches");
        const auto row = [](const char* p, const char* a, bool m) {
            // Names each row "pattern ~ address" so a failure shows both sides.
            QTest::addRow("%s ~ %s", p, a) << QByteArray(p) << QByteArray(a) << m;
        };
        row("/quorvane/start", "/quorvane/start", true);
        row("/quorvane/start", "/quorvane/star", false);
        row("/quorvane/st?rt", "/quorvane/start", true);
        row("/quorvane/st?rt", "/quorvane/stort", true);
        row("/quorvane/?", "/quorvane//", false); // ? is no slash
        row("/*/start", "/quorvane/start", true);
        row("/*/start", "/quorvane/TimerTwoDigit640/start", false); // * stays within a part
        row("/quorvane/*/start", "/quorvane/TimerTwoDigit640/start", true);
        row("/quorvane/*", "/quorvane/", true); // * may match nothing
        row("/quorvane/s*t*", "/quorvane/start", true);
        row("/quorvane/s*t*", "/quorvane/set", true);
        row("/quorvane/s*t*", "/quorvane/stop", true);
        row("/quorvane/s*x", "/quorvane/start", false);
        row("/quorvane/[rs]et", "/quorvane/set", true);
        row("/quorvane/[a-r]et", "/quorvane/set", false);
        row("/quorvane/[a-z]et", "/quorvane/set", true);
        row("/quorvane/[!a-r]et", "/quorvane/set", true);
        row("/quorvane/[!s]et", "/quorvane/set", false);
        row("/quorvane/[-s]et", "/quorvane/-et", true); // a - at the edge is itself
        row("/quorvane/[s-]et", "/quorvane/-et", true);
        row("/quorvane/[/]x", "/quorvane//x", false);
        row("/quorvane/[set", "/quorvane/set", false); // unclosed: nothing
        row("/quorvane/{start,stop}", "/quorvane/stop", true);
        row("/quorvane/{start,stop}", "/quorvane/state", false);
        row("/quorvane/{,un}subscribe", "/quorvane/subscribe", true);
        row("/quorvane/{,un}subscribe", "/quorvane/unsubscribe", true);
        row("/quorvane/{s,sta}rt", "/quorvane/start", true); // the second choice after the first fails
        row("/quorvane/{start", "/quorvane/start", false);
        row("/quorvane/Timer*Digit*/{start,pause}", "/quorvane/TimerSixDigit1024/pause", true);
        // An empty pattern matches only the empty address, and a lone star matches it too.
        row("", "", true);
        row("*", "", true);
    }
    void patterns() {
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, address);
        QFETCH(bool, matches);
        QCOMPARE(oscPatternMatches(pattern, address), matches);
    }

    // Stars and sets that would take exponential time in a plain backtracking matcher.
    void patternsStayFast() {
        // Sixty "*a" parts and a final "*b", against 190 a's and no b. A matcher that retried
        // every place for every star would not finish.
        const QByteArray pattern = "/" + QByteArray("*a").repeated(60) + "*b";
        const QByteArray address = "/" + QByteArray(190, 'a');
        QElapsedTimer t;
        t.start();
        QVERIFY(!oscPatternMatches(pattern, address));
        // One star more than kMaxOscAddress must also give a quick no.
        QVERIFY(!oscPatternMatches(QByteArray(kMaxOscAddress + 1, '*'), "/x"));
        // Both calls together must take under a second.
        QVERIFY(t.elapsed() < 1000);
    }

    void packets_data() {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("expected");
        const QByteArray set = padded("/quorvane/set");
        QTest::newRow("int") << set + padded(",i") + big32(300) << "/quorvane/set 300@1";
        QTest::newRow("string") << set + padded(",s") + padded("0:05") << "/quorvane/set \"0:05\"@1";
        // The big-endian bits of a float that this row expects to read back as 300f.
        QTest::newRow("float") << set + padded(",f") + big32(0x43960000) << "/quorvane/set 300f@1";
        QTest::newRow("true false") << set + padded(",TF") << "/quorvane/set 1,0@1";
        // A blob of size 3 holds "ab" and a NUL and then one pad byte, 4 bytes in all. N carries
        // no data, and both print "-".
        QTest::newRow("blob and nil")
            << set + padded(",bN") + big32(3) + padded("ab") << "/quorvane/set -,-@1";
        QTest::newRow("no type tags") << set << "/quorvane/set @1";
        // Without a type tag string the bytes after the address are not read as arguments.
        QTest::newRow("no type tags, data") << set + big32(300) << "/quorvane/set @1";
        QTest::newRow("empty type tags") << set + padded(",") << "/quorvane/set @1";
        // 16 + 4 + 2 = 22 bytes. The size fails the multiple-of-4 check before the missing int
        // would be seen.
        QTest::newRow("cut short") << set + padded(",i") + QByteArray(2, 0)
                                   << "refused: size not a multiple of 4";
        QTest::newRow("int missing") << set + padded(",i") << "refused: arguments cut short";
        // The string's bytes run to the end of the packet with no NUL, so it has no end.
        QTest::newRow("string without end") << set + padded(",s") + "abcd"
                                            << "refused: arguments cut short";
        QTest::newRow("blob too long") << set + padded(",b") + big32(4000) + "abcd"
                                       << "refused: arguments cut short";
        // 0xfffffffc is -4 when read as signed. It must not move the read position back, and it is
        // refused like any blob longer than what is left.
        QTest::newRow("negative blob")
            << set + padded(",b") + big32(0xfffffffc) << "refused: arguments cut short";
        QTest::newRow("unknown tag") << set + padded(",x") + big32(1) << "refused: unknown type tag";
        QTest::newRow("no address") << padded("quorvane") << "refused: no address";
        QTest::newRow("address without end") << QByteArray("/quo") << "refused: no address";
        QTest::newRow("empty") << QByteArray() << "refused: no address";
        // A message with an empty type tag list, 16 + 4 = 20 bytes, used as the element of the
        // bundles below.
        const QByteArray start = padded("/quorvane/start") + padded(",");
        QTest::newRow("bundle") << bundle(kOscNow, {start, set + padded(",i") + big32(5)})
                                << "/quorvane/start @1; /quorvane/set 5@1";
        // The high word, 4000000000, is the seconds. The tag comes back whole as 4000000000 × 2^32
        // = 17179869184000000000, which still fits in 64 bits.
        QTest::newRow("dated bundle")
            << bundle(0x100000000ULL * 4000000000ULL, {start}) << "/quorvane/start @17179869184000000000";
        // Inner bundles dated before their outer one, whether at 400 s or "now", run at the
        // outer's 500 << 32.
        QTest::newRow("nested earlier inherits")
            << bundle(500ULL << 32, {bundle(400ULL << 32, {start}), bundle(kOscNow, {start})})
            << QString("/quorvane/start @%1; /quorvane/start @%1").arg(500ULL << 32);
        // Eight zero bytes are the time tag. The element claims 64 bytes, but only the 20 of start
        // follow.
        QTest::newRow("bundle element overruns") << padded("#bundle") + QByteArray(8, 0) + big32(64) + start
                                                 << "refused: bundle element cut short";
        QTest::newRow("bundle element of odd size") << padded("#bundle") + QByteArray(8, 0) + big32(6) + start
                                                    << "refused: bundle element of a bad size";
        QTest::newRow("bundle without tag") << padded("#bundle") << "refused: bundle without time tag";
        QByteArray deep = start;
        // Wraps the message in kMaxOscDepth + 1 bundles, one level past the limit.
        for (int i = 0; i < kMaxOscDepth + 1; ++i)
            deep = bundle(kOscNow, {deep});
        QTest::newRow("too deep") << deep << "refused: bundles nested too deep";
        QTest::newRow("too many") << bundle(kOscNow, QList<QByteArray>(kMaxOscMessages + 1, start))
                                  << "refused: too many messages";
    }
    void packets() {
        QFETCH(QByteArray, packet);
        QFETCH(QString, expected);
        QCOMPARE(describe(packet), expected);
    }

    void writtenMessagesReadBack() {
        // Writes a string and the integer -1. Reading the result back must give the same values at
        // @1.
        const QByteArray m = writeOscMessage("/quorvane/time", {QString("00:04:59"), -1LL});
        QCOMPARE(m.size() % 4, 0);
        QCOMPARE(describe(m), "/quorvane/time \"00:04:59\",-1@1");
        // Address 16 bytes, ",s" padded to 4, and "idle" plus its NUL padded to 8: 28 in all.
        QCOMPARE(writeOscMessage("/quorvane/state", {QString("idle")}).size(), 28);
    }

    void timeTags() {
        // 1 January 1970 in OSC's era of 1900, and a fraction of half a second.
        QCOMPARE(oscTimeToEpochMs(2208988800ULL << 32), 0.0);
        // 2208988800 s separate 1900 from 1970. One second more, plus a fraction word of
        // 0x80000000 (half of 2^32), gives 1500 ms.
        QCOMPARE(oscTimeToEpochMs((2208988801ULL << 32) | 0x80000000u), 1500.0);
        const double ms = 1765620000123.5;
        // The round trip through a time tag must stay within a thousandth of a millisecond at a
        // present-day value.
        QVERIFY(std::abs(oscTimeToEpochMs(epochMsToOscTime(ms)) - ms) < 0.001);
    }

    void leases() {
        OscLeases l(10s);
        // The two peers differ only in port, so the port counts toward which subscriber is which.
        const OscPeer a{"127.0.0.3", 9000}, b{"127.0.0.3", 9001};
        QCOMPARE(l.subscribe(a, 0s), OscLeases::Result::Added);
        QCOMPARE(l.subscribe(b, 5s), OscLeases::Result::Added);
        // The leases end at 10 s for a and 15 s for b. The earliest one is reported.
        QCOMPARE(l.nextExpiry(), std::optional<OscLeases::Clock>(10s));
        QCOMPARE(l.subscribe(a, 9s), OscLeases::Result::Renewed);
        // a's renewal at 9 s moved its end to 19 s. b, due at exactly 15 s, counts as gone.
        l.expire(15s); // b ran out, a was renewed
        QCOMPARE(l.peers(), QList<OscPeer>{a});
        QVERIFY(l.unsubscribe(a));
        QVERIFY(!l.unsubscribe(a));
        // With no one left, there is no expiry to wait for.
        QCOMPARE(l.nextExpiry(), std::nullopt);
    }

    // The list full of dead ports turns newcomers away only until their lease runs out.
    void leasesFreedByExpiry() {
        OscLeases l(60s);
        for (quint16 p = 0; p < OscLeases::kMaxPeers; ++p)
            QCOMPARE(l.subscribe({"127.0.0.2", quint16(20000 + p)}, 0s), OscLeases::Result::Added);
        const OscPeer late{"127.0.0.3", 9000};
        QCOMPARE(l.subscribe(late, 59s), OscLeases::Result::Full);
        // The renewed lease now lasts to 119 s. At 60 s every other old lease is over, so only it
        // and the newcomer stay, 2 in all.
        QCOMPARE(l.subscribe({"127.0.0.2", 20000}, 59s), OscLeases::Result::Renewed);
        QCOMPARE(l.subscribe(late, 60s), OscLeases::Result::Added);
        QCOMPARE(l.size(), 2);
    }

    void scheduleIsBounded() {
        double now = 1e12;
        boost::asio::io_context io;
        // The clock returns the local now by reference, so the test moves time by changing it.
        OscSchedule s(io, [&] { return now; });
        QVERIFY(!s.timerActive());
        QCOMPARE(s.schedule(now - 5, [] {}), OscSchedule::Result::RunNow);
        // A due time 60001 ms ahead counts as too far and is never queued.
        QCOMPARE(s.schedule(now + 60'001, [] {}), OscSchedule::Result::TooFar);
        QStringList ran;
        for (int i = 0; i < OscSchedule::kMaxPending; ++i)
            QCOMPARE(s.schedule(now + 1000 + i % 2, [&ran, i] { ran << QString::number(i); }),
                     OscSchedule::Result::Queued);
        // Once the queue is full, even a bundle due earlier than all the queued ones is refused.
        QCOMPARE(s.schedule(now + 10, [] {}), OscSchedule::Result::Full);
        QVERIFY(s.timerActive());
        now += 1000;
        s.runDue();
        // At now + 1000 only the even ones are due, half the queue.
        QCOMPARE(ran.size(), OscSchedule::kMaxPending / 2);
        QCOMPARE(ran.first(), "0"); // equal times in order of arrival
        QCOMPARE(ran.at(1), "2");
        now += 1;
        s.runDue();
        QCOMPARE(s.pending(), 0);
        QVERIFY(!s.timerActive()); // idle with nothing waiting
    }

    // On the real clock, through the network thread's event loop.
    void scheduleRunsOnTime() {
        const auto wall = [] {
            return std::chrono::duration<double, std::milli>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
        boost::asio::io_context io;
        OscSchedule s(io, wall);
        double ranAt = 0;
        // Due 150 ms from now on the wall clock, in milliseconds since the epoch.
        const double due = wall() + 150;
        QCOMPARE(s.schedule(due, [&] { ranAt = wall(); }), OscSchedule::Result::Queued);
        io.run_for(5s); // returns once nothing waits
        QVERIFY(ranAt > 0);
        // Allows 1 ms early for rounding. On failure it prints how far from due the bundle ran.
        QVERIFY2(ranAt >= due - 1, qPrintable(QString::number(ranAt - due)));
        QVERIFY(!s.timerActive());
    }

    void refusalLogIsCapped() {
        RefusalLog log;
        int written = 0;
        for (int i = 0; i < 1000; ++i)
            written += log.line("x", std::chrono::milliseconds(i * 10)).has_value();
        QCOMPARE(written, RefusalLog::kPerMinute);
        const auto next = log.line("x", 61s);
        QVERIFY(next);
        // The first line after the minute carries a count of the lines dropped before it.
        QCOMPARE(*next, QString("x (%1 more left out)").arg(1000 - RefusalLog::kPerMinute));
    }

    void escaping() {
        // Control bytes, the line break, the backslash itself and bytes that are not ASCII all
        // become \xNN. The backslash being escaped too means an escape cannot be faked in the
        // text.
        QCOMPARE(RefusalLog::escaped("/quorvane/\x1b[2J\n\\\xff"), "/quorvane/\\x1b[2J\\x0a\\x5c\\xff");
        // With a limit of 4, the text is cut and "..." goes after it.
        QCOMPARE(RefusalLog::escaped(QByteArray(100, 'a'), 4), "aaaa...");
    }
};

QTEST_GUILESS_MAIN(TestOsc)
#include "tst_osc.moc"
