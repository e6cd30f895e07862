// SPDX-License-Identifier: GPL-3.0-or-later
// The day watch sleeps until midnight, and wakes at once when somebody sets the wall clock.
#include "platform/daywatch.h"

#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <ctime>

using quorvane::DayWatch;

class TestDayWatch final : public QObject {
    Q_OBJECT

private slots:
    void wakesWhenTheClockIsSet() {
        DayWatch watch;
        QSignalSpy changed(&watch, &DayWatch::dayMayHaveChanged);
        QVERIFY(!changed.wait(200)); // nothing to say in the middle of a day
        // Set to what it reads: any setting cancels an absolute timer that asked to know.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP("setting the wall clock needs CAP_SYS_TIME");
        QVERIFY(changed.wait(2000));
        QCOMPARE(changed.size(), 1);
        // Armed again: the next setting is seen too.
        clock_gettime(CLOCK_REALTIME, &now);
        QCOMPARE(clock_settime(CLOCK_REALTIME, &now), 0);
        QVERIFY(changed.wait(2000));
    }
};

QTEST_GUILESS_MAIN(TestDayWatch)
#include "tst_daywatch.moc"
