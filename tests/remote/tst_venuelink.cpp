// SPDX-License-Identifier: GPL-3.0-or-later
// The venue link against a real broker (mosquitto on loopback, a free port): a startAt starts the
// count at its instant and not before, a new one replaces it, a command from any transport cancels
// it, and an instant already past is refused with a reason in the ack.
#undef QT_NO_CAST_FROM_ASCII

#include "core/timercount.h"
#include "remote/dispatcher.h"
#include "remote/state.h"
#include "remote/venuelink.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::remote;
using namespace std::chrono_literals;

namespace {

// One count-down panel that does what it is asked.
class OneTimer final : public TimerLookup {
public:
    TimerCount count{DigitCount::Six, CountMode::Down, [] {
                         return std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch());
                     }};
    OneTimer() {
        connect(&count, &TimerCount::requested, this, [this](CountRequest r) {
            switch (r) {
            case CountRequest::Start:
                count.start();
                break;
            case CountRequest::Pause:
                count.pause();
                break;
            case CountRequest::Stop:
                count.stop();
                break;
            case CountRequest::Reset:
                count.reset();
                break;
            }
        });
        connect(&count, &TimerCount::entryRequested, this, [this](EntryNumbers e) { count.setEntry(e); });
    }
    TimerRef current() const override { return {"TimerSixDigit1024", const_cast<TimerCount*>(&count)}; }
    TimerRef named(const QString& name) const override {
        return name == "TimerSixDigit1024" ? current() : TimerRef{};
    }
};

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestVenueLink : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QProcess broker_;
    quint16 port_ = 0;

    // A command to the room; its ack's JSON (empty when none came in 5 s).
    QJsonObject send(const QString& tag, const QJsonObject& payload) {
        const QString id = QString::number(QDateTime::currentMSecsSinceEpoch()) + tag;
        QProcess sub;
        sub.start("mosquitto_sub", {"-p", QString::number(port_), "-h", "127.0.0.1", "-C", "1", "-W", "5",
                                    "-t", "quorvane/v1/fest/rooms/Hall A/ack"});
        sub.waitForStarted();
        QTest::qWait(200); // subscribed
        const QJsonObject body{{"tag", tag}, {"id", id}, {"sentAt", wallMs()}, {"payload", payload}};
        QProcess::execute("mosquitto_pub", {"-p", QString::number(port_), "-h", "127.0.0.1", "-q", "1", "-t",
                                            "quorvane/v1/fest/rooms/Hall A/cmd", "-m",
                                            QJsonDocument(body).toJson(QJsonDocument::Compact)});
        // The ack comes once the program's thread ran the command: keep it turning meanwhile.
        const QDeadlineTimer deadline(6s);
        while (sub.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(10);
        return QJsonDocument::fromJson(sub.readAllStandardOutput()).object();
    }

private slots:
    void initTestCase() {
        port_ = freePort();
        QFile conf(dir_.filePath("mosquitto.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QString("user %1\nlistener %2 127.0.0.1\nallow_anonymous true\nset_tcp_nodelay true\n")
                       .arg(QString::fromLocal8Bit(getpwuid(getuid())->pw_name))
                       .arg(port_)
                       .toUtf8());
        conf.close();
        broker_.start("mosquitto", {"-c", conf.fileName()});
        QVERIFY(broker_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port_);
                return s.waitForConnected(200);
            }(),
            10000);
    }
    void cleanupTestCase() {
        broker_.kill();
        broker_.waitForFinished();
    }

    void startAt() {
        OneTimer timers;
        Dispatcher dispatcher(timers);
        VenueLink link(dispatcher);
        link.start({{false, "127.0.0.1", port_, "fest"}, "Hall A", {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(link.status(), QString("connected"), 10000);
        timers.count.setEntry({0, 5, 0});

        // An instant past: refused, with the reason.
        const QJsonObject late = send("startAt", {{"at", wallMs() - 5000}});
        QCOMPARE(late.value("ok").toBool(true), false);
        QVERIFY(late.value("reason").toString().contains("passed"));

        // A later startAt replaces the first; the count starts at its instant, not before.
        QCOMPARE(send("startAt", {{"at", wallMs() + 60'000}}).value("ok").toBool(), true);
        const double at = wallMs() + 1500;
        QCOMPARE(send("startAt", {{"at", at}}).value("ok").toBool(), true);
        QVERIFY(!timers.count.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(timers.count.isRunning(), 10000);
        QVERIFY2(wallMs() >= at, "started before its instant");
        QVERIFY(!link.startAt());

        // A reset from any transport (here the dispatcher itself, as HTTP or OSC call it) calls a
        // waiting start off.
        Command pause;
        pause.verb = Verb::Pause;
        QVERIFY(dispatcher.run(pause, Role::Control).ok());
        QCOMPARE(send("startAt", {{"at", wallMs() + 1000}}).value("ok").toBool(), true);
        QVERIFY(link.startAt());
        Command reset;
        reset.verb = Verb::Reset;
        QVERIFY(dispatcher.run(reset, Role::Control).ok());
        QVERIFY(!link.startAt());
        QTest::qWait(1500);
        QVERIFY(!timers.count.isRunning());

        // Started by hand meanwhile: the waiting start is off too.
        QCOMPARE(send("startAt", {{"at", wallMs() + 60'000}}).value("ok").toBool(), true);
        timers.count.start();
        QTRY_VERIFY(!link.startAt());
    }
};

QTEST_GUILESS_MAIN(TestVenueLink)
#include "tst_venuelink.moc"
