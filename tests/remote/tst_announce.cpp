// SPDX-License-Identifier: GPL-3.0-or-later
// The announcement on the network, against a stand-in of Avahi's D-Bus API on a private session
// bus (run in a harness session with --bus): what is announced, replaced and withdrawn, and
// nothing but a quiet "no" where no daemon answers. Nothing here reaches a real network.
#undef QT_NO_CAST_FROM_ASCII

#include "remote/announce.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>

using namespace quorvane::remote;

namespace {

// Stands in for one Avahi entry group on the bus: each D-Bus call appends a line to the server's
// shared log, prefixed with the group's path, so one log shows the order of calls across groups.
class StandInGroup final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.EntryGroup")

public:
    // Points at the owning server's log; EntryGroupNew sets it before the object is exported.
    QStringList* log = nullptr;
    QString path;

public slots:
    // name.left(8) keeps "Quorvane" of the host-dependent "Quorvane on ..." name, and the empty %4
    // leaves a double space that simplified() folds, so each line matches the fixed expectations.
    void AddService(int interface, int protocol, uint flags, const QString& name, const QString& type,
                    const QString& domain, const QString& host, ushort port, const QList<QByteArray>& txt) {
        *log << QString("%1 add %2 %3 %4 port %5 txt %6 if %7 proto %8 flags %9 domain '%10' host '%11'")
                    .arg(path, name.left(8), type, QString(), QString::number(port),
                         QString::fromLatin1(txt.join(',')), QString::number(interface),
                         QString::number(protocol), QString::number(flags), domain, host)
                    .simplified();
    }
    void Commit() { *log << path + " commit"; }
    void Free() { *log << path + " free"; }
};

class StandInServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Avahi.Server")

public:
    explicit StandInServer(QDBusConnection bus) : bus_(std::move(bus)) {}
    QStringList log;

public slots:
    QDBusObjectPath EntryGroupNew() {
        auto* group = new StandInGroup;
        group->setParent(this);
        group->log = &log;
        group->path = QString("/Client1/EntryGroup%1").arg(++groups_);
        bus_.registerObject(group->path, group, QDBusConnection::ExportAllSlots);
        return QDBusObjectPath(group->path);
    }

private:
    QDBusConnection bus_;
    int groups_ = 0;
};

} // namespace

class TestAnnounce : public QObject {
    Q_OBJECT

private slots:
    // No Avahi service is registered on this bus here, so announce must end with announced(false)
    // within five seconds.
    void noDaemonNoAnnouncement() {
        Announcer announcer(QDBusConnection::sessionBus());
        QSignalSpy done(&announcer, &Announcer::announced);
        announcer.announce(8470, 8471);
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toBool(), false);
    }

    void announcedReplacedWithdrawn() {
        QDBusConnection standInBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "standin");
        QVERIFY(standInBus.isConnected());
        StandInServer server(standInBus);
        QVERIFY(standInBus.registerObject("/", &server, QDBusConnection::ExportAllSlots));
        QVERIFY(standInBus.registerService("org.freedesktop.Avahi"));

        Announcer announcer(QDBusConnection::sessionBus());
        QSignalSpy done(&announcer, &Announcer::announced);
        announcer.announce(8470, 8471);
        QVERIFY(done.wait(5000));
        QCOMPARE(done.last().first().toBool(), true);
        QCOMPARE(
            server.log,
            QStringList(
                {"/Client1/EntryGroup1 add Quorvane _http._tcp port 8470 txt path=/show,protocol=1 if -1 "
                 "proto -1 flags 0 domain '' host ''",
                 "/Client1/EntryGroup1 add Quorvane _osc._udp port 8471 txt prefix=/quorvane if -1 "
                 "proto -1 flags 0 domain '' host ''",
                 "/Client1/EntryGroup1 commit"}));
        QVERIFY(Announcer::serviceName().startsWith("Quorvane on "));

        server.log.clear();
        // An OSC port of 0 leaves out the _osc._udp entry; the old group is freed before the new
        // one is filled and committed.
        announcer.announce(9000, 0); // OSC turned off, another port
        QVERIFY(done.wait(5000));
        QCOMPARE(server.log, QStringList({"/Client1/EntryGroup1 free",
                                          "/Client1/EntryGroup2 add Quorvane _http._tcp port 9000 txt "
                                          "path=/show,protocol=1 if -1 proto -1 flags 0 domain '' host ''",
                                          "/Client1/EntryGroup2 commit"}));

        server.log.clear();
        announcer.withdraw();
        // withdraw is checked through the log alone, so QTRY_COMPARE keeps the event loop running
        // until the free call arrives.
        QTRY_COMPARE(server.log, QStringList({"/Client1/EntryGroup2 free"}));
        standInBus.unregisterService("org.freedesktop.Avahi");
    }
};

QTEST_GUILESS_MAIN(TestAnnounce)
#include "tst_announce.moc"
