// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windowsystem.h"

#include <QTest>

using namespace quorvane;

// Registers WindowSystem with Qt's meta-type system so the data table can hold it in the expected
// column.
Q_DECLARE_METATYPE(quorvane::WindowSystem)

class TestWindowSystem final : public QObject {
    Q_OBJECT

private slots:
    void chooses_data() {
        QTest::addColumn<bool>("userChose");
        QTest::addColumn<bool>("displaySet");
        QTest::addColumn<bool>("waylandSet");
        QTest::addColumn<bool>("x11Up");
        QTest::addColumn<bool>("waylandUp");
        QTest::addColumn<WindowSystem>("expected");
        QTest::addColumn<int>("questions"); // servers asked

        // With both variables set the X11 server is asked first; it answers, so Wayland is never
        // asked.
        QTest::newRow("Wayland desktop with XWayland: X11")
            << false << true << true << true << true << WindowSystem::X11 << 1;
        // X11 does not answer, so Wayland is asked second and wins; if Wayland fails too, as in
        // the next row, Qt decides.
        QTest::newRow("stale DISPLAY on Wayland: Wayland")
            << false << true << true << false << true << WindowSystem::Wayland << 2;
        QTest::newRow("neither reachable: Qt's own failure")
            << false << true << true << false << false << WindowSystem::QtChooses << 2;
        // A user's choice is taken before any server is asked.
        QTest::newRow("user's choice stands, stale DISPLAY or not")
            << true << true << true << false << true << WindowSystem::QtChooses << 0;
        QTest::newRow("X11 desktop: nothing asked")
            << false << true << false << true << false << WindowSystem::QtChooses << 0;
        QTest::newRow("Wayland without XWayland")
            << false << false << true << false << true << WindowSystem::Wayland << 0;
        QTest::newRow("no display at all")
            << false << false << false << false << false << WindowSystem::QtChooses << 0;
    }

    void chooses() {
        QFETCH(bool, userChose);
        QFETCH(bool, displaySet);
        QFETCH(bool, waylandSet);
        QFETCH(bool, x11Up);
        QFETCH(bool, waylandUp);
        QFETCH(WindowSystem, expected);
        QFETCH(int, questions);
        int asked = 0;
        // Makes a probe that counts each call in the shared asked and returns the row's fixed
        // answer.
        const auto ask = [&asked](bool up) {
            return [&asked, up] {
                ++asked;
                return up;
            };
        };
        const WindowSystem got =
            windowSystemFor({userChose, displaySet, waylandSet}, ask(x11Up), ask(waylandUp));
        QCOMPARE(got, expected);
        // One counter serves both probes, so this checks the total number of servers asked, not
        // which ones.
        QCOMPARE(asked, questions);
    }
};

// Runs under a core application without a GUI, so the test itself needs no display server.
QTEST_GUILESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
