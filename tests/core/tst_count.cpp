// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/alarmtone.h"
#include "core/count.h"
#include "core/volume.h"

#include <QTest>
#include <QtEndian>
#include <cmath>

using namespace quorvane;
using namespace std::chrono_literals;

// Each *_data slot fills a row table; Qt Test then runs the slot of the same name without the
// suffix once per row, reading the row's columns with QFETCH.
class TestCount final : public QObject {
    Q_OBJECT

private slots:
    // Each row gives three entry parts and the text they show. The parts are summed into seconds
    // and shown modulo one day, so 0 h 75 min is 4500 s, shown as 01:15:00, and 24 h is 86400 s,
    // shown as 00:00:00.
    void timeText_data() {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as typed") << 0 << 1 << 30 << QStringLiteral("00:01:30");
        QTest::newRow("75 seconds carry") << 0 << 0 << 75 << QStringLiteral("00:01:15");
        QTest::newRow("75 minutes carry") << 0 << 75 << 0 << QStringLiteral("01:15:00");
        QTest::newRow("25 hours is a day and one hour") << 25 << 0 << 0 << QStringLiteral("01:00:00");
        QTest::newRow("a whole day shows zero") << 24 << 0 << 0 << QStringLiteral("00:00:00");
        QTest::newRow("23:59 and 120 seconds") << 23 << 59 << 120 << QStringLiteral("00:01:00");
        // 1 h and -30 min sum to 1800 s, shown as 00:30:00. A negative total instead shows zero
        // rather than wrapping back from the end of the day.
        QTest::newRow("negative part carries") << 1 << -30 << 0 << QStringLiteral("00:30:00");
        QTest::newRow("negative total is zero") << 0 << 0 << -5 << QStringLiteral("00:00:00");
        QTest::newRow("saturated seconds") << 0 << 0 << 32767 << QStringLiteral("09:06:07");
        // 32767 h, 32767 min and 32767 s sum to 119,959,987 s. Less 1388 whole days of 86400 s,
        // that leaves 36,787 s, which is 10:13:07.
        QTest::newRow("all saturated") << 32767 << 32767 << 32767 << QStringLiteral("10:13:07");
    }
    void timeText() {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        // The entry fields are 16-bit, so the row's ints are narrowed here; every row stays within
        // the int16 range.
        const EntryNumbers entry{std::int16_t(hours), std::int16_t(minutes), std::int16_t(seconds)};
        QCOMPARE(timeTextOf(countValueOf(entry)), expected);
    }

    // The end test looks only at what the digit count shows.
    void endTest_data() {
        QTest::addColumn<DigitCount>("digits");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ended");
        QTest::newRow("six at zero") << DigitCount::Six << 0 << true;
        QTest::newRow("six at 01:00:00") << DigitCount::Six << 3600 << false;
        // 86400 s shows as 00:00:00 on six digits, so a count that has wrapped past the last
        // second of the day also counts as ended.
        QTest::newRow("six wrapped past 23:59:59") << DigitCount::Six << 86400 << true;
        // Four digits show only minutes and seconds, so 3600 s reads 00:00 and counts as ended,
        // while 3599 s reads 59:59 and does not.
        QTest::newRow("four at 01:00:00 shows 00:00") << DigitCount::Four << 3600 << true;
        QTest::newRow("four at 00:59:59") << DigitCount::Four << 3599 << false;
        // With two digits, 7200 s shows 00 and ends, while 1 s does not.
        QTest::newRow("two at 02:00:00") << DigitCount::Two << 7200 << true;
        QTest::newRow("two at 00:00:01") << DigitCount::Two << 1 << false;
    }
    void endTest() {
        QFETCH(DigitCount, digits);
        QFETCH(int, value);
        QFETCH(bool, ended);
        QCOMPARE(countEnded(digits, value), ended);
    }

    // Counting up from 86399 s, the last second of the day, wraps the shown time to 00:00:00.
    // Counting down from 3 s gives 2 s.
    void steps() {
        QCOMPARE(timeTextOf(stepCount(86399, CountMode::Up)), QStringLiteral("00:00:00"));
        QCOMPARE(timeTextOf(stepCount(3, CountMode::Down)), QStringLiteral("00:00:02"));
    }

    // Plain texts by character code, even while being typed.
    void stopTimeLimit_data() {
        QTest::addColumn<QString>("stopTime");
        QTest::addColumn<DigitCount>("digits");
        QTest::addColumn<bool>("trips");
        // For six digits the one-character text "3" and the two-character "25" already trip, while
        // "2" and the full "24:00:00" do not. The limit compared against comes from limitsFor for
        // each digit count.
        QTest::newRow("six: 3 typed") << QStringLiteral("3") << DigitCount::Six << true;
        QTest::newRow("six: 25 typed") << QStringLiteral("25") << DigitCount::Six << true;
        QTest::newRow("six: 2 typed") << QStringLiteral("2") << DigitCount::Six << false;
        QTest::newRow("six: its own clamp") << QStringLiteral("24:00:00") << DigitCount::Six << false;
        QTest::newRow("six: 23:59:59") << QStringLiteral("23:59:59") << DigitCount::Six << false;
        QTest::newRow("four: 01 typed") << QStringLiteral("01") << DigitCount::Four << true;
        QTest::newRow("four: 00:59:59") << QStringLiteral("00:59:59") << DigitCount::Four << false;
        QTest::newRow("two: 00:01 typed") << QStringLiteral("00:01") << DigitCount::Two << true;
        QTest::newRow("two: 00:00:45") << QStringLiteral("00:00:45") << DigitCount::Two << false;
        // An empty stop time never trips.
        QTest::newRow("two: empty") << QString() << DigitCount::Two << false;
    }
    void stopTimeLimit() {
        QFETCH(QString, stopTime);
        QFETCH(DigitCount, digits);
        QFETCH(bool, trips);
        QCOMPARE(stopTimeAtLimit(stopTime, limitsFor(digits).stopLimit), trips);
    }

    // readTimeOfDay needs exactly three colon-separated fields of one or two digits each, with
    // hours below 24 and minutes and seconds below 60. Anything else, including blanks, trailing
    // text or a third digit, yields no value, which the test maps to -1.
    void timeOfDay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds"); // -1: not a time of day
        QTest::newRow("two digits each") << QStringLiteral("00:00:15") << 15;
        QTest::newRow("one digit each") << QStringLiteral("0:0:15") << 15;
        // 1 h, 2 min and 3 s give 3600 + 120 + 3 = 3723.
        QTest::newRow("mixed") << QStringLiteral("1:02:3") << 3723;
        QTest::newRow("last second of the day") << QStringLiteral("23:59:59") << 86399;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("partly typed") << QStringLiteral("00:00:") << -1;
        QTest::newRow("two fields") << QStringLiteral("00:15") << -1;
        QTest::newRow("seconds clamp") << QStringLiteral("00:00:60") << -1;
        QTest::newRow("minutes clamp") << QStringLiteral("00:60:00") << -1;
        QTest::newRow("hours clamp") << QStringLiteral("24:00:00") << -1;
        QTest::newRow("three digits") << QStringLiteral("000:00:15") << -1;
        QTest::newRow("trailing text") << QStringLiteral("00:00:15x") << -1;
        QTest::newRow("blank") << QStringLiteral(" ") << -1;
    }
    void timeOfDay() {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(readTimeOfDay(text).value_or(-1), seconds);
    }

    // Texts padded differently but naming the same time match, and equal texts match. An empty
    // second text never matches, not even against zero.
    void preFlash() {
        QVERIFY(preFlashMatches(u"00:00:15", u"0:0:15"));
        QVERIFY(preFlashMatches(u"00:00:00", u"00:00:00"));
        QVERIFY(!preFlashMatches(u"00:00:00", u""));
        QVERIFY(!preFlashMatches(u"00:00:16", u"00:00:15"));
    }

    // start at 1000 s of uptime; the n-th tick is due at start + n seconds.
    void tickPlan_data() {
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("due");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("a hair early") << 999 << 0 << 0 << 1;
        QTest::newRow("on time") << 1000 << 0 << 1 << 1000;
        QTest::newRow("late tick keeps the next on time") << 1300 << 0 << 1 << 700;
        QTest::newRow("ten minutes asleep") << 600'500 << 0 << 600 << 500;
        // With 2 ticks done at 2000 ms nothing is due, and the wait runs to tick 3 at 3000 ms,
        // 1000 ms away. Calling again at 2400 ms leaves 600 ms.
        QTest::newRow("already stepped") << 2000 << 2 << 0 << 1000;
        QTest::newRow("called again at once") << 2400 << 2 << 0 << 600;
    }
    void tickPlan() {
        QFETCH(int, elapsedMs);
        QFETCH(int, done);
        QFETCH(int, due);
        QFETCH(int, waitMs);
        // Both times passed to planTicks are milliseconds of uptime; start is 1,000,000 ms.
        const std::chrono::milliseconds start = 1000s;
        const TickPlan plan = planTicks(start, start + std::chrono::milliseconds(elapsedMs), done);
        QCOMPARE(plan.due, due);
        QCOMPARE(plan.wait.count(), waitMs);
    }

    // Slider positions 0 to 10 map to levels in hundredths of a decibel: 10 gives -10 (-0.1 dB), 5
    // gives -1000 (-10 dB) and 0 gives -2400 (-24 dB). Positions outside 0 to 10 give no level,
    // which the test reads as 1, a value no real level in these rows takes.
    void volume_data() {
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("level"); // 1: none
        QTest::addColumn<double>("decibels");
        QTest::newRow("loudest") << 10 << -10 << -0.1;
        QTest::newRow("middle") << 5 << -1000 << -10.0;
        QTest::newRow("quietest is not silent") << 0 << -2400 << -24.0;
        QTest::newRow("above the range") << 11 << 1 << 0.0;
        QTest::newRow("below the range") << -1 << 1 << 0.0;
    }
    void volume() {
        QFETCH(int, slider);
        QFETCH(int, level);
        QFETCH(double, decibels);
        QCOMPARE(volumeLevel(slider).value_or(1), level);
        // For real levels, the gain from gainForLevel is turned back into decibels as 20 log10 of
        // the amplitude, rounded to one decimal, and must match the row. For example, -1000 gives
        // a gain near 0.316, which is -10.0 dB.
        if (level != 1)
            QCOMPARE(std::round(20 * std::log10(gainForLevel(level)) * 10) / 10, decibels);
    }

    // A looping player must hear a chime that starts at once, then a pause.
    void alarmSound() {
        // The checks follow the 44-byte WAV header: "RIFF" at offset 0, "WAVEfmt " at 8, the
        // channel count at 22 (1 for mono) and the sample rate at 24. The samples start at 44 as
        // 16-bit little-endian values.
        const QByteArray wav = alarmWav();
        QVERIFY(wav.startsWith("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 22), quint16(1));
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(kAlarmSampleRate));
        const auto* samples = reinterpret_cast<const qint16*>(wav.constData() + 44);
        const qsizetype count = (wav.size() - 44) / 2;
        QVERIFY(count > kAlarmSampleRate); // over a second
        // peakBetween returns the largest absolute sample between two times in seconds and stops
        // at the last sample, so an upper bound past the end, such as 10.0 below, just means up to
        // the end.
        auto peakBetween = [&](double from, double to) {
            int peak = 0;
            for (auto i = qsizetype(from * kAlarmSampleRate); i < qsizetype(to * kAlarmSampleRate) && i < count; ++i)
                peak = std::max(peak, std::abs(int(qFromLittleEndian(samples[i]))));
            return peak;
        };
        // The first 20 ms already peak above 10000, so the chime starts at once, and 0.5 to 0.6 s
        // is still above 5000. The final 0.2 s must be all zeros, giving the pause a looping
        // player hears before the sound starts over.
        QVERIFY(peakBetween(0.0, 0.02) > 10000);
        QVERIFY(peakBetween(0.5, 0.6) > 5000);
        QCOMPARE(peakBetween(count / double(kAlarmSampleRate) - 0.2, 10.0), 0);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestCount)
#include "tst_count.moc"
