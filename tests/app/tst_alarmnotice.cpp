// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notification of an alarm: sent when the alarm starts while its display cannot be
// seen, naming the timer, and withdrawn when the alarm is stopped or silenced.
#include "app/windows.h"
#include "core/timercount.h"
#include "display/displaywindow.h"
#include "fakeplatform.h"
#include "timer/timerpanel.h"

#include <QPushButton>
#include <QTest>
#include <chrono>

using namespace quorvane;
using namespace std::chrono_literals;
using quorvane::test::FakePlatform;

namespace {

// The four conditions the display window is left in before the alarm goes off. For NeverOpened the
// display is never asked for, so the count runs with no display window at all.
enum class DisplayState { Shown, Minimised, Hidden, NeverOpened };

constexpr DisplayVariant kSix1024{DigitCount::Six, WidthClass::W1024};
constexpr DisplayVariant kTwo640{DigitCount::Two, WidthClass::W640};

} // namespace

// These declarations let the enum and the two quorvane types be carried in QTest data columns and
// read back with QFETCH.
Q_DECLARE_METATYPE(DisplayState)
Q_DECLARE_METATYPE(quorvane::DisplayVariant)
Q_DECLARE_METATYPE(quorvane::CountMode)

class TestAlarmNotice final : public QObject {
    Q_OBJECT

private slots:
    // An empty key and body mean that no notification may appear. Otherwise key is the single
    // entry expected in the fake's notification map, and body is its exact text, which names the
    // timer and the direction of the count.
    void notifiesOnlyOutOfSight_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<CountMode>("mode");
        QTest::addColumn<DisplayState>("display");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("body"); // empty: no notification
        const QString sixDown = QStringLiteral(
            "The 6 Digit 24 Hour Timer has counted down to 00:00:00. Stop the alarm on its timer panel.");
        QTest::newRow("shown") << kSix1024 << CountMode::Down << DisplayState::Shown << QString()
                               << QString();
        QTest::newRow("minimised") << kSix1024 << CountMode::Down << DisplayState::Minimised
                                   << QStringLiteral("TimerSixDigit1024") << sixDown;
        QTest::newRow("hidden") << kSix1024 << CountMode::Down << DisplayState::Hidden
                                << QStringLiteral("TimerSixDigit1024") << sixDown;
        QTest::newRow("never opened") << kSix1024 << CountMode::Down << DisplayState::NeverOpened
                                      << QStringLiteral("TimerSixDigit1024") << sixDown;
        QTest::newRow("two digits counting up")
            << kTwo640 << CountMode::Up << DisplayState::Minimised << QStringLiteral("TimerTwoDigit640")
            << QStringLiteral("The 2 Digit 60 Second Timer has counted up to its stop time, 00:00:02. "
                              "Stop the alarm on its timer panel.");
    }
    // A count-down set to 00:00:02 reaches 00:00:00 after two simulated seconds. The loop allows
    // up to three, so a count that never rings fails the isRinging check after the loop.
    void notifiesOnlyOutOfSight() {
        QFETCH(DisplayVariant, variant);
        QFETCH(CountMode, mode);
        QFETCH(DisplayState, display);
        QFETCH(QString, key);
        QFETCH(QString, body);
        FakePlatform fake;
        Windows windows(fake.platform());
        // The window must be exposed once before it is minimised or hidden, so each row starts
        // from a display that has really been on screen.
        if (display != DisplayState::NeverOpened) {
            DisplayWindow& d = windows.display(variant);
            d.showDisplay();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            if (display == DisplayState::Minimised)
                d.showMinimized();
            else if (display == DisplayState::Hidden)
                d.hide();
        }
        TimerCount& count = windows.count(variant);
        count.setMode(mode);
        if (mode == CountMode::Up) {
            // The panel's Start sets a count-up going from 00:00:01.
            count.setStopTime(QStringLiteral("00:00:02"));
            // The count-up is started through the panel's Command1 button rather than
            // count.start(), so it begins at 00:00:01. With the stop time 00:00:02 it needs a
            // single tick to ring.
            windows.panel(variant).findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        } else {
            count.setEntry({0, 0, 2});
            count.start();
        }
        // Time moves only through the fake clock, and onCountTick is called by hand after each
        // step, so no real timer is involved. The check at the top of each pass means any
        // notification sent before the alarm fails the row.
        for (int second = 0; second < 3 && !count.isRinging(); ++second) {
            QVERIFY(fake.notifications.isEmpty()); // nothing before the alarm
            fake.advance(1s);
            count.onCountTick();
        }
        QVERIFY(count.isRinging());

        // The shown row ends here, because a visible display needs no notification.
        if (body.isEmpty()) {
            QVERIFY(fake.notifications.isEmpty());
            return;
        }
        // Exactly one notification is present, filed under the timer's key, so the key serves as
        // the handle by which it is withdrawn.
        QCOMPARE(fake.notifications.keys(), QStringList{key});
        QCOMPARE(fake.notifications.value(key).summary, QStringLiteral("Time is up"));
        QCOMPARE(fake.notifications.value(key).body, body);
        // Stopping the ringing count must remove the notification it sent.
        count.stop();
        QVERIFY(fake.notifications.isEmpty());
    }

    // The silence key stops the alarm as well, and takes the notification with it.
    void silenceWithdraws() {
        // No display is opened here, so the alarm is out of sight. An entry of 00:00:01 rings
        // within the two ticks and sends one notification.
        FakePlatform fake;
        Windows windows(fake.platform());
        TimerCount& count = windows.count(kSix1024);
        count.setEntry({0, 0, 1});
        count.start();
        for (int second = 0; second < 2; ++second) {
            fake.advance(1s);
            count.onCountTick();
        }
        QCOMPARE(fake.notifications.size(), 1);
        count.silence();
        QVERIFY(fake.notifications.isEmpty());
    }
};

// QTEST_MAIN creates an application object before the slots run, unlike QTEST_APPLESS_MAIN in the
// command-line file. The windows these slots build need that object.
QTEST_MAIN(TestAlarmNotice)
#include "tst_alarmnotice.moc"
