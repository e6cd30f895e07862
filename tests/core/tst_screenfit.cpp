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
        QTest::addColumn<QRect>("panel"); // its frame, in the screen's coordinates
        QTest::addColumn<double>("factor");
        QTest::addColumn<QPointF>("topLeft"); // where the block's corner lands
        QTest::addColumn<bool>("captionsClear");
        // 1 % margins: 20 x 10 on 2000 x 1000. Width and height both allow 1.96.
        QTest::newRow("no panel, exact fit")
            << QSize(2000, 1000) << QRect() << 1.96 << QPointF(20, 10) << true;
        // Wide: the height decides, the block stands centred across.
        QTest::newRow("wide, height decides")
            << QSize(3000, 1000) << QRect() << 1.96 << QPointF(520, 10) << true;
        // Shrinks on a small screen as well as it grows on a large one.
        QTest::newRow("smaller than the block")
            << QSize(800, 600) << QRect() << 0.784 << QPointF(8, 104) << true;
        // A panel 80 high: 1.8 above it, against 1.96 by the width.
        QTest::newRow("low panel, captions clear")
            << QSize(2000, 1000) << QRect(650, 920, 700, 80) << 1.8 << QPointF(100, 10) << true;
        // An ultrawide screen's panel, 300 high: (1000 - 300 - 20) / 500 = 1.36 above it, against
        // 680 / 425 = 1.6 with the captions' upper half clear; larger than the class size
        // either way, so the room reads every caption.
        QTest::newRow("tall panel, large screen: captions clear")
            << QSize(2000, 1000) << QRect(650, 700, 700, 300) << 1.36 << QPointF(320, 10) << true;
        // A short screen: 388 / 500 = 0.776 above the panel would leave the digits much smaller
        // than their class size and than the 388 / 425 = 0.913 with the captions half covered.
        QTest::newRow("short screen, captions half covered")
            << QSize(1000, 600) << QRect(300, 400, 400, 200) << 388.0 / 425
            << QPointF(10 + (980 - 388000.0 / 425) / 2, 6) << false;
        // Wide enough beside the panel: 1420 / 1000 in the full height on its left, against
        // 580 / 500 = 1.16 above it.
        QTest::newRow("beside the panel") << QSize(4000, 1000) << QRect(1500, 600, 1000, 400) << 1.42
                                          << QPointF(40, 10 + (980 - 710) / 2.0) << true;
        // No panel band deeper than half the screen is believed: 500 of it, 480 rows of room.
        QTest::newRow("panel too deep") << QSize(2000, 1000) << QRect(500, 100, 1000, 900) << 480.0 / 425
                                        << QPointF(20 + (1960 - 1000 * 480.0 / 425) / 2, 10) << false;
    }
    void fitBlock() {
        QFETCH(QSize, screen);
        QFETCH(QRect, panel);
        QFETCH(double, factor);
        QFETCH(QPointF, topLeft);
        QFETCH(bool, captionsClear);
        const AudienceBlock block{QRect(100, 50, 1000, 500), 400};
        const LayoutFit fit = quorvane::fitBlock(block, screen, panel);
        QVERIFY2(qAbs(fit.factor - factor) < 1e-9, qPrintable(QString::number(fit.factor)));
        const QPointF corner = QPointF(block.all.topLeft()) * fit.factor + fit.offset;
        QVERIFY2(qAbs(corner.x() - topLeft.x()) < 1e-6 && qAbs(corner.y() - topLeft.y()) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2").arg(corner.x()).arg(corner.y())));
        // Wholly on the screen, the digits always clear of the panel, the captions as the row says.
        const QRectF all(corner, QSizeF(block.all.size()) * fit.factor);
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(screen)).contains(all));
        const QRectF digits(corner, QSizeF(all.width(), (block.digitsBottom - block.all.top()) * fit.factor));
        const QRectF believed =
            QRectF(panel).intersected(QRectF(0, screen.height() / 2.0, screen.width(), screen.height()));
        QVERIFY(!digits.intersects(believed));
        QCOMPARE(all.intersects(believed), !captionsClear);
    }

    // The class layout stays, lower band and all, on a screen of the class's width and at least
    // its height; any other screen is fitted.
    void keepsClassLayout() {
        const QSize klass(1024, 768);
        QVERIFY(quorvane::keepsClassLayout(QSize(1024, 768), klass));
        QVERIFY(quorvane::keepsClassLayout(QSize(1024, 1440), klass));
        QVERIFY(!quorvane::keepsClassLayout(QSize(1280, 1440), klass));
        QVERIFY(!quorvane::keepsClassLayout(QSize(1024, 700), klass));
        QVERIFY(!quorvane::keepsClassLayout(QSize(800, 1440), klass));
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
