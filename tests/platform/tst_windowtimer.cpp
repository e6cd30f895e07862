// SPDX-License-Identifier: GPL-3.0-or-later
// The rule every window timer of the program keeps: enabling an enabled timer leaves its pending
// tick where it is.
#include "platform/windowtimer.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using quorvane::WindowTimer;

class TestWindowTimer final : public QObject {
    Q_OBJECT

private slots:
    void enablingAnEnabledTimerKeepsItsPendingTick() {
        WindowTimer timer(300ms, nullptr);
        QSignalSpy ticks(&timer, &WindowTimer::timeout);
        // Re-enabled far more often than its interval: a restart on
        // each call would keep the tick from ever coming.
        QTimer poke;
        poke.setInterval(20ms);
        connect(&poke, &QTimer::timeout, &timer, [&timer] { timer.setEnabled(true); });
        timer.setEnabled(true);
        poke.start();
        QTRY_COMPARE_WITH_TIMEOUT(ticks.count(), 1, 3000);
        QVERIFY(timer.isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestWindowTimer)
#include "tst_windowtimer.moc"
