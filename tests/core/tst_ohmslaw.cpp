// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ohmslaw.h"

#include <QTest>
#include <limits>

using namespace quorvane;

// Registers OhmsLawKind so it can be a data column.
Q_DECLARE_METATYPE(quorvane::OhmsLawKind)

class TestOhmsLaw final : public QObject {
    Q_OBJECT

private slots:
    // writeBoxNumber keeps 15 significant digits and drops trailing zeros. It switches to an E
    // form with a sign and at least two exponent digits once the value needs sixteen digits or is
    // smaller than 0.0001. At 15 digits, 0.1 + 0.2 rounds to 0.3, and minus zero is written as 0.
    void writing_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 24.0 << QStringLiteral("24");
        QTest::newRow("negative") << -24.0 << QStringLiteral("-24");
        QTest::newRow("no trailing zeros") << 7.5 << QStringLiteral("7.5");
        QTest::newRow("a third") << 1.0 / 3.0 << QStringLiteral("0.333333333333333");
        QTest::newRow("two thirds rounds") << 2.0 / 3.0 << QStringLiteral("0.666666666666667");
        QTest::newRow("binary noise hidden") << 0.1 + 0.2 << QStringLiteral("0.3");
        QTest::newRow("fifteen digits") << 123456789012345.0 << QStringLiteral("123456789012345");
        QTest::newRow("sixteen digits") << 1234567890123456.0 << QStringLiteral("1.23456789012346E+15");
        QTest::newRow("small") << 0.0001 << QStringLiteral("0.0001");
        QTest::newRow("smaller") << 0.00001 << QStringLiteral("1E-05");
        QTest::newRow("minus zero") << -0.0 << QStringLiteral("0");
    }
    void writing() {
        QFETCH(double, value);
        // QTEST fetches the column named "text" and compares the result with it.
        QTEST(writeBoxNumber(value), "text");
    }

    // readBoxNumber gives 0 when the text does not start with digits and ignores trailing letters.
    // It reads back its own "1E-05" form and saturates to the largest finite double by sign.
    void reading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("leading zeros") << QStringLiteral("007.50") << 7.5;
        QTest::newRow("trailing letters") << QStringLiteral("12abc") << 12.0;
        QTest::newRow("letters first") << QStringLiteral("abc12") << 0.0;
        QTest::newRow("our own exponent form") << QStringLiteral("1E-05") << 0.00001;
        QTest::newRow("too large") << QStringLiteral("1e999") << std::numeric_limits<double>::max();
        QTest::newRow("too large, negative")
            << QStringLiteral("-1e999") << -std::numeric_limits<double>::max();
    }
    void reading() {
        QFETCH(QString, text);
        QTEST(readBoxNumber(text), "value");
    }

    // One press of "Calculate": the boxes rewritten, the answer, and whether it is the request to
    // enter only two values.
    void calculate_data() {
        // For Volts the first box holds watts, and for Watts it holds volts; the other two are
        // current and resistance. The expected boxes are the inputs as read and rewritten by the
        // box-number rules, so blank and junk become "0", "12abc" becomes "12" and "007.50"
        // becomes "7.5".
        QTest::addColumn<OhmsLawKind>("kind");
        QTest::addColumn<QStringList>("inputs"); // first, current, resistance
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QStringList>("rewritten");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("tooMany");
        const auto V = OhmsLawKind::Volts;
        const auto W = OhmsLawKind::Watts;
        auto l = [](const char* a, const char* b, const char* c) {
            return QStringList{QString::fromLatin1(a), QString::fromLatin1(b), QString::fromLatin1(c)};
        };
        // none is an empty previous answer; message is the request text, used both as an expected
        // answer and as a previous answer.
        const QString none;
        const QString message = kOnlyTwoValues.toString();
        // Volts from watts and resistance is the root of 100 × 4, which is 20. From current and
        // resistance it is 2 × 6 = 12, and from watts and current it is 100 / 4 = 25.
        QTest::newRow("volts from watts and resistance")
            << V << l("100", "", "4") << none << l("100", "0", "4") << QStringLiteral("20") << false;
        QTest::newRow("volts from current and resistance")
            << V << l("", "2", "6") << none << l("0", "2", "6") << QStringLiteral("12") << false;
        QTest::newRow("volts from watts and current")
            << V << l("100", "4", "") << none << l("100", "4", "0") << QStringLiteral("25") << false;
        QTest::newRow("volts, small current")
            << V << l("", "0.2", "10") << none << l("0", "0.2", "10") << QStringLiteral("2") << false;
        // With all three boxes non-zero, the answer is the request and tooMany is set. With only
        // one value, or with a negative resistance, the answer is 0.
        QTest::newRow("volts, all three")
            << V << l("100", "2", "6") << none << l("100", "2", "6") << message << true;
        QTest::newRow("volts, watts alone")
            << V << l("5", "0", "0") << none << l("5", "0", "0") << QStringLiteral("0") << false;
        QTest::newRow("volts, negative resistance")
            << V << l("100", "0", "-4") << none << l("100", "0", "-4") << QStringLiteral("0") << false;
        // -100 × 4 has no real root, so the previous answer, 20, stays. Dividing -100 W by 4 A has
        // no such bar and gives -25.
        QTest::newRow("volts, negative watts has no root")
            << V << l("-100", "", "4") << QStringLiteral("20") << l("-100", "0", "4") << QStringLiteral("20")
            << false;
        QTest::newRow("volts, negative watts over current")
            << V << l("-100", "4", "") << none << l("-100", "4", "0") << QStringLiteral("-25") << false;
        // With nothing entered, the previous answer stays, unless it was the request, which
        // becomes 0.
        QTest::newRow("nothing entered keeps the answer")
            << V << l("", "", "") << QStringLiteral("12") << l("0", "0", "0") << QStringLiteral("12")
            << false;
        QTest::newRow("the request becomes 0")
            << V << l("", "", "") << message << l("0", "0", "0") << QStringLiteral("0") << false;
        QTest::newRow("boxes rewritten")
            << W << l("12abc", "007.50", " ") << none << l("12", "7.5", "0") << QStringLiteral("90") << false;
        // For watts, 12 × 2, 2² × 6 and 12² / 6 all give 24, and -12 V with 2 A gives -24.
        QTest::newRow("watts from volts and current")
            << W << l("12", "2", "") << none << l("12", "2", "0") << QStringLiteral("24") << false;
        QTest::newRow("watts from current and resistance")
            << W << l("", "2", "6") << none << l("0", "2", "6") << QStringLiteral("24") << false;
        QTest::newRow("watts from volts and resistance")
            << W << l("12", "", "6") << none << l("12", "0", "6") << QStringLiteral("24") << false;
        QTest::newRow("watts, negative volts")
            << W << l("-12", "2", "") << none << l("-12", "2", "0") << QStringLiteral("-24") << false;
        // A negative current with volts keeps the previous answer, 5.
        QTest::newRow("watts, negative current") << W << l("12", "-2", "") << QStringLiteral("5")
                                                 << l("12", "-2", "0") << QStringLiteral("5") << false;
        QTest::newRow("watts, all three")
            << W << l("12", "2", "6") << none << l("12", "2", "6") << message << true;
        // 1e300 × 1e300 overflows the double range, so the previous 3 stays while the boxes are
        // still rewritten as 1E+300.
        QTest::newRow("watts, overflow is no answer")
            << W << l("1e300", "1e300", "") << QStringLiteral("3") << l("1E+300", "1E+300", "0")
            << QStringLiteral("3") << false;
    }
    void calculate() {
        QFETCH(OhmsLawKind, kind);
        QFETCH(QStringList, inputs);
        QFETCH(QString, previous);
        // The three strings are passed as a braced list, and the outcome's inputs are gathered
        // into a QStringList to compare against the column.
        const OhmsLawOutcome outcome = calculateOhmsLaw(kind, {inputs[0], inputs[1], inputs[2]}, previous);
        QTEST(QStringList(outcome.inputs.begin(), outcome.inputs.end()), "rewritten");
        QTEST(outcome.answer, "answer");
        QTEST(outcome.tooManyValues, "tooMany");
    }
};

QTEST_APPLESS_MAIN(TestOhmsLaw)
#include "tst_ohmslaw.moc"
