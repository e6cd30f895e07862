#include "core/numberreading.h"

#include <QTest>

using namespace quorvane;

class TestNumberReading final : public QObject {
    Q_OBJECT

private slots:
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("one blank") << QStringLiteral(" ") << 0.0;
        QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
        QTest::newRow("time as minutes") << QStringLiteral("12:30") << 12.0;
        QTest::newRow("blanks inside") << QStringLiteral(" 1 2\t3\n") << 123.0;
        QTest::newRow("sign and fraction") << QStringLiteral("-7.25x") << -7.25;
        QTest::newRow("leading zeros") << QStringLiteral("007.50") << 7.5;
        QTest::newRow("exponent") << QStringLiteral("1.5e3") << 1500.0;
        QTest::newRow("bare exponent letter") << QStringLiteral("12e") << 12.0;
        QTest::newRow("point without digits") << QStringLiteral("5.") << 5.0;
        QTest::newRow("lone point") << QStringLiteral(".") << 0.0;
        QTest::newRow("trailing text") << QStringLiteral("12abc") << 12.0;
        QTest::newRow("resolution") << QStringLiteral("1366 x 768") << 1366.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(readLeadingNumber(text), expected);
    }

    void entryNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("half rounds to even up") << QStringLiteral("1.5") << 2;
        QTest::newRow("half rounds to even down") << QStringLiteral("2.5") << 2;
        QTest::newRow("plain") << QStringLiteral("75") << 75;
        QTest::newRow("too large saturates") << QStringLiteral("99999999") << 32767;
        QTest::newRow("too small saturates") << QStringLiteral("-99999999") << -32768;
        QTest::newRow("huge exponent") << QStringLiteral("1e400") << 32767;
        QTest::newRow("tiny exponent") << QStringLiteral("-1e-400") << 0;
    }
    void entryNumber() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(int(readEntryNumber(text)), expected);
    }
};

QTEST_APPLESS_MAIN(TestNumberReading)
#include "tst_numberreading.moc"
