// SPDX-License-Identifier: GPL-3.0-or-later
// The real platform layer against a real X server, sound server and session bus. Runs inside a
// test session (Xvfb, openbox, PulseAudio null sink "test_sink"); see tests/e2e.
#include "platform/platform.h"
#include "platform/screensaver.h"
#include "platform/windowhints.h"
#include "platform/x11screensaver.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <cstdio>

using namespace std::chrono_literals;
using quorvane::linuxPlatform;

namespace {

constexpr int kRate = 44100;

// First and last 10 ms window from `from` on whose level reaches -40 dBFS; {-1, -1} for none.
struct Sounding {
    qsizetype first = -1;
    qsizetype last = -1;
    int peak = 0;
    double seconds() const { return first < 0 ? 0.0 : double(last - first + kRate / 100) / kRate; }
};

Sounding sounding(const QList<qint16>& samples, qsizetype from) {
    Sounding s;
    const qsizetype window = kRate / 100;
    for (qsizetype start = from; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (qsizetype i = start; i < start + window; ++i) {
            sum += double(samples[i]) * samples[i];
            s.peak = std::max(s.peak, std::abs(int(samples[i])));
        }
        const double db = 10.0 * std::log10(sum / window / (32768.0 * 32768.0) + 1e-12);
        if (db >= -40.0) {
            if (s.first < 0)
                s.first = start;
            s.last = start;
        }
    }
    return s;
}

// Records the null sink's monitor as 16-bit mono.
class Recording final {
public:
    Recording() {
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), QStringLiteral("test_sink.monitor"), QStringLiteral("--raw"),
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                      QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    }
    ~Recording() {
        parec_.kill();
        parec_.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(Recording)

    bool waitForData() {
        // The monitor sends silence while nothing plays; the first of it comes late.
        return QTest::qWaitFor([this] { return take(), samples_.size() > kRate / 20; }, 10000);
    }
    // The sound from sample `mark` on, once it has begun and a second of silence has followed.
    Sounding soundAfter(qsizetype mark) {
        Sounding s;
        (void)QTest::qWaitFor(
            [&] {
                s = sounding(take(), mark);
                return s.first >= 0 && samples_.size() > s.last + kRate;
            },
            8000);
        return s;
    }
    const QList<qint16>& take() {
        const QByteArray bytes = parec_.readAllStandardOutput();
        pending_ += bytes;
        for (qsizetype i = 0; i + 1 < pending_.size(); i += 2)
            samples_.append(qFromLittleEndian<qint16>(pending_.constData() + i));
        pending_.remove(0, pending_.size() & ~qsizetype(1));
        return samples_;
    }

private:
    QProcess parec_;
    QByteArray pending_;
    QList<qint16> samples_;
};

QProcess* startProbe(const QStringList& args, const QProcessEnvironment& env) {
    auto* probe = new QProcess;
    probe->setProcessEnvironment(env);
    probe->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--probe")} + args);
    return probe;
}

void runTool(const QString& program, const QStringList& args) {
    QProcess tool;
    tool.start(program, args);
    QVERIFY2(tool.waitForFinished(10000) && tool.exitCode() == 0, qPrintable(program));
}

// A session bus of the test's own.
class PrivateBus final {
public:
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=" QUORVANE_TEST_BUS_CONFIG), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (daemon_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus() { stop(); }
    Q_DISABLE_COPY_MOVE(PrivateBus)

    const QString& address() const { return address_; }
    void stop() {
        daemon_.kill();
        daemon_.waitForFinished();
    }

private:
    QProcess daemon_;
    QString address_;
};

// The e2e harness's stand-in for a desktop's screen-saver service and the portal's Inhibit
// (harness/screensaver_service.py), on a given bus; what it was asked is in lines().
class ServiceStandIn final {
public:
    ServiceStandIn(const QString& busAddress, const QStringList& args) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // python3-dbus belongs to Debian's interpreter.
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral("-m"), QStringLiteral("harness.screensaver_service")} +
                           args);
    }
    ~ServiceStandIn() { stop(); }
    Q_DISABLE_COPY_MOVE(ServiceStandIn)

    bool waitReady() {
        return QTest::qWaitFor([this] { return lines().contains(QStringLiteral("ready")); }, 15000);
    }
    const QStringList& lines() {
        pending_ += process_.readAllStandardOutput();
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            lines_.append(QString::fromUtf8(pending_.left(end)));
            pending_.remove(0, end + 1);
        }
        return lines_;
    }
    // The recorded lines of one kind: "Inhibit", "UnInhibit", "portal Inhibit", ...
    QStringList calls(const QString& name) {
        QStringList found;
        for (const QString& line : lines())
            if (line == name || line.startsWith(name + QLatin1Char(' ')))
                found.append(line);
        return found;
    }
    void setActive(bool on) { process_.write(on ? "active 1\n" : "active 0\n"); }
    void stop() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
    QByteArray pending_;
    QStringList lines_;
};

// The cookie an "Inhibit a|b -> 7" line gave, as UnInhibit names it.
QString cookieOf(const QString& inhibitLine) {
    return inhibitLine.section(QStringLiteral(" -> "), 1);
}

} // namespace

class TestLinuxPlatform final : public QObject {
    Q_OBJECT

private slots:
    void soundOutputsAreCounted() { QVERIFY(linuxPlatform().audio.count() >= 1); }

    // No sound server: no device, and a beep is silently nothing, quickly.
    void noSoundServerIsNoDevice() {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/quorvane/native"));
        std::unique_ptr<QProcess> probe(startProbe({QStringLiteral("no-sound")}, env));
        QVERIFY(probe->waitForFinished(10000));
        QCOMPARE(probe->exitCode(), 0);
        QCOMPARE(probe->readAllStandardOutput().trimmed(), QByteArray("outputs 0"));
    }

    void beepIsHeard() {
        Recording recording;
        QVERIFY(recording.waitForData());
        const qsizetype mark = recording.take().size();
        linuxPlatform().beeper.beep();
        const Sounding s = recording.soundAfter(mark);
        QVERIFY(s.first >= 0);
        QVERIFY2(s.seconds() >= 0.1 && s.seconds() <= 0.3, qPrintable(QString::number(s.seconds())));
        single_ = s.peak;
    }

    // Beeps faster than they last restart the one tone: no louder, and not one after another.
    void rapidBeepsDoNotPileUp() {
        QVERIFY(single_ > 0);
        Recording recording;
        QVERIFY(recording.waitForData());
        const qsizetype mark = recording.take().size();
        for (int i = 0; i < 10; ++i) {
            linuxPlatform().beeper.beep();
            QTest::qWait(5);
        }
        const Sounding s = recording.soundAfter(mark);
        QVERIFY(s.first >= 0);
        QVERIFY2(s.seconds() < 0.6, qPrintable(QString::number(s.seconds())));
        QVERIFY2(s.peak <= single_ * 1.2, qPrintable(QStringLiteral("%1 vs %2").arg(s.peak).arg(single_)));
    }

    // The X server's saver is told as it changes, not polled.
    void screenSaverOfTheXServer() {
        runTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")});
        quorvane::SystemScreenSaverWatch watch(std::nullopt);
        QSignalSpy changes(&watch, &quorvane::ScreenSaverWatch::activeChanged);
        QVERIFY(!watch.isActive());
        runTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("activate")});
        QTRY_COMPARE(changes.count(), 1);
        QVERIFY(watch.isActive());
        QCOMPARE(changes.at(0).at(0).toBool(), true);
        runTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")});
        QTRY_COMPARE(changes.count(), 2);
        QVERIFY(!watch.isActive());
    }

    // The desktop's saver: asked once at the start, then told by its ActiveChanged signal.
    void screenSaverOfTheDesktop_data() {
        QTest::addColumn<bool>("activeAtStart");
        QTest::newRow("locker running") << true;
        QTest::newRow("locker idle") << false;
    }
    void screenSaverOfTheDesktop() {
        QFETCH(bool, activeAtStart);
        runTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")});
        PrivateBus bus;
        QVERIFY(!bus.address().isEmpty());
        ServiceStandIn locker(bus.address(),
                              activeAtStart ? QStringList{QStringLiteral("--active")} : QStringList());
        QVERIFY(locker.waitReady());

        quorvane::SystemScreenSaverWatch watch(bus.address());
        QTRY_COMPARE(locker.calls(QStringLiteral("GetActive")).size(), 1);
        QTRY_COMPARE(watch.isActive(), activeAtStart);
        QSignalSpy changes(&watch, &quorvane::ScreenSaverWatch::activeChanged);
        locker.setActive(!activeAtStart);
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(watch.isActive(), !activeAtStart);
        locker.setActive(activeAtStart);
        QTRY_COMPARE(changes.count(), 2);
        QCOMPARE(watch.isActive(), activeAtStart);
        QCOMPARE(locker.calls(QStringLiteral("GetActive")).size(), 1); // listened, never polled

        locker.setActive(true);
        QTRY_VERIFY(watch.isActive());
        locker.stop();
        QTRY_VERIFY(!watch.isActive()); // the locker gone: the X server's answer
        bus.stop();
        QTest::qWait(100);
        QVERIFY(!watch.isActive()); // the bus gone: no hang, no crash
    }

    // Held through whichever the session offers; let go of with the same cookie or handle.
    void awakeHeldOnTheBus_data() {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QString>("holds");
        QTest::addColumn<QString>("releases");
        QTest::newRow("screen-saver service")
            << QStringList() << QStringLiteral("Inhibit") << QStringLiteral("UnInhibit");
        QTest::newRow("portal only") << QStringList{QStringLiteral("--no-screensaver"),
                                                    QStringLiteral("--portal")}
                                     << QStringLiteral("portal Inhibit") << QStringLiteral("portal Close");
        QTest::newRow("both: the service") << QStringList{QStringLiteral("--portal")}
                                           << QStringLiteral("Inhibit") << QStringLiteral("UnInhibit");
    }
    void awakeHeldOnTheBus() {
        QFETCH(QStringList, services);
        QFETCH(QString, holds);
        QFETCH(QString, releases);
        PrivateBus bus;
        ServiceStandIn desktop(bus.address(), services);
        QVERIFY(desktop.waitReady());
        quorvane::SystemScreenAwake awake(bus.address());
        awake.setHeld(true);
        QTRY_COMPARE(desktop.calls(holds).size(), 1);
        const QString hold = desktop.calls(holds).constFirst();
        if (holds == QLatin1String("portal Inhibit"))
            QVERIFY2(hold.startsWith(QStringLiteral("portal Inhibit 8 ")), qPrintable(hold)); // idle only
        else
            QVERIFY2(hold.startsWith(QStringLiteral("Inhibit tst_linuxplatform|")), qPrintable(hold));
        awake.setHeld(true); // still held: nothing more asked
        awake.setHeld(false);
        QTRY_COMPARE(desktop.calls(releases), QStringList{releases + QLatin1Char(' ') + cookieOf(hold)});
        QTest::qWait(200);
        QCOMPARE(desktop.lines().filter(QStringLiteral("Inhibit ")).size(),
                 holds == QLatin1String("Inhibit") ? 2 : 1); // one hold, one release, nothing else
    }

    // A hold let go of before its answer came is given back when the answer comes.
    void awakeReleasedBeforeTheAnswer() {
        PrivateBus bus;
        ServiceStandIn desktop(bus.address(), {});
        QVERIFY(desktop.waitReady());
        quorvane::SystemScreenAwake awake(bus.address());
        awake.setHeld(true);
        awake.setHeld(false);
        QTRY_COMPARE(desktop.calls(QStringLiteral("UnInhibit")).size(), 1);
        QCOMPARE(cookieOf(desktop.calls(QStringLiteral("Inhibit")).constFirst()),
                 desktop.calls(QStringLiteral("UnInhibit")).constFirst().section(QLatin1Char(' '), 1));
    }

    // A desktop whose service starts after the count did still gets asked.
    void awakeHeldByAServiceThatComesLater() {
        PrivateBus bus;
        quorvane::SystemScreenAwake awake(bus.address());
        awake.setHeld(true);
        QTest::qWait(300); // both asks fail: no one there
        ServiceStandIn desktop(bus.address(), {});
        QVERIFY(desktop.waitReady());
        QTRY_COMPARE(desktop.calls(QStringLiteral("Inhibit")).size(), 1);
        awake.setHeld(false);
        QTRY_COMPARE(desktop.calls(QStringLiteral("UnInhibit")).size(), 1);
    }

    // Without any bus the X server's own saver is held off, and comes on once let go.
    void awakeHoldsTheXServerSaver() {
        runTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("1"), QStringLiteral("0")});
        quorvane::SystemScreenAwake awake(std::nullopt);
        awake.setHeld(true);
        QTest::qWait(2500);
        const bool onWhileHeld = quorvane::x11ScreenSaverOn();
        awake.setHeld(false);
        const bool cameOn = QTest::qWaitFor([] { return quorvane::x11ScreenSaverOn(); }, 5000);
        runTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("0"), QStringLiteral("0")});
        runTool(QStringLiteral("xset"), {QStringLiteral("s"), QStringLiteral("reset")});
        QVERIFY(!onWhileHeld);
        QVERIFY(cameOn);
    }

    void messageBoxIsModalWithOneOkButton() {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = int(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        linuxPlatform().messages.show(QStringLiteral("Some words"), QStringLiteral("A title"),
                                      quorvane::MessageIcon::Error);
        QCOMPARE(title, QStringLiteral("A title"));
        QCOMPARE(text, QStringLiteral("Some words"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
    }

    // From inside a modal box's loop, with a window whose close handler would speak up.
    void exitEndsAtOnce() {
        std::unique_ptr<QProcess> probe(
            startProbe({QStringLiteral("exit-in-box")}, QProcessEnvironment::systemEnvironment()));
        QVERIFY(probe->waitForFinished(10000));
        QCOMPARE(probe->exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe->exitCode(), 0);
        QCOMPARE(probe->readAllStandardOutput(), QByteArray("written before the exit\n"));
    }

    void clockRunsForward() {
        const auto before = linuxPlatform().clock.now();
        QTest::qWait(20);
        const auto after = linuxPlatform().clock.now();
        QVERIFY(after - before >= 15ms);
        QVERIFY(after - before < 5s);
    }

    // An owned window (the about window over the launcher) kept off the task bar: the owner's
    // controls stay painted on the owner, where a click goes to the control under the pointer.
    void offTaskbarLeavesTheOwnersControlsAlone() {
        QWidget owner;
        auto* control = new QLabel(QStringLiteral("corner"), &owner);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QWidget owned(&owner, Qt::Dialog);
        quorvane::keepOffTaskbar(&owned);
        owned.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owned));
        QVERIFY(owned.internalWinId());
        QVERIFY(!control->internalWinId());
        QVERIFY(!control->testAttribute(Qt::WA_NativeWindow));
    }

private:
    int single_ = 0;
};

namespace {

class TalkativeWindow final : public QLabel {
protected:
    void closeEvent(QCloseEvent* event) override {
        std::puts("close handler ran");
        QLabel::closeEvent(event);
    }
};

int probe(const QString& what, const QStringList& args) {
    if (what == QLatin1String("no-sound")) {
        std::printf("outputs %d\n", linuxPlatform().audio.count());
        linuxPlatform().beeper.beep();
        return 0;
    }
    if (what == QLatin1String("beep")) { // [COUNT [INTERVAL_MS]], then a second for the sound to play
        const int count = args.value(0, QStringLiteral("1")).toInt();
        const int interval = args.value(1, QStringLiteral("1000")).toInt();
        auto* beeps = new QTimer(qApp);
        QObject::connect(beeps, &QTimer::timeout, qApp, [beeps, count, done = 0]() mutable {
            if (done++ == count) {
                beeps->stop();
                QTimer::singleShot(1s, qApp, &QCoreApplication::quit);
                return;
            }
            linuxPlatform().beeper.beep();
            std::puts("beeped");
            std::fflush(stdout);
        });
        beeps->start(interval);
        return QApplication::exec();
    }
    if (what == QLatin1String("exit-in-box")) {
        TalkativeWindow window;
        window.show();
        std::puts("written before the exit");
        QTimer::singleShot(200ms, &window, [] { linuxPlatform().exit.exitNow(); });
        linuxPlatform().messages.show(QStringLiteral("text"), QStringLiteral("title"),
                                      quorvane::MessageIcon::Information);
        std::puts("the box returned");
        return 3;
    }
    return 2;
}

} // namespace

// `--probe WHAT ...` runs one platform action in a process of its own.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--probe"))
        return probe(args.at(2), args.mid(3));
    TestLinuxPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linuxplatform.moc"
