// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen of each width class shows of its three display windows, worked out from the
// geometry rows alone: the digits, dots and unit names the user must see, nothing else.

#include "display/layout.h"
#include "widgets/twips.h"

#include <QTest>
#include <algorithm>
#include <vector>

using namespace quorvane;

namespace {

// Overlap of two rectangles, taking the larger left and top and the smaller right and bottom. When
// the two don't meet, the width or height is clamped to zero rather than going negative, so
// isEmpty catches it. Example: {0,0,10,10} with {5,5,10,10} gives {5,5,5,5}, and {0,0,10,10} with
// {20,0,5,5} gives {20,0,0,5}.
TwipsRect intersection(const TwipsRect& a, const TwipsRect& b) {
    const int l = std::max(a.left, b.left), t = std::max(a.top, b.top);
    const int r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
    return {l, t, std::max(0, r - l), std::max(0, btm - t)};
}

// A zero or negative side counts as empty, which is how intersection marks rectangles that only
// touch or miss.
bool isEmpty(const TwipsRect& r) {
    return r.width <= 0 || r.height <= 0;
}

// r less cut, as up to four rectangles.
std::vector<TwipsRect> minus(const TwipsRect& r, const TwipsRect& cut) {
    // When the cut misses r, r itself is the single piece returned.
    const TwipsRect in = intersection(r, cut);
    if (isEmpty(in))
        return {r};
    std::vector<TwipsRect> out;
    const auto add = [&](TwipsRect piece) {
        if (!isEmpty(piece))
            out.push_back(piece);
    };
    // Full-width strips above and below the overlap come first, then left and right pieces only as
    // tall as the overlap, so no two pieces overlap. Example: {0,0,10,10} less {4,4,2,2} gives
    // {0,0,10,4}, {0,6,10,4}, {0,4,4,2} and {6,4,4,2}. A cut covering all of r leaves an empty
    // vector.
    add({r.left, r.top, r.width, in.top - r.top});
    add({r.left, in.bottom(), r.width, r.bottom() - in.bottom()});
    add({r.left, in.top, in.left - r.left, in.height});
    add({in.right(), in.top, r.right() - in.right(), in.height});
    return out;
}

// Whether any part of r lies on the screen outside every cover.
bool showsAnything(const TwipsRect& r, const TwipsRect& screen, const std::vector<TwipsRect>& covers) {
    // Only the on-screen part of r is considered; a rectangle wholly off the screen shows nothing
    // before any cover is tried.
    std::vector<TwipsRect> left{intersection(r, screen)};
    if (isEmpty(left.front()))
        return false;
    // Each cover is subtracted in turn from every piece still left, so several covers that
    // together hide r also count as hiding it, even when none hides it alone.
    for (const TwipsRect& c : covers) {
        std::vector<TwipsRect> next;
        for (const TwipsRect& piece : left)
            for (const TwipsRect& p : minus(piece, c))
                next.push_back(p);
        left = std::move(next);
    }
    return !left.empty();
}

// Whether all of r lies on the screen with no cover over any of it.
bool wholeAndClear(const TwipsRect& r, const TwipsRect& screen, const std::vector<TwipsRect>& covers) {
    // The clip must leave r unchanged, so r lies wholly on the screen. No cover may overlap any of
    // it, though a cover that only shares an edge has a zero-size intersection and is allowed.
    return intersection(r, screen) == r &&
           std::none_of(covers.begin(), covers.end(),
                        [&](const TwipsRect& c) { return !isEmpty(intersection(r, c)); });
}

// The class screen sits at the origin, sized by classScreenTwips for the variant's width.
TwipsRect screenOf(DisplayVariant v) {
    const TwipsSize s = classScreenTwips(v.width);
    return {0, 0, s.width, s.height};
}

// Smallest rectangle holding every bar of a digit. It is seeded from g[0], so the group must have
// at least one rectangle.
TwipsRect bounds(const SegmentGroupRects& g) {
    int l = g[0].left, t = g[0].top, r = g[0].right(), b = g[0].bottom();
    for (const TwipsRect& e : g) {
        l = std::min(l, e.left);
        t = std::min(t, e.top);
        r = std::max(r, e.right());
        b = std::max(b, e.bottom());
    }
    return {l, t, r - l, b - t};
}

// One painted thing under the name the expected lists use. A digit carries all its segment bars;
// every other item carries one rectangle.
struct Item {
    QString name;
    std::vector<TwipsRect> parts;
};

// Segment groups 0 to 5 become Seg1 to Seg6, and the four colon dots become Shape1(0) to
// Shape1(3). The hours, minutes and far labels are added only when the geometry has them. "far
// Seconds" is in no expected list, so whenever it exists it must be fully hidden.
std::vector<Item> paintedItems(const DisplayGeometry& g) {
    std::vector<Item> items;
    for (int i = 0; i < 6; ++i)
        items.push_back({QStringLiteral("Seg%1").arg(i + 1), {g.segments[i].begin(), g.segments[i].end()}});
    for (int i = 0; i < 4; ++i)
        items.push_back({QStringLiteral("Shape1(%1)").arg(i), {g.colonDots[i]}});
    if (g.hours)
        items.push_back({QStringLiteral("Hours"), {g.hours->rect}});
    if (g.minutes)
        items.push_back({QStringLiteral("Minutes"), {g.minutes->rect}});
    items.push_back({QStringLiteral("Seconds"), {g.seconds.rect}});
    if (g.farLabel7)
        items.push_back({QStringLiteral("far Seconds"), {g.farLabel7->rect}});
    return items;
}

// Every optional cover that exists in this geometry is included, plus frame1 only when the caller
// says it is up.
std::vector<TwipsRect> coversOf(const DisplayGeometry& g, bool frame1Shown) {
    std::vector<TwipsRect> covers;
    for (const auto& c : {g.giantCoverFrame, g.frame2, g.picture1, g.text1})
        if (c)
            covers.push_back(*c);
    if (frame1Shown)
        covers.push_back(g.frame1);
    return covers;
}

// A two-digit count shows only its first two digit groups and the seconds name, with no colon
// dots.
const QStringList kTwoSeen{QStringLiteral("Seg1"), QStringLiteral("Seg2"), QStringLiteral("Seconds")};
// A four-digit count shows two of the four dots: 2 and 3 here, while the 1024 class shows 0 and 1
// instead.
const QStringList kFourSeen{QStringLiteral("Seg1"),      QStringLiteral("Seg2"),
                            QStringLiteral("Seg3"),      QStringLiteral("Seg4"),
                            QStringLiteral("Shape1(2)"), QStringLiteral("Shape1(3)"),
                            QStringLiteral("Minutes"),   QStringLiteral("Seconds")};
const QStringList kFour1024Seen{QStringLiteral("Seg1"),      QStringLiteral("Seg2"),
                                QStringLiteral("Seg3"),      QStringLiteral("Seg4"),
                                QStringLiteral("Shape1(0)"), QStringLiteral("Shape1(1)"),
                                QStringLiteral("Minutes"),   QStringLiteral("Seconds")};
const QStringList kSixSeen{
    QStringLiteral("Seg1"),      QStringLiteral("Seg2"),      QStringLiteral("Seg3"),
    QStringLiteral("Seg4"),      QStringLiteral("Seg5"),      QStringLiteral("Seg6"),
    QStringLiteral("Shape1(0)"), QStringLiteral("Shape1(1)"), QStringLiteral("Shape1(2)"),
    QStringLiteral("Shape1(3)"), QStringLiteral("Hours"),     QStringLiteral("Minutes"),
    QStringLiteral("Seconds")};

// Lists are sorted and joined before comparison, so painting order doesn't matter and a failure
// prints both sides as readable text.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// One row per variant, named by its display window. The tests look the variant up again with
// kAllVariants[index], so the index must follow that array's order.
void addVariantRows() {
    QTest::addColumn<int>("index");
    for (DisplayVariant v : kAllVariants)
        QTest::newRow(qPrintable(displayWindowName(v))) << int(variantIndex(v));
}

} // namespace

class TestLayout final : public QObject {
    Q_OBJECT

private slots:
    // The rest of this test measures against these screens.
    void classScreens_data() {
        // Each class screen is 15 twips per pixel in both directions. For example, 640 × 15 = 9600
        // and 480 × 15 = 7200, while 1280 gives 19200 wide and 1024 × 15 = 15360 high.
        QTest::addColumn<int>("widthClass");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("640") << 640 << 9600 << 7200;
        QTest::newRow("800") << 800 << 12000 << 9000;
        QTest::newRow("1024") << 1024 << 15360 << 11520;
        QTest::newRow("1280") << 1280 << 19200 << 15360;
        QTest::newRow("1400") << 1400 << 21000 << 15750;
        QTest::newRow("1600") << 1600 << 24000 << 18000;
    }
    void classScreens() {
        QFETCH(int, widthClass);
        QFETCH(int, width);
        QFETCH(int, height);
        // The row's number is cast straight to WidthClass, so each enumerator must hold its pixel
        // width.
        const TwipsSize s = classScreenTwips(static_cast<WidthClass>(widthClass));
        QCOMPARE(s.width, width);
        QCOMPARE(s.height, height);
    }

    void whatTheClassScreenShows_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("seen");
        for (DisplayVariant v : kAllVariants) {
            // The four-digit 1024 variant is the only one given its own expected list.
            const bool four1024 = v == DisplayVariant{DigitCount::Four, WidthClass::W1024};
            const QStringList seen = v.digits == DigitCount::Two   ? kTwoSeen
                                     : v.digits == DigitCount::Six ? kSixSeen
                                     : four1024                    ? kFour1024Seen
                                                                   : kFourSeen;
            QTest::newRow(qPrintable(displayWindowName(v))) << int(variantIndex(v)) << seen;
        }
    }
    // Frame1 is up after every refresh of a text below "10", which is every text of a two- or
    // four-digit count; only a six-digit count reaches hours 10 and takes it down.
    void whatTheClassScreenShows() {
        QFETCH(int, index);
        QFETCH(QStringList, seen);
        const DisplayVariant v = kAllVariants[std::size_t(index)];
        const DisplayGeometry& g = geometryFor(v);
        const TwipsRect screen = screenOf(v);

        // Frame1 is always tried up, and six-digit variants are also tried with it down. Both
        // states must give the same seen list.
        std::vector<bool> frame1States{true};
        if (v.digits == DigitCount::Six)
            frame1States.push_back(false);
        for (bool frame1Shown : frame1States) {
            const std::vector<TwipsRect> covers = coversOf(g, frame1Shown);
            QStringList anyPart, whole;
            // anyPart collects items with any visible area, and whole collects items whose every
            // part is fully on screen and uncovered. Since both must equal seen, every item is
            // either wholly shown or wholly hidden, and none is half covered.
            for (const Item& item : paintedItems(g)) {
                if (std::any_of(item.parts.begin(), item.parts.end(),
                                [&](const TwipsRect& r) { return showsAnything(r, screen, covers); }))
                    anyPart << item.name;
                if (std::all_of(item.parts.begin(), item.parts.end(),
                                [&](const TwipsRect& r) { return wholeAndClear(r, screen, covers); }))
                    whole << item.name;
            }
            QCOMPARE(sorted(anyPart).join(u' '), sorted(seen).join(u' '));
            QCOMPARE(sorted(whole).join(u' '), sorted(seen).join(u' '));
        }
    }

    // Each unit name stands under its digit pair.
    void unitNamesUnderTheirPairs_data() { addVariantRows(); }
    void unitNamesUnderTheirPairs() {
        QFETCH(int, index);
        const DisplayGeometry& g = geometryFor(kAllVariants[std::size_t(index)]);
        // A missing label is skipped. The label's top must be at or below the lower bottom edge of
        // the pair, and its horizontal centre strictly inside the pair's span. Example: a tens
        // left of 1000, a units right of 5000 and a label {2000,…,1000 wide} give centre 2500,
        // which passes.
        const auto check = [&](const std::optional<LabelPlace>& unit, int tens, int units) {
            if (!unit)
                return;
            const TwipsRect left = bounds(g.segments[std::size_t(tens)]);
            const TwipsRect right = bounds(g.segments[std::size_t(units)]);
            const int centre = unit->rect.left + unit->rect.width / 2;
            QVERIFY(unit->rect.top >= std::max(left.bottom(), right.bottom()));
            QVERIFY(centre > left.left && centre < right.right());
        };
        // Groups are numbered from the right: groups 0 and 1 hold the seconds pair, 2 and 3 the
        // minutes, and 4 and 5 the hours, with the higher index as the tens digit.
        check(g.hours, 5, 4);
        check(g.minutes, 3, 2);
        check(g.seconds, 1, 0);
    }

    void digitSizes_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("widthTwips");
        QTest::addColumn<int>("heightTwips");
        QTest::addColumn<int>("widthPixels");
        QTest::addColumn<int>("heightPixels");
        // Six-digit 1024 groups measure 2220 × 4410 twips, which is 148 × 294 pixels at 15 twips
        // per pixel. The two-digit rows pass -1 so the pixel checks are skipped.
        const int six = int(variantIndex({DigitCount::Six, WidthClass::W1024}));
        const int two = int(variantIndex({DigitCount::Two, WidthClass::W1024}));
        for (int group = 0; group < 6; ++group)
            QTest::addRow("SixDigit1024 Seg%d", group + 1) << six << group << 2220 << 4410 << 148 << 294;
        for (int group = 0; group < 2; ++group)
            QTest::addRow("TwoDigit1024 Seg%d", group + 1) << two << group << 4000 << 7000 << -1 << -1;
    }
    void digitSizes() {
        QFETCH(int, index);
        QFETCH(int, group);
        QFETCH(int, widthTwips);
        QFETCH(int, heightTwips);
        QFETCH(int, widthPixels);
        QFETCH(int, heightPixels);
        const TwipsRect b =
            bounds(geometryFor(kAllVariants[std::size_t(index)]).segments[std::size_t(group)]);
        QCOMPARE(b.width, widthTwips);
        // QEXPECT_FAIL applies only to the next comparison of the named row, and Continue lets the
        // test carry on past it. That is why it is repeated before the pixel height check.
        QEXPECT_FAIL("SixDigit1024 Seg6", "its bottom bar is placed 15 twips above the other digits'",
                     Continue);
        QCOMPARE(b.height, heightTwips);
        if (widthPixels < 0)
            return;
        // Pixel size comes from converting the twips bounds with twipsRect.
        const QRect px = twipsRect(b.left, b.top, b.width, b.height);
        QCOMPARE(px.width(), widthPixels);
        QEXPECT_FAIL("SixDigit1024 Seg6", "its bottom bar is placed 15 twips above the other digits'",
                     Continue);
        QCOMPARE(px.height(), heightPixels);
    }

    // Buttons, date and alarm controls stay below a screen of the class or under the big cover,
    // and the window's copy of the time text stays off it.
    void lowerBandOffTheClassScreen_data() { addVariantRows(); }
    void lowerBandOffTheClassScreen() {
        QFETCH(int, index);
        const DisplayVariant v = kAllVariants[std::size_t(index)];
        const DisplayGeometry& g = geometryFor(v);
        const TwipsRect screen = screenOf(v);
        // Only the giant cover may hide the lower band; the other covers are not counted here.
        std::vector<TwipsRect> cover;
        if (g.giantCoverFrame)
            cover.push_back(*g.giantCoverFrame);
        const std::pair<const char*, TwipsRect> band[]{
            {"Minimize", g.minimize},
            {"Bright", g.bright},
            {"Medium", g.medium},
            {"Dim", g.dim},
            {"StopAlarm", g.stopAlarm},
            {"Setalarm", g.setAlarm},
            {"Silence1", g.silence1},
            {"nowtime", g.nowtime},
            {"Label2", g.label2},
            {"Alarmcover", g.alarmCover},
            {"Alarmcovershape", g.alarmCoverShape},
            {"Alarmcoverstart", g.alarmCoverStart},
            {"Alarmcoverstarttext", g.alarmCoverStartText},
            {"Alarmcoverbtn", g.alarmCoverBtn},
        };
        // Each control must have a real size and show nothing of itself on the class screen. It
        // therefore lies past the screen's edges, under the giant cover, or split between the two.
        for (const auto& [name, r] : band) {
            QVERIFY2(r.width > 0 && r.height > 0, name);
            QVERIFY2(!showsAnything(r, screen, cover), name);
        }
        const TwipsRect l1 = g.label1;
        // Label1 passes if it is hidden, or if it ends within the first 120 twips across or down,
        // which is 8 pixels at 15 twips per pixel.
        QVERIFY(g.label1Hidden || l1.right() <= 120 || l1.bottom() <= 120);
    }

    // Pinned rectangles for one variant. Every top is at least 14175 twips, which is below the
    // 11520-twip height of the 1024 class screen.
    void sixDigit1024LowerBand() {
        const DisplayGeometry& g = geometryFor({DigitCount::Six, WidthClass::W1024});
        QCOMPARE(g.silence1, (TwipsRect{4125, 14205, 1875, 255}));
        QCOMPARE(g.nowtime, (TwipsRect{6615, 14205, 1755, 300}));
        QCOMPARE(g.label2, (TwipsRect{6660, 14175, 1905, 405}));
        QCOMPARE(g.label3, (TwipsRect{3030, 14220, 3285, 285}));
        QCOMPARE(g.label5, (TwipsRect{465, 17925, 2055, 375}));
        QCOMPARE(g.minimize, (TwipsRect{4290, 18000, 2355, 330}));
        QCOMPARE(g.alarmCover, (TwipsRect{3240, 18120, 9525, 1710}));
        QCOMPARE(g.alarmCoverStartText, (TwipsRect{7800, 18210, 1890, 600}));
        QCOMPARE(g.setAlarm, (TwipsRect{4185, 18510, 2370, 1125}));
        QCOMPARE(g.alarmCoverBtn, (TwipsRect{11520, 18525, 2370, 300}));
        QCOMPARE(g.alarmCoverStart, (TwipsRect{6780, 18570, 3270, 795}));
        QCOMPARE(g.alarmCoverShape, (TwipsRect{3150, 18630, 10845, 2295}));
        QCOMPARE(g.bright, (TwipsRect{6945, 18795, 765, 375}));
        QCOMPARE(g.medium, (TwipsRect{7785, 18795, 765, 375}));
        QCOMPARE(g.dim, (TwipsRect{8625, 18795, 765, 375}));
        QCOMPARE(g.stopAlarm, (TwipsRect{9780, 19950, 2370, 1620}));
    }
};

// The test runs without creating a QApplication. The moc include supplies the Q_OBJECT code for a
// class declared in this source file.
QTEST_APPLESS_MAIN(TestLayout)
#include "tst_layout.moc"
