// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/screenfit.h"

#include <QTest>

using namespace quorvane;

class TestScreenFit final : public QObject {
    Q_OBJECT

private slots:
    // A block like a six-digit layout's: 1000 x 500 at (100, 50), its digits in the upper 350
    // rows and the captions in the 150 below; the digits and the captions' upper half are 425.
    void fitBlock_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("band");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QPointF>("topLeft"); // where the block's corner lands
        // 1 % margins: 20 x 10 on 2000 x 1000. Width and height both allow 1.96.
        QTest::newRow("no band, exact fit") << QSize(2000, 1000) << 0 << 1.96 << QPointF(20, 10);
        // Wide: the height decides, the block stands centred across.
        QTest::newRow("wide, height decides") << QSize(3000, 1000) << 0 << 1.96 << QPointF(520, 10);
        // Shrinks on a small screen as well as it grows on a large one.
        QTest::newRow("smaller than the block") << QSize(800, 600) << 0 << 0.784 << QPointF(8, 104);
        // A band of 300 below: (1000 - 300 - 20) / 500 = 1.36 keeps the captions clear, against
        // 680 / 425 = 1.6 with their upper half clear: too much to give up, so the band covers
        // the captions' lower half.
        QTest::newRow("band, captions half covered") << QSize(2000, 1000) << 300 << 1.6 << QPointF(200, 10);
        // A band of 80: 1.8 clear against 1.96 by the width: clear wins (over 90 %).
        QTest::newRow("band, captions clear") << QSize(2000, 1000) << 80 << 1.8 << QPointF(100, 10);
        // No band larger than half the screen is believed: 500 of it, 480 rows of room.
        QTest::newRow("band too deep")
            << QSize(2000, 1000) << 900 << 480.0 / 425 << QPointF(20 + (1960 - 1000 * 480.0 / 425) / 2, 10);
    }
    void fitBlock() {
        QFETCH(QSize, screen);
        QFETCH(int, band);
        QFETCH(double, factor);
        QFETCH(QPointF, topLeft);
        const AudienceBlock block{QRect(100, 50, 1000, 500), 400};
        const LayoutFit fit = quorvane::fitBlock(block, screen, band);
        QVERIFY2(qAbs(fit.factor - factor) < 1e-9, qPrintable(QString::number(fit.factor)));
        const QPointF corner = QPointF(block.all.topLeft()) * fit.factor + fit.offset;
        QVERIFY2(qAbs(corner.x() - topLeft.x()) < 1e-6 && qAbs(corner.y() - topLeft.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
        // Always centred across, wholly on the screen, the digits clear of the band.
        const double right = (block.all.left() + block.all.width()) * fit.factor + fit.offset.x();
        QVERIFY(qAbs(corner.x() - (screen.width() - right)) < 1e-6);
        QVERIFY(corner.y() >= 0 &&
                (block.all.top() + block.all.height()) * fit.factor + fit.offset.y() <= screen.height());
        QVERIFY(block.digitsBottom * fit.factor + fit.offset.y() <=
                screen.height() - std::min(band, screen.height() / 2));
    }

    void bottomCentre() {
        // Centred across, a 1 % margin above the bottom edge, on a screen right of the first.
        QCOMPARE(quorvane::bottomCentre(QSize(700, 300), QRect(1280, 0, 1920, 1080)),
                 QPoint(1280 + 610, 1080 - 10 - 300));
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
