// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sevensegment.h"

#include <QStringList>
#include <QTest>

using namespace quorvane;

namespace {

// A group written as its seven elements, top first: L lit, - dark (as the digit table reads).
GroupMask mask(const QString& elements) {
    // Sets bit i for each 'L' at index i, so the top element is bit 0. Any other character, and
    // any index past the end of a short string, stays dark. Example: "-LL----" sets bits 1 and 2,
    // giving mask 6.
    GroupMask m = 0;
    for (int i = 0; i < elements.size(); ++i)
        if (elements[i] == u'L')
            m = static_cast<GroupMask>(m | (1u << i));
    return m;
}

// Six groups written left to right as the user reads them: `Seg6` first, `Seg1` last.
SegmentPicture picture(const QStringList& leftToRight) {
    // Starts from all groups dark, then stores the list in reverse. With six groups, entry 0 (the
    // leftmost digit, `Seg6`) goes to p[5] and entry 5 goes to p[0]. The list must hold at least
    // kSegmentGroups entries.
    SegmentPicture p{};
    for (int i = 0; i < kSegmentGroups; ++i)
        p[static_cast<std::size_t>(kSegmentGroups - 1 - i)] = mask(leftToRight[i]);
    return p;
}

// Element patterns for the digits 0 to 9, used both as starting pictures and as expected pictures.
const QString d0 = QStringLiteral("LLLLLL-");
const QString d1 = QStringLiteral("-LL----");
const QString d2 = QStringLiteral("LL-LL-L");
const QString d3 = QStringLiteral("LLLL--L");
const QString d4 = QStringLiteral("-LL--LL");
const QString d5 = QStringLiteral("L-LL-LL");
const QString d6 = QStringLiteral("L-LLLLL");
const QString d7 = QStringLiteral("LLL----");
const QString d8 = QStringLiteral("LLLLLLL");
const QString d9 = QStringLiteral("LLLL-LL");

} // namespace

// Each row feeds refreshSegments a picture already on show plus a time text. It then checks the
// whole new picture and whether `Frame1` is to be shown.
class TestSevenSegment final : public QObject {
    Q_OBJECT

private slots:
    void refresh_data() {
        QTest::addColumn<QStringList>("previous");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("frame1");

        // Starting from all eights means any element the refresh darkens shows up as a difference.
        const QStringList eights{d8, d8, d8, d8, d8, d8};
        // Colons take no group, so the six digits fill the six groups in order. Hours of 00 expect
        // `Frame1` shown.
        QTest::newRow("all zeros, middle bars dark")
            << eights << QStringLiteral("00:00:00") << QStringList{d0, d0, d0, d0, d0, d0} << true;
        // Each digit lands in its own group, left to right. Hours of 12 expect `Frame1` hidden.
        QTest::newRow("12:34:56 left to right")
            << eights << QStringLiteral("12:34:56") << QStringList{d1, d2, d3, d4, d5, d6} << false;
        // Covers the digit patterns not seen in the other rows. Hours of 07 keep `Frame1` shown.
        QTest::newRow("7, 8, 9 and 0")
            << eights << QStringLiteral("07:89:09") << QStringList{d0, d7, d8, d9, d0, d9} << true;
        // Together with the next row, this brackets the boundary: hours 09 keep `Frame1`, hours 10
        // drop it.
        QTest::newRow("09:59:59 keeps the cover")
            << eights << QStringLiteral("09:59:59") << QStringList{d0, d9, d5, d9, d5, d9} << true;
        QTest::newRow("10:00:00 drops the cover")
            << eights << QStringLiteral("10:00:00") << QStringList{d1, d0, d0, d0, d0, d0} << false;
        QTest::newRow("23:59:59") << eights << QStringLiteral("23:59:59")
                                  << QStringList{d2, d3, d5, d9, d5, d9} << false;

        // The previous picture reads 123456. Every group starts with a different digit, so a kept
        // group can be told apart from a rewritten one.
        const QStringList shown{d1, d2, d3, d4, d5, d6};
        // The 'x' and the blank leave their groups at the old 2 and 4. Every digit character
        // rewrites its group.
        QTest::newRow("letter and blank keep their groups")
            << shown << QStringLiteral("0x:0 :00") << QStringList{d0, d2, d0, d4, d0, d0} << true;
        // Only four characters arrive, so the first three groups are rewritten and the last three
        // keep 4, 5 and 6.
        QTest::newRow("short text keeps the tail")
            << shown << QStringLiteral("10:0") << QStringList{d1, d0, d0, d4, d5, d6} << false;
        // With no characters, every group keeps its picture and `Frame1` is expected shown.
        QTest::newRow("empty text keeps everything") << shown << QString() << shown << true;
        // The leftmost group already shows 1, so the picture is the same whether that group is
        // rewritten or kept.
        QTest::newRow("a lone 1 is below 10")
            << shown << QStringLiteral("1") << QStringList{d1, d2, d3, d4, d5, d6} << true;
        // Eight colons touch no group. Unlike the empty text, this row expects `Frame1` hidden.
        QTest::newRow("colons only") << shown << QStringLiteral("::::::::") << shown << false;
        // Fullwidth zeros (U+FF10) do not count as digits, so `Seg6` and `Seg5` keep 1 and 2. The
        // ASCII zeros still rewrite the four groups to their right.
        QTest::newRow("a wide digit is no digit")
            << shown << QStringLiteral("\uFF10\uFF10:00:00") << QStringList{d1, d2, d0, d0, d0, d0} << false;
    }
    void refresh() {
        QFETCH(QStringList, previous);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(bool, frame1);
        // Both pictures go through the same picture() mapping, so the comparison covers every
        // group in the array.
        const SegmentRefresh r = refreshSegments(picture(previous), text);
        QCOMPARE(r.picture, picture(expected));
        QCOMPARE(r.frame1Visible, frame1);
    }
};

// No application object is created, since refreshSegments needs no widgets or event loop.
QTEST_APPLESS_MAIN(TestSevenSegment)
#include "tst_sevensegment.moc"
