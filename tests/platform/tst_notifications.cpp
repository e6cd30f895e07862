// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications against a stand-in notification server on a private session bus: what
// is sent, what is withdrawn, and that a slow or hung server neither blocks nor leaves a
// notification behind.
#include "platform/notifications.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using quorvane::DesktopNotifications;

namespace {

// A private session bus and, unless told otherwise, the stand-in server on it.
class Desktop final {
public:
    explicit Desktop(const QStringList& serverArgs = {}, bool withServer = true) {
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=" QUORVANE_TEST_BUS_CONFIG), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
        if (!QTest::qWaitFor([this] { return bus_.canReadLine(); }, 10000))
            return;
        address = QString::fromUtf8(bus_.readLine().trimmed());
        if (!withServer)
            return;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        server_.setProcessEnvironment(env);
        server_.start(QStringLiteral(QUORVANE_NOTIFICATION_SERVICE), serverArgs);
        ready = QTest::qWaitFor([this] { return server_.canReadLine(); }, 10000) &&
                server_.readLine().trimmed() == "ready";
    }
    ~Desktop() {
        for (QProcess* p : {&server_, &bus_}) {
            p->kill();
            p->waitForFinished();
        }
    }
    Q_DISABLE_COPY_MOVE(Desktop)

    // The server's next line, waiting up to timeoutMs; empty when none came.
    QString nextCall(int timeoutMs = 5000) {
        if (!server_.canReadLine() && !QTest::qWaitFor([this] { return server_.canReadLine(); }, timeoutMs))
            return {};
        return QString::fromUtf8(server_.readLine().trimmed());
    }

    QString address;
    bool ready = false;

private:
    QProcess bus_;
    QProcess server_;
};

QString field(const QString& call, const QString& name) {
    const auto match = QRegularExpression(QStringLiteral("\\b%1=(\\S*)").arg(name))
                           .match(call.section(QStringLiteral(" summary="), 0, 0));
    return match.captured(1);
}

} // namespace

class TestNotifications final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
        QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    }

    // Shown as our program with our icon, critical so that it stays while the alarm sounds,
    // and withdrawn by the id the server gave.
    void notifyThenWithdraw() {
        Desktop desktop;
        QVERIFY(desktop.ready);
        DesktopNotifications notifications(desktop.address);
        notifications.notify(QStringLiteral("TimerSixDigit1024"), QStringLiteral("Time is up"),
                             QStringLiteral("6 Digit 24 Hour Timer"));
        const QString call = desktop.nextCall();
        QVERIFY2(call.startsWith(QLatin1String("Notify ")), qPrintable(call));
        QCOMPARE(field(call, QStringLiteral("replaces")), QStringLiteral("0"));
        QCOMPARE(field(call, QStringLiteral("app")), QStringLiteral("Quorvane"));
        QCOMPARE(field(call, QStringLiteral("icon")), QStringLiteral("org.quorvane.Quorvane"));
        QCOMPARE(field(call, QStringLiteral("entry")), QStringLiteral("org.quorvane.Quorvane"));
        QCOMPARE(field(call, QStringLiteral("urgency")), QStringLiteral("2"));
        QCOMPARE(field(call, QStringLiteral("expire")), QStringLiteral("0"));
        QVERIFY(call.endsWith(QLatin1String(" summary=Time is up body=6 Digit 24 Hour Timer")));
        const QString id = field(call, QStringLiteral("id"));

        QTest::qWait(200); // the answer with the id is in
        notifications.withdraw(QStringLiteral("TimerSixDigit1024"));
        QCOMPARE(desktop.nextCall(), QStringLiteral("CloseNotification id=") + id);
        notifications.withdraw(QStringLiteral("TimerSixDigit1024"));
        QCOMPARE(desktop.nextCall(500), QString()); // once only
    }

    // A second alarm of the same timer replaces its notification; other timers keep theirs.
    void oneNotificationPerKey() {
        Desktop desktop;
        QVERIFY(desktop.ready);
        DesktopNotifications notifications(desktop.address);
        const QString six = QStringLiteral("TimerSixDigit1024");
        const QString two = QStringLiteral("TimerTwoDigit1024");
        notifications.notify(six, QStringLiteral("a"), QStringLiteral("b"));
        const QString sixId = field(desktop.nextCall(), QStringLiteral("id"));
        notifications.notify(two, QStringLiteral("a"), QStringLiteral("b"));
        const QString twoId = field(desktop.nextCall(), QStringLiteral("id"));
        QVERIFY(sixId != twoId);
        QTest::qWait(200);
        notifications.notify(six, QStringLiteral("a"), QStringLiteral("c"));
        const QString again = desktop.nextCall();
        QCOMPARE(field(again, QStringLiteral("replaces")), sixId);
        QTest::qWait(200);
        notifications.withdraw(two);
        QCOMPARE(desktop.nextCall(), QStringLiteral("CloseNotification id=") + twoId);
        notifications.withdraw(six);
        QCOMPARE(desktop.nextCall(), QStringLiteral("CloseNotification id=") + sixId);
    }

    // Stop pressed before the server has answered: the notification goes once its id is known.
    void withdrawnBeforeTheAnswer() {
        Desktop desktop({QStringLiteral("--delay"), QStringLiteral("300")});
        QVERIFY(desktop.ready);
        DesktopNotifications notifications(desktop.address);
        notifications.notify(QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("b"));
        notifications.withdraw(QStringLiteral("k"));
        const QString id = field(desktop.nextCall(), QStringLiteral("id"));
        QCOMPARE(desktop.nextCall(), QStringLiteral("CloseNotification id=") + id);
    }

    // A hung server does not hold up the caller, and neither does a bus that is gone.
    void neverBlocks_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("hung server") << QStringLiteral("hung");
        QTest::newRow("no server") << QStringLiteral("none");
        QTest::newRow("no bus") << QStringLiteral("nobus");
    }
    void neverBlocks() {
        QFETCH(QString, what);
        std::unique_ptr<Desktop> desktop;
        QString address = QStringLiteral("unix:path=/nonexistent/quorvane-test-bus");
        if (what != QLatin1String("nobus")) {
            const bool hung = what == QLatin1String("hung");
            desktop = std::make_unique<Desktop>(QStringList{QStringLiteral("--silent")}, hung);
            QVERIFY(!desktop->address.isEmpty());
            address = desktop->address;
        }
        DesktopNotifications notifications(address);
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < 3; ++i) {
            notifications.notify(QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("b"));
            notifications.withdraw(QStringLiteral("k"));
        }
        // A blocking call would wait for the 5 s call timeout (or D-Bus's 25 s).
        QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
        if (what == QLatin1String("hung"))
            QVERIFY(desktop->nextCall().startsWith(QLatin1String("Notify ")));
    }
};

QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
