// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/widthband.h"
#include "core/numberreading.h"

#include <QTest>

using namespace quorvane;

// The width is what the launcher's resolution text starts with, read the way the launcher reads it.
class TestWidthBand final : public QObject {
    Q_OBJECT

private slots:
    // The rows trace the bands by width. Up to 640 opens 640, 641–800 opens 800, and 801–1024
    // opens 1024. Then 1025–1365 opens 1280, 1366 alone opens 1024, 1367–1440 opens 1400, and 1441
    // and up open 1600. Below 640, or with no number, nothing opens.
    void widthClass_data() {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<int>("opens"); // 0: nothing
        QTest::newRow("640") << QStringLiteral("640 x 480") << 640;
        QTest::newRow("641") << QStringLiteral("641 x 480") << 800;
        QTest::newRow("800") << QStringLiteral("800 x 600") << 800;
        QTest::newRow("801") << QStringLiteral("801 x 600") << 1024;
        QTest::newRow("1024") << QStringLiteral("1024 x 768") << 1024;
        QTest::newRow("1025") << QStringLiteral("1025 x 768") << 1280;
        QTest::newRow("1152") << QStringLiteral("1152 x 864") << 1280;
        QTest::newRow("1280") << QStringLiteral("1280 x 1024") << 1280;
        QTest::newRow("1365") << QStringLiteral("1365 x 768") << 1280;
        // 1366 is a single width sent back to the 1024 class, between two widths that open 1280
        // and 1400.
        QTest::newRow("1366") << QStringLiteral("1366 x 768") << 1024;
        QTest::newRow("1367") << QStringLiteral("1367 x 768") << 1400;
        QTest::newRow("1400") << QStringLiteral("1400 x 1050") << 1400;
        QTest::newRow("1440") << QStringLiteral("1440 x 900") << 1400;
        QTest::newRow("1441") << QStringLiteral("1441 x 900") << 1600;
        QTest::newRow("1600") << QStringLiteral("1600 x 1200") << 1600;
        QTest::newRow("1680") << QStringLiteral("1680 x 1050") << 1600;
        QTest::newRow("1920") << QStringLiteral("1920 x 1080") << 1600;
        QTest::newRow("639") << QStringLiteral("639 x 480") << 0;
        QTest::newRow("no number") << QStringLiteral("wide x 768") << 0;
        QTest::newRow("empty") << QString() << 0;
        // A fraction between 1365 and 1366 falls in no band, so the bands are closed ranges of
        // whole widths.
        QTest::newRow("between 1365 and 1366") << QStringLiteral("1365.5 x 768") << 0;
        // Blanks inside the leading number are skipped, so " 1 024" reads as 1024.
        QTest::newRow("blanks inside") << QStringLiteral(" 1 024x768") << 1024;
        // A number too large to hold still lands in the top band.
        QTest::newRow("beyond any number") << QStringLiteral("1e999") << 1600;
    }
    void widthClass() {
        QFETCH(QString, resolution);
        QFETCH(int, opens);
        // The launcher's reading feeds the band directly, so both the number reading and the
        // banding are under test.
        const std::optional<WidthClass> width = widthClassFor(readLeadingNumber(resolution));
        // Compares the enum's integer value, so each WidthClass value must equal the width it
        // names, e.g. 1024.
        QCOMPARE(width ? static_cast<int>(*width) : 0, opens);
    }
};

// Both functions are plain, so no application object is created.
QTEST_APPLESS_MAIN(TestWidthBand)
#include "tst_widthband.moc"
