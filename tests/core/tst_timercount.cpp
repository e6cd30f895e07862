// SPDX-License-Identifier: GPL-3.0-or-later
// The count object through its signals: what changes, and in what order. Time moves by hand.
#undef QT_NO_CAST_FROM_ASCII

#include "core/timercount.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvane;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(quorvane::EntryNumbers)

namespace {

// A count on a clock that moves only when told, and every signal it sends, as text.
struct Rig {
    std::chrono::milliseconds now{5'000'000};
    TimerCount count;
    QStringList heard;

    explicit Rig(DigitCount digits = DigitCount::Six, CountMode mode = CountMode::Down)
        : count(digits, mode, [this] { return now; }) {
        QObject::connect(&count, &TimerCount::timeTextChanged, &count,
                         [this](const QString& t) { heard << "time " + t; });
        QObject::connect(&count, &TimerCount::runningChanged, &count,
                         [this](bool on) { heard << (on ? "running" : "paused"); });
        QObject::connect(&count, &TimerCount::alarmChanged, &count,
                         [this](bool on) { heard << (on ? "alarm" : "silent"); });
        QObject::connect(&count, &TimerCount::blinkingChanged, &count,
                         [this](bool on) { heard << (on ? "blinking" : "lit"); });
        QObject::connect(&count, &TimerCount::ended, &count, [this](CountEnd how) {
            heard << (how == CountEnd::EndOfCount ? "end of count" : "stop time");
        });
        QObject::connect(&count, &TimerCount::modeChanged, &count,
                         [this](CountMode m) { heard << (m == CountMode::Up ? "up" : "down"); });
    }
    // Time passes and the tick runs.
    void tick(std::chrono::milliseconds by = 1s) {
        now += by;
        count.onCountTick();
    }
    // What was heard since the last look.
    QStringList take() { return std::exchange(heard, {}); }
};

} // namespace

class TestTimerCount final : public QObject {
    Q_OBJECT

private slots:
    // From the entry to the alarm: the end test is made on the value before the step, so the
    // alarm comes one tick after the end value is shown.
    void countsToItsEnd_data() {
        QTest::addColumn<DigitCount>("digits");
        QTest::addColumn<CountMode>("mode");
        QTest::addColumn<EntryNumbers>("entry");
        QTest::addColumn<bool>("noFlash");
        QTest::addColumn<QStringList>("expected"); // after Start, one entry per tick
        QTest::newRow("six, down from 2")
            << DigitCount::Six << CountMode::Down << EntryNumbers{0, 0, 2} << false
            << QStringList{"time 00:00:01", "time 00:00:00", "alarm blinking paused end of count"};
        QTest::newRow("No-Flash: the alarm alone")
            << DigitCount::Six << CountMode::Down << EntryNumbers{0, 0, 1} << true
            << QStringList{"time 00:00:00", "alarm paused end of count"};
        QTest::newRow("four, down: every whole hour ends")
            << DigitCount::Four << CountMode::Down << EntryNumbers{1, 0, 1} << false
            << QStringList{"time 01:00:00", "alarm blinking paused end of count"};
        QTest::newRow("two, up: ends an hour in")
            << DigitCount::Two << CountMode::Up << EntryNumbers{0, 59, 59} << false
            << QStringList{"time 01:00:00", "alarm blinking paused end of count"};
        QTest::newRow("six, up: ends as the day wraps")
            << DigitCount::Six << CountMode::Up << EntryNumbers{23, 59, 59} << false
            << QStringList{"time 00:00:00", "alarm blinking paused end of count"};
        QTest::newRow("six, down from zero ends at the first tick")
            << DigitCount::Six << CountMode::Down << EntryNumbers{} << false
            << QStringList{"alarm blinking paused end of count"};
    }
    void countsToItsEnd() {
        QFETCH(DigitCount, digits);
        QFETCH(CountMode, mode);
        QFETCH(EntryNumbers, entry);
        QFETCH(bool, noFlash);
        QFETCH(QStringList, expected);
        Rig rig(digits, mode);
        rig.count.setNoFlash(noFlash);
        rig.count.setEntry(entry);
        rig.take();
        rig.count.start();
        QCOMPARE(rig.take(), QStringList{"running"});
        for (const QString& step : expected) {
            rig.tick();
            QCOMPARE(rig.take().join(u' '), step);
        }
        rig.tick(); // an ended count stays where it ended
        QCOMPARE(rig.take(), QStringList{});
    }

    // The stop time is tested on the change of the count itself: whatever the moment it was
    // typed at, the tick that shows it stops the count and sounds, within the same event.
    void stopsOnTheStopTime_data() {
        QTest::addColumn<int>("typedAfterMs");
        QTest::newRow("typed before Start") << -1;
        QTest::newRow("typed 1 ms into the count") << 1;
        QTest::newRow("typed 999 ms into the count") << 999;
        QTest::newRow("typed 1999 ms into the count") << 1999;
    }
    void stopsOnTheStopTime() {
        QFETCH(int, typedAfterMs);
        Rig rig(DigitCount::Two, CountMode::Up);
        for (int run = 0; run < 2; ++run) {
            if (typedAfterMs < 0)
                rig.count.setStopTime("00:00:03");
            rig.count.setEntry({0, 0, 1});
            rig.count.start();
            std::chrono::milliseconds into{0};
            if (typedAfterMs >= 0) {
                into = std::chrono::milliseconds(typedAfterMs);
                rig.tick(into);
                rig.count.setStopTime("00:00:03");
            }
            rig.take();
            while (rig.count.isRunning() && rig.count.countValue() < 10)
                rig.tick(1s);
            const QStringList heard = rig.take();
            QCOMPARE(heard.mid(heard.indexOf("time 00:00:03")),
                     (QStringList{"time 00:00:03", "alarm", "paused", "stop time"}));
            QCOMPARE(rig.count.timeText(), QStringLiteral("00:00:03"));
            rig.count.stop();
            rig.count.reset();
            QCOMPARE(rig.take(), (QStringList{"silent", "time 00:00:00"}));
        }
    }

    // Typing the stop time that is shown sounds at once, and only on arrival: a clamp text never
    // matches a time text.
    void stopTimeArrival() {
        Rig rig(DigitCount::Six, CountMode::Up);
        rig.count.setEntry({0, 5, 0});
        rig.take();
        rig.count.setStopTime("00:05:0");
        rig.count.setStopTime("24:00:00");
        QCOMPARE(rig.take(), QStringList{});
        rig.count.setStopTime("00:05:00");
        QCOMPARE(rig.take(), (QStringList{"alarm", "stop time"}));
        rig.count.stop();
        rig.count.setStopTime("00:05:00");
        QCOMPARE(rig.take(), QStringList{"silent"});
        rig.count.silence();
        QVERIFY(!rig.count.watchesStopTime());
    }

    // The n-th tick is aimed at Start + n s: a late tick does not delay the next, and seconds
    // missed while asleep are all counted, each with its end test.
    void tickFollowsTheClock() {
        Rig rig;
        rig.count.setEntry({0, 30, 0});
        rig.count.start();
        rig.tick(1300ms);
        QCOMPARE(rig.count.timeText(), QStringLiteral("00:29:59"));
        QVERIFY(rig.count.nextTickIn() > 600ms && rig.count.nextTickIn() <= 700ms);
        rig.tick(700ms);
        QCOMPARE(rig.count.timeText(), QStringLiteral("00:29:58"));
        rig.take();
        rig.tick(10min);
        QCOMPARE(rig.take().size(), 600);
        QCOMPARE(rig.count.timeText(), QStringLiteral("00:19:58"));
        rig.tick(1h);
        const QStringList heard = rig.take();
        QCOMPARE(heard.mid(heard.size() - 6),
                 (QStringList{"time 00:00:01", "time 00:00:00", "alarm", "blinking", "paused"})
                     << "end of count");
        // A Start after a Pause is a new series.
        Rig again;
        again.count.setEntry({0, 0, 10});
        again.count.start();
        again.tick(1500ms);
        again.count.pause();
        again.count.start();
        again.tick(500ms);
        QCOMPARE(again.count.timeText(), QStringLiteral("00:00:09"));
        again.tick(500ms);
        QCOMPARE(again.count.timeText(), QStringLiteral("00:00:08"));
    }

    // The direction is read at every tick; the caption of the display follows at the tick.
    void directionChangesAtTheNextTick() {
        Rig rig;
        QSignalSpy caption(&rig.count, &TimerCount::directionCaptionChanged);
        rig.count.setEntry({0, 0, 5});
        rig.count.start();
        rig.tick();
        rig.count.setMode(CountMode::Up);
        QCOMPARE(rig.count.directionCaption(), QStringLiteral("Time Remaining"));
        rig.tick();
        QCOMPARE(rig.count.timeText(), QStringLiteral("00:00:05"));
        QCOMPARE(rig.count.directionCaption(), QStringLiteral("Time Counted"));
        QCOMPARE(caption.size(), 2);
        rig.count.setMode(CountMode::Up);
        QCOMPARE(rig.take().count("up"), 1);
    }

    // The pre-flash watch: armed by a Start that finds a pre-flash time, tested on every change
    // of the count or of that time, disarmed by Stop.
    void preFlash_data() {
        QTest::addColumn<CountMode>("mode");
        QTest::addColumn<QString>("preFlash");
        QTest::addColumn<QStringList>("expected"); // after Start, per tick, from 00:00:03 on
        QTest::newRow("short form") << CountMode::Down << "0:0:2"
                                    << QStringList{"time 00:00:02 blinking", "time 00:00:01", "time 00:00:00",
                                                   "alarm paused end of count"};
        QTest::newRow("at the start value")
            << CountMode::Down << "00:00:03"
            << QStringList{"time 00:00:02", "time 00:00:01", "time 00:00:00", "alarm paused end of count"};
        QTest::newRow("partly typed: no time")
            << CountMode::Down << "00:00:"
            << QStringList{"time 00:00:02", "time 00:00:01", "time 00:00:00",
                           "alarm blinking paused end of count"};
        QTest::newRow("counting up") << CountMode::Up << "00:00:05"
                                     << QStringList{"time 00:00:04", "time 00:00:05 blinking",
                                                    "time 00:00:06"};
        QTest::newRow("counting up, at the start value")
            << CountMode::Up << "00:00:03" << QStringList{"time 00:00:04", "time 00:00:05"};
    }
    void preFlash() {
        QFETCH(CountMode, mode);
        QFETCH(QString, preFlash);
        QFETCH(QStringList, expected);
        Rig rig(DigitCount::Six, mode);
        rig.count.setEntry({0, 0, 3});
        rig.count.setPreFlashTime(preFlash);
        rig.take();
        rig.count.start();
        QVERIFY(rig.count.isPreFlashArmed());
        const QStringList atStart = rig.take();
        QCOMPARE(atStart.contains("blinking"), preFlash == "00:00:03");
        for (const QString& step : expected) {
            rig.tick();
            QCOMPARE(rig.take().join(u' '), step);
        }
    }

    // After the silence key the frozen time still matches, so the blinking comes back; Stop
    // disarms the watch first and stays dark-free; No-Flash never blinks.
    void preFlashAfterTheAlarm() {
        Rig rig;
        rig.count.setPreFlashTime("00:00:00");
        rig.count.start();
        QVERIFY(rig.count.isBlinking());
        rig.take();
        rig.count.silence();
        QCOMPARE(rig.take(), (QStringList{"paused", "lit", "blinking"}));
        rig.count.endBlinking();
        QCOMPARE(rig.take(), (QStringList{"lit", "blinking"}));
        rig.count.stop();
        QCOMPARE(rig.take(), QStringList{"lit"});
        QVERIFY(!rig.count.isPreFlashArmed());
        rig.count.setNoFlash(true);
        rig.count.start();
        QCOMPARE(rig.take(), QStringList{"running"});
    }
};

QTEST_GUILESS_MAIN(TestTimerCount)
#include "tst_timercount.moc"
