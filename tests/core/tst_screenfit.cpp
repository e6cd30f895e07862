// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screenfit.h"

#include <QTest>

using namespace quorvane;

class TestScreenFit final : public QObject {
    Q_OBJECT

private slots:
    void fitLayout_data() {
        QTest::addColumn<QSize>("classScreen");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QPoint>("offset");
        const QSize c1600(1600, 1200);
        // Up to the class size, and wider but not taller, nothing changes.
        QTest::newRow("own size") << c1600 << QSize(1600, 1200) << 1.0 << QPoint();
        QTest::newRow("smaller") << c1600 << QSize(1024, 768) << 1.0 << QPoint();
        QTest::newRow("wider, same height") << c1600 << QSize(1920, 1200) << 1.0 << QPoint();
        QTest::newRow("wider, shorter") << c1600 << QSize(1920, 1080) << 1.0 << QPoint();
        QTest::newRow("taller, same width") << c1600 << QSize(1600, 1600) << 1.0 << QPoint();
        QTest::newRow("one pixel larger") << c1600 << QSize(1601, 1201) << 1601.0 / 1600 << QPoint(0, 0);
        // Height decides on screens wider than 4:3, width on taller ones.
        QTest::newRow("4K") << c1600 << QSize(3840, 2160) << 1.8 << QPoint(480, 0);
        QTest::newRow("1440p") << c1600 << QSize(2560, 1440) << 1.2 << QPoint(320, 0);
        QTest::newRow("4:3 doubled") << c1600 << QSize(3200, 2400) << 2.0 << QPoint(0, 0);
        QTest::newRow("portrait") << c1600 << QSize(2160, 3840) << 1.35 << QPoint(0, 1110);
        QTest::newRow("1024 window, 1920x1440")
            << QSize(1024, 768) << QSize(1920, 1440) << 1.875 << QPoint(0, 0);
        QTest::newRow("1280 window, 5:4 on 16:9")
            << QSize(1280, 1024) << QSize(2560, 1440) << 1.40625 << QPoint(380, 0);
        QTest::newRow("width decides by a hair")
            << QSize(640, 480) << QSize(1281, 961) << 1281.0 / 640 << QPoint(0, 0);
        QTest::newRow("no class screen") << QSize() << QSize(1920, 1080) << 1.0 << QPoint();
    }
    void fitLayout() {
        QFETCH(QSize, classScreen);
        QFETCH(QSize, screen);
        QFETCH(double, factor);
        QFETCH(QPoint, offset);
        const LayoutFit fit = quorvane::fitLayout(classScreen, screen);
        QCOMPARE(fit.factor, factor);
        QCOMPARE(fit.offset, offset);
        // The scaled class screen lies inside the screen and touches it on two opposite sides.
        const QRect placed(fit.offset, (QSizeF(classScreen) * fit.factor).toSize());
        if (fit.factor > 1) {
            QVERIFY(QRect(QPoint(), screen).contains(placed));
            QVERIFY(placed.width() == screen.width() || placed.height() == screen.height());
        }
    }

    void keepInside_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("to");
        const QRect wide(0, 0, 1280, 720);
        QTest::newRow("fits") << QRect(213, 300, 600, 200) << wide << QPoint(213, 300);
        QTest::newRow("touches the edges") << QRect(0, 0, 1280, 720) << wide << QPoint(0, 0);
        QTest::newRow("below the bottom") << QRect(283, 621, 580, 270) << wide << QPoint(283, 450);
        QTest::newRow("beyond the right") << QRect(1100, 100, 300, 200) << wide << QPoint(980, 100);
        QTest::newRow("above and left") << QRect(-20, -30, 300, 200) << wide << QPoint(0, 0);
        QTest::newRow("off the corner") << QRect(1200, 700, 300, 200) << wide << QPoint(980, 520);
        QTest::newRow("taller than the area") << QRect(100, 100, 300, 900) << wide << QPoint(100, 0);
        QTest::newRow("area not at the origin")
            << QRect(1400, 900, 600, 300) << QRect(1280, 30, 1920, 1050) << QPoint(1400, 780);
    }
    void keepInside() {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QPoint, to);
        QCOMPARE(quorvane::keepInside(frame, area), to);
    }

    void screens_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("audience");
        QTest::newRow("one") << 1 << 0 << 0;
        QTest::newRow("laptop first") << 2 << 0 << 1;
        QTest::newRow("projector first") << 2 << 1 << 0;
        QTest::newRow("three, middle primary") << 3 << 1 << 0;
        QTest::newRow("none") << 0 << -1 << -1;
    }
    void screens() {
        QFETCH(int, count);
        QFETCH(int, primary);
        QFETCH(int, audience);
        QCOMPARE(audienceScreen(count, primary), audience);
    }

    void next() {
        QCOMPARE(nextScreen(0, 2), 1);
        QCOMPARE(nextScreen(1, 2), 0);
        QCOMPARE(nextScreen(0, 1), 0);
        QCOMPARE(nextScreen(-1, 3), 0); // a window on no known screen starts at the first
        QCOMPARE(nextScreen(0, 0), -1);
    }
};

QTEST_APPLESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
