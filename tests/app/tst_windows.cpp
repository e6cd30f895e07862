// SPDX-License-Identifier: GPL-3.0-or-later
// The wiring that the registry does between the counts and the platform.
#include "app/windows.h"
#include "core/timercount.h"
#include "display/displaywindow.h"
#include "fakeplatform.h"
#include "timer/timerpanel.h"

#include <QPointer>
#include <QTest>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

constexpr DisplayVariant kSix{DigitCount::Six, WidthClass::W1024};
constexpr DisplayVariant kTwo{DigitCount::Two, WidthClass::W640};

} // namespace

class TestWindows final : public QObject {
    Q_OBJECT

private slots:
    // Steps "<action> <six|two>", each followed by whether the screen is held; a count of three
    // seconds, which "end" runs out until its alarm rings.
    void screenHeldWhileACountRunsOrRings_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("held");
        QTest::newRow("start, pause, resume, stop")
            << QStringLiteral("start six, pause six, start six, stop six") << QStringLiteral("1010");
        QTest::newRow("alarm rings until stopped")
            << QStringLiteral("start six, end six, stop six") << QStringLiteral("110");
        QTest::newRow("alarm rings until silenced")
            << QStringLiteral("start six, end six, silence six") << QStringLiteral("110");
        QTest::newRow("reset while counting")
            << QStringLiteral("start six, reset six") << QStringLiteral("10");
        QTest::newRow("held while any count runs")
            << QStringLiteral("start six, start two, pause six, end two, stop two")
            << QStringLiteral("11110");
    }
    void screenHeldWhileACountRunsOrRings() {
        QFETCH(QString, steps);
        QFETCH(QString, held);
        test::FakePlatform fake;
        QString seen;
        {
            Windows windows(fake.platform());
            for (const QString& step : steps.split(QStringLiteral(", "))) {
                TimerCount& count = windows.count(step.endsWith(QLatin1String("six")) ? kSix : kTwo);
                const QString action = step.section(QLatin1Char(' '), 0, 0);
                if (action == QLatin1String("start")) {
                    if (count.countValue() == 0)
                        count.setEntry({0, 0, 3});
                    count.start();
                } else if (action == QLatin1String("pause")) {
                    count.pause();
                } else if (action == QLatin1String("end")) {
                    while (!count.isRinging() && count.isRunning()) {
                        fake.advance(1s);
                        count.onCountTick();
                    }
                    QVERIFY(count.isRinging());
                } else if (action == QLatin1String("stop")) {
                    count.stop();
                } else if (action == QLatin1String("silence")) {
                    count.silence();
                } else if (action == QLatin1String("reset")) {
                    count.reset();
                }
                seen += fake.awake.held ? QLatin1Char('1') : QLatin1Char('0');
            }
        }
        QCOMPARE(seen, held);
        // Each change once: the alarm taking over from the count does not let go in between.
        QList<bool> changes;
        for (QChar c : held)
            if (changes.isEmpty() ? c == QLatin1Char('1') : changes.constLast() != (c == QLatin1Char('1')))
                changes.append(c == QLatin1Char('1'));
        QCOMPARE(fake.awake.changes, changes);
    }

    // The panel's restore brings its display back into sight, also one that was closed (and is
    // made anew by the restore), as Reset does.
    void restoreShowsAClosedDisplay() {
        test::FakePlatform fake;
        Windows windows(fake.platform());
        windows.display(kSix).showDisplay();
        TimerPanel& panel = windows.panel(kSix);
        QTRY_VERIFY(panel.isVisible());
        const QPointer<DisplayWindow> first = windows.existingDisplay(kSix);
        first->close();
        QTRY_VERIFY(first.isNull());
        panel.showMinimized();
        panel.showNormal();
        const DisplayWindow* again = windows.existingDisplay(kSix);
        QVERIFY(again);
        QTRY_VERIFY(again->isVisible());
        QVERIFY(again->windowState() & Qt::WindowFullScreen);
    }

    // A panel minimised while its display is minimised stays down (only the window manager's
    // taking it along with the display is undone), and its restore brings the display back to
    // full screen.
    void restoreBringsBackAMinimisedDisplay() {
        test::FakePlatform fake;
        Windows windows(fake.platform());
        DisplayWindow& display = windows.display(kSix);
        display.showDisplay();
        TimerPanel& panel = windows.panel(kSix);
        QTRY_VERIFY(panel.isVisible());

        display.showMinimized();
        QTest::qWait(2000); // the user's minimising, well after the display's
        panel.showMinimized();
        QTest::qWait(100);
        QVERIFY(panel.isMinimized());
        QVERIFY(display.isMinimized());
        panel.showNormal();
        QTRY_VERIFY(!display.isMinimized());
        QVERIFY(display.windowState() & Qt::WindowFullScreen);
        QVERIFY(!panel.isMinimized());
    }

    // A program that ends while counting lets go of the screen.
    void endingLetsGo() {
        test::FakePlatform fake;
        {
            Windows windows(fake.platform());
            windows.count(kSix).setEntry({0, 0, 30});
            windows.count(kSix).start();
            QVERIFY(fake.awake.held);
        }
        QVERIFY(!fake.awake.held);
    }
};

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
