// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/numberreading.h"

#include <QTest>

#include <limits>

using namespace quorvane;

class TestNumberReading final : public QObject {
    Q_OBJECT

private slots:
    // readLeadingNumber skips blanks, tabs and newlines even between digits. It reads a sign,
    // digits, a point, a fraction and an exponent as far as they form a number, and ignores the
    // rest. With no digits, as for "abc" or ".", it gives 0.
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("one blank") << QStringLiteral(" ") << 0.0;
        QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
        // Reading stops at the colon, so "12:30" gives 12.
        QTest::newRow("time as minutes") << QStringLiteral("12:30") << 12.0;
        QTest::newRow("blanks inside") << QStringLiteral(" 1 2\t3\n") << 123.0;
        QTest::newRow("sign and fraction") << QStringLiteral("-7.25x") << -7.25;
        QTest::newRow("plus sign") << QStringLiteral("+5") << 5.0;
        QTest::newRow("plus sign, blank, fraction, exponent") << QStringLiteral("+ .5e1") << 5.0;
        QTest::newRow("leading zeros") << QStringLiteral("007.50") << 7.5;
        QTest::newRow("exponent") << QStringLiteral("1.5e3") << 1500.0;
        // An 'e' with no exponent digits after it is dropped, leaving 12.
        QTest::newRow("bare exponent letter") << QStringLiteral("12e") << 12.0;
        QTest::newRow("point without digits") << QStringLiteral("5.") << 5.0;
        QTest::newRow("lone point") << QStringLiteral(".") << 0.0;
        QTest::newRow("trailing text") << QStringLiteral("12abc") << 12.0;
        QTest::newRow("resolution") << QStringLiteral("1366 x 768") << 1366.0;
        // Out of range: saturated to the largest finite double or to zero, judged by the value
        // whether it is written with an exponent or in full.
        constexpr double max = std::numeric_limits<double>::max();
        QTest::newRow("huge exponent") << QStringLiteral("1e400") << max;
        QTest::newRow("huge negative") << QStringLiteral("-1e400") << -max;
        QTest::newRow("just above the largest") << QStringLiteral("1.7976931348623159e308") << max;
        QTest::newRow("tiny exponent") << QStringLiteral("1e-400") << 0.0;
        QTest::newRow("smallest subnormal")
            << QStringLiteral("4.9e-324") << std::numeric_limits<double>::denorm_min();
        // "0." followed by 400 zeros and a 1 is 1e-401, below the smallest subnormal, so it reads
        // as 0. "4.9e-324" above keeps its subnormal value.
        QTest::newRow("tiny written out") << QStringLiteral("0.%1").arg(QString(400, u'0') + u'1') << 0.0;
        // A 1 followed by 330 zeros is 1e330, and after e-5 that is 1e325, still above the largest
        // double. The next row is 1e-401 times 1e5, that is 1e-396, still 0.
        QTest::newRow("huge written out with a negative exponent")
            << QStringLiteral("1%1e-5").arg(QString(330, u'0')) << max;
        QTest::newRow("tiny with a positive exponent")
            << QStringLiteral("0.%1e5").arg(QString(400, u'0') + u'1') << 0.0;
        // Exponents too long for any integer still saturate by sign, and zero stays zero whatever
        // its exponent.
        QTest::newRow("exponent beyond any integer") << QStringLiteral("1e99999999999999999999999") << max;
        QTest::newRow("negative exponent beyond any integer")
            << QStringLiteral("-1e-99999999999999999999999") << 0.0;
        QTest::newRow("zero with a huge exponent") << QStringLiteral("0e99999999999") << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const double value = readLeadingNumber(text);
        QCOMPARE(value, expected);
        // Every row also checks that the result is finite, so no text yields infinity or NaN.
        QVERIFY(std::isfinite(value));
    }

    // readEntryNumber rounds half to even, so 1.5 and 2.5 both give 2. It saturates at the 16-bit
    // bounds 32767 and -32768, and -1e-400 gives 0.
    void entryNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("half rounds to even up") << QStringLiteral("1.5") << 2;
        QTest::newRow("half rounds to even down") << QStringLiteral("2.5") << 2;
        QTest::newRow("plain") << QStringLiteral("75") << 75;
        QTest::newRow("plus sign") << QStringLiteral("+5") << 5;
        QTest::newRow("too large saturates") << QStringLiteral("99999999") << 32767;
        QTest::newRow("too small saturates") << QStringLiteral("-99999999") << -32768;
        QTest::newRow("huge exponent") << QStringLiteral("1e400") << 32767;
        QTest::newRow("tiny exponent") << QStringLiteral("-1e-400") << 0;
        QTest::newRow("tiny written out") << QStringLiteral("0.%1").arg(QString(400, u'0') + u'1') << 0;
        QTest::newRow("huge written out") << QStringLiteral("1%1e-5").arg(QString(330, u'0')) << 32767;
    }
    void entryNumber() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // The result is widened to int so it compares against the int column.
        QCOMPARE(int(readEntryNumber(text)), expected);
    }
};

QTEST_APPLESS_MAIN(TestNumberReading)
#include "tst_numberreading.moc"
