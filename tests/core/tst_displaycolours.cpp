// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/colours.h"
#include "core/datetext.h"

#include <QLocale>
#include <QTest>

using namespace quorvane;

// Registers BrightnessLevel with the meta-type system so it can be a Qt Test data column.
Q_DECLARE_METATYPE(quorvane::BrightnessLevel)

class TestDisplayColours final : public QObject {
    Q_OBJECT

private slots:
    // Read as red, green, blue: the table is written 0x00BBGGRR.
    void levels_data() {
        // Each level's red entry must hold red only, and its cyan entry equal green and blue with
        // no red, at 255, 192 and 128 for Bright, Medium and Dim. Only Medium shows picture1.
        QTest::addColumn<BrightnessLevel>("level");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("cyan");
        QTest::addColumn<bool>("picture1");
        QTest::newRow("Bright") << BrightnessLevel::Bright << 255 << 255 << false;
        QTest::newRow("Medium") << BrightnessLevel::Medium << 192 << 192 << true;
        QTest::newRow("Dim") << BrightnessLevel::Dim << 128 << 128 << false;
    }
    void levels() {
        QFETCH(BrightnessLevel, level);
        QFETCH(int, red);
        QFETCH(int, cyan);
        QFETCH(bool, picture1);
        const LevelColours& c = levelColours(level);
        // redOf, greenOf and blueOf split a stored colour into channels, which are compared as
        // three-element arrays.
        QCOMPARE((std::array{redOf(c.red), greenOf(c.red), blueOf(c.red)}), (std::array{red, 0, 0}));
        QCOMPARE((std::array{redOf(c.cyan), greenOf(c.cyan), blueOf(c.cyan)}), (std::array{0, cyan, cyan}));
        QCOMPARE(c.picture1Shown, picture1);
    }

    // dateSeparator finds the separator in a short date format while skipping quoted text, so "d
    // 'de' MMM-yy" gives '-' and not a blank. It falls back to '/' when the format has none, as in
    // "ddMMyy".
    void separator_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("US")
            << QLocale(QLocale::English, QLocale::UnitedStates).dateFormat(QLocale::ShortFormat)
            << QChar(u'/');
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany).dateFormat(QLocale::ShortFormat)
                                << QChar(u'.');
        QTest::newRow("Swedish")
            << QLocale(QLocale::Swedish, QLocale::Sweden).dateFormat(QLocale::ShortFormat) << QChar(u'-');
        QTest::newRow("quoted text is no separator") << QStringLiteral("d 'de' MMM-yy") << QChar(u'-');
        QTest::newRow("no separator at all") << QStringLiteral("ddMMyy") << QChar(u'/');
    }
    void separator() {
        QFETCH(QString, format);
        QFETCH(QChar, separator);
        QCOMPARE(dateSeparator(format), separator);
    }

    // dateText writes month, day, then the four-digit year, padding month and day to two digits,
    // whatever separator it is given; 5 March 2024 gives 03.05.2024.
    void dateIsMonthDayYear() {
        QCOMPARE(dateText(QDate(2010, 12, 19), u'/'), QStringLiteral("12/19/2010"));
        QCOMPARE(dateText(QDate(2024, 3, 5), u'.'), QStringLiteral("03.05.2024"));
    }
};

QTEST_APPLESS_MAIN(TestDisplayColours)
#include "tst_displaycolours.moc"
