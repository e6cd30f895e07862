// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/aboutscroll.h"

#include <QTest>

using namespace quorvane;

class TestAboutScroll final : public QObject {
    Q_OBJECT

private slots:
    // From the bottom (3075) the text rises 15 twips a tick: 3060 after one, -2580 after 377,
    // and the 378th tick puts it back at the bottom.
    void endlessScroll() {
        // kAboutScroll.max is the bottom position where the text starts.
        int value = kAboutScroll.max;
        QCOMPARE(value, 3075);
        // Each step subtracts 15: 3075 - 15 = 3060.
        value = aboutScrollStep(value);
        QCOMPARE(value, 3060);
        for (int tick = 2; tick <= 377; ++tick) {
            value = aboutScrollStep(value);
            // This checks that no step before the 378th jumps back to the bottom.
            QVERIFY2(value != 3075, qPrintable(QStringLiteral("wrapped early, at tick %1").arg(tick)));
        }
        // 3075 - 377 x 15 = -2580; one more step would give -2595, which lies below the last kept
        // value of -2590, so it wraps.
        QCOMPARE(value, -2580);
        QCOMPARE(aboutScrollStep(value), 3075);
    }

    void draggedThumb_data() {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("next");
        QTest::newRow("to the minimum") << -2595 << 3075;
        QTest::newRow("just above the wrap") << -2575 << -2590;
        // -2575 - 15 = -2590 is kept, but -2576 - 15 = -2591 falls below it and wraps to 3075.
        QTest::newRow("just below the wrap") << -2576 << 3075;
        QTest::newRow("to the maximum") << 3075 << 3060;
        QTest::newRow("middle") << 0 << -15;
    }
    void draggedThumb() {
        QFETCH(int, dragged);
        QTEST(aboutScrollStep(dragged), "next");
    }

    void resolutionText_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("text");
        // Each number gets one leading space and no padding, so 768 becomes " 768" while 1024
        // becomes " 1024".
        QTest::newRow("1024 x 768") << 1024 << 768 << QStringLiteral(" 1024x 768");
        QTest::newRow("1280 x 1024") << 1280 << 1024 << QStringLiteral(" 1280x 1024");
    }
    void resolutionText() {
        QFETCH(int, width);
        QFETCH(int, height);
        QTEST(aboutResolutionText(width, height), "text");
    }
};

// Only free functions are tested, so no QApplication is created.
QTEST_APPLESS_MAIN(TestAboutScroll)
#include "tst_aboutscroll.moc"
