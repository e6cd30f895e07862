// SPDX-License-Identifier: GPL-3.0-or-later
// The accounting of connections, free of sockets: every way a connection ends gives back exactly
// what it took, and the limits per address, in all and for the addresses that showed a key.
#undef QT_NO_CAST_FROM_ASCII

#include "remote/admission.h"

#include <QTest>

using namespace quorvane::remote;
using namespace std::chrono_literals;

class TestAdmission : public QObject {
    Q_OBJECT

private slots:
    // One connection from 10.0.0.1 beside two from 10.0.0.2 that stay; the counts while it is
    // open and after it ended.
    void everyEndGivesBack_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("httpOpen");
        QTest::addColumn<int>("clientsOpen");
        QTest::newRow("closed as HTTP") << "close" << 3 << 0;
        QTest::newRow("upgraded, then closed") << "upgrade" << 2 << 1;
        QTest::newRow("upgrade refused, then closed") << "refused upgrade" << 3 << 0;
        QTest::newRow("moved to another owner") << "move" << 3 << 0;
        QTest::newRow("released, then destroyed") << "release twice" << 3 << 0;
        QTest::newRow("assigned over") << "assign over" << 3 << 0;
    }
    void everyEndGivesBack() {
        QFETCH(QString, end);
        QFETCH(int, httpOpen);
        QFETCH(int, clientsOpen);
        Admission a;
        std::vector<Admission::Slot> clients;
        auto other1 = a.open("10.0.0.2", 0ms);
        auto other2 = a.open("10.0.0.2", 0ms);
        if (end == "refused upgrade") {
            // The clients are full for an address that showed no key.
            for (int i = 0; i < Admission::kMaxClients - Admission::kReserved; ++i) {
                auto s = a.open(QString("10.1.%1.%2").arg(i / 8).arg(i % 8), 0ms);
                QVERIFY(s && a.upgrade(*s, 0ms));
                clients.push_back(std::move(*s));
            }
        }
        const int baseClients = a.clients();
        {
            auto slot = a.open("10.0.0.1", 0ms);
            QVERIFY(slot);
            std::optional<Admission::Slot> elsewhere;
            if (end == "upgrade")
                QVERIFY(a.upgrade(*slot, 0ms));
            else if (end == "refused upgrade")
                QVERIFY(!a.upgrade(*slot, 0ms));
            else if (end == "move")
                elsewhere.emplace(std::move(*slot));
            else if (end == "release twice")
                slot->release();
            else if (end == "assign over") {
                auto second = a.open("10.0.0.1", 0ms);
                QCOMPARE(a.of("10.0.0.1"), 2);
                *slot = std::move(*second); // the first is given back here
                QCOMPARE(a.of("10.0.0.1"), 1);
            }
            if (end != "release twice") {
                QCOMPARE(a.http(), httpOpen);
                QCOMPARE(a.clients() - baseClients, clientsOpen);
                QCOMPARE(a.of("10.0.0.1"), 1);
            }
        }
        QCOMPARE(a.http(), 2);
        QCOMPARE(a.clients(), baseClients);
        QCOMPARE(a.of("10.0.0.1"), 0);
        QCOMPARE(a.of("10.0.0.2"), 2);
        clients.clear();
        other1.reset();
        other2.reset();
        QCOMPARE(a.http() + a.clients(), 0);
    }

    // How many connections an address gets before it is refused, and how many WebSocket clients.
    void limits_data() {
        QTest::addColumn<int>("addresses"); // taking connections one after another, round robin
        QTest::addColumn<bool>("known");    // the addresses showed a right key
        QTest::addColumn<bool>("upgrade");  // each connection becomes a client
        QTest::addColumn<int>("admitted");
        QTest::newRow("one address") << 1 << false << false << Admission::kPerAddress;
        QTest::newRow("one known address") << 1 << true << false << Admission::kPerAddress;
        QTest::newRow("one address, clients") << 1 << true << true << Admission::kPerAddress;
        QTest::newRow("guests") << 10 << false << false << Admission::kMaxHttp - Admission::kReserved;
        QTest::newRow("crew") << 10 << true << false << Admission::kMaxHttp;
        // Clients free their HTTP places: the clients' limit is what stops them.
        QTest::newRow("guests' clients")
            << 10 << false << true
            << Admission::kMaxClients - Admission::kReserved + Admission::kMaxHttp - Admission::kReserved;
        QTest::newRow("crew's clients") << 10 << true << true << Admission::kMaxClients + Admission::kMaxHttp;
    }
    void limits() {
        QFETCH(int, addresses);
        QFETCH(bool, known);
        QFETCH(bool, upgrade);
        QFETCH(int, admitted);
        Admission a;
        if (known)
            for (int i = 0; i < addresses; ++i)
                a.knownNow(QString("10.0.0.%1").arg(i), 0ms);
        std::vector<Admission::Slot> held;
        for (int i = 0; i < 1000; ++i) {
            const QString address = QString("10.0.0.%1").arg(i % addresses);
            auto s = a.open(address, 1s);
            if (!s)
                break;
            if (upgrade)
                a.upgrade(*s, 1s); // past the clients' limit it stays an HTTP connection
            held.push_back(std::move(*s));
        }
        QCOMPARE(int(held.size()), admitted);
        if (addresses > 1 && !known && !upgrade) {
            // The guests are full; an address that showed a key still gets in.
            QVERIFY(!a.open("10.9.9.9", 1s));
            a.knownNow("10.9.9.9", 1s);
            QVERIFY(a.open("10.9.9.9", 1s));
        }
        held.clear();
        QCOMPARE(a.http() + a.clients(), 0);
    }

    void knownAddressesAreForgotten() {
        Admission a;
        a.knownNow("10.0.0.1", 0ms);
        QVERIFY(a.known("10.0.0.1", Admission::kKnownFor));
        QVERIFY(!a.known("10.0.0.1", Admission::kKnownFor + 1ms));
        // The table stays bounded whatever the number of addresses.
        for (int i = 0; i < 3 * Admission::kMaxKnown; ++i)
            a.knownNow(QString("10.%1.%2.1").arg(i / 256).arg(i % 256), std::chrono::milliseconds(i));
        QVERIFY(a.known("10.11.255.1", 4000ms));
        QVERIFY(!a.known("10.0.0.1", 4000ms));
    }
};

QTEST_GUILESS_MAIN(TestAdmission)
#include "tst_admission.moc"
