// SPDX-License-Identifier: GPL-3.0-or-later
// The display window as the user meets it: pixels read from the rendered window, controls found
// by name, its count as the only input.
#include "app/form1024.h"
#include "app/windows.h"
#include "core/timercount.h"
#include "display/displaywindow.h"
#include "display/layout.h"
#include "fakeplatform.h"
#include "timer/timerpanel.h"
#include "widgets/twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <memory>

using namespace quorvane;

// Lets DisplayVariant be a QTest data column.
Q_DECLARE_METATYPE(quorvane::DisplayVariant)

namespace {

constexpr DisplayVariant kSix1024{DigitCount::Six, WidthClass::W1024};
constexpr DisplayVariant kFour1024{DigitCount::Four, WidthClass::W1024};

// Lit elements, top first, per digit.
const std::map<QString, QChar> kDigits{
    {QStringLiteral("1111110"), u'0'}, {QStringLiteral("0110000"), u'1'}, {QStringLiteral("1101101"), u'2'},
    {QStringLiteral("1111001"), u'3'}, {QStringLiteral("0110011"), u'4'}, {QStringLiteral("1011011"), u'5'},
    {QStringLiteral("1011111"), u'6'}, {QStringLiteral("1110000"), u'7'}, {QStringLiteral("1111111"), u'8'},
    {QStringLiteral("1111011"), u'9'},
};

// The pixel size of the variant's class screen. At this size the window uses its class layout
// unchanged.
QSize classScreen(DisplayVariant v) {
    const TwipsSize t = classScreenTwips(v.width);
    return {twipsToPixels(t.width), twipsToPixels(t.height)};
}

QRect px(const TwipsRect& r) {
    return twipsRect(r.left, r.top, r.width, r.height);
}

// Accepts the full, Medium and Dim reds (255, 192 and 128). It rejects black and the amber (255,
// 160, 0), whose green is over 59.
bool isRed(const QColor& c) {
    return c.red() >= 100 && c.green() < 60 && c.blue() < 60;
}

// A pixel of an element that no other element of the window covers.
QPoint samplePoint(const DisplayGeometry& g, int group, int element) {
    // Tries points along the element's long axis at 0.5, 0.35, 0.65, 0.2 and 0.8 of its length,
    // keeping the first that no other element covers. Example: a bar 100 px wide at x = 10 is
    // first tried at x = 60. All 42 elements of six groups are checked whatever the variant's
    // digit count.
    const QRect own = px(g.segments[group][element]);
    for (double f : {0.5, 0.35, 0.65, 0.2, 0.8}) {
        const QPoint p = own.width() >= own.height()
                             ? QPoint(own.x() + int(own.width() * f), own.center().y())
                             : QPoint(own.center().x(), own.y() + int(own.height() * f));
        bool covered = false;
        for (int og = 0; og < 6; ++og)
            for (int oe = 0; oe < 7; ++oe)
                if ((og != group || oe != element) && px(g.segments[og][oe]).contains(p))
                    covered = true;
        if (!covered)
            return p;
    }
    // Falls back to the centre if every tried point is shared.
    return own.center();
}

// Owns a whole set of windows on a fake platform per test. `fake` and `windows` are declared
// before `display`, so they are built first, and display can bind to a window that windows already
// holds.
class Fixture {
public:
    // The window draws its count's time once its load has run; a time shown before then would
    // be drawn over, so the fixture waits for that first drawing unless told not to.
    enum class Wait { ForFirstDraw, No };
    explicit Fixture(DisplayVariant v, Wait wait = Wait::ForFirstDraw)
        : variant(v), display(windows.display(v)) {
        // Sizing to the class screen keeps the class layout. Other sizes switch to the fitted
        // layout tested in fitsTheAudienceBlock.
        display.resize(classScreen(v));
        // qWaitFor gives up after its default timeout and returns false, which leaves firstDrawn
        // false.
        if (wait == Wait::ForFirstDraw)
            firstDrawn =
                QTest::qWaitFor([this] { return display.shownTime() == windows.count(variant).timeText(); });
    }

    // grab() renders the window even when it is not shown.
    QImage shot() { return display.grab().toImage(); }
    QColor element(const QImage& img, int group, int element) {
        return img.pixelColor(samplePoint(geometryFor(variant), group, element));
    }
    QColor dot(const QImage& img, int index) {
        return img.pixelColor(px(geometryFor(variant).colonDots[index]).center());
    }
    // Every colon dot that lies on the window's screen has this colour.
    bool dotsAre(const QImage& img, const QColor& colour) {
        // Dots whose centre lies outside the image are skipped, so variants that place dots off
        // their screen still pass.
        for (int i = 0; i < 4; ++i)
            if (img.rect().contains(px(geometryFor(variant).colonDots[i]).center()) && dot(img, i) != colour)
                return false;
        return true;
    }

    // The digits the user reads, left to right; '?' where the elements make no digit.
    QString digits() {
        const QImage img = shot();
        QString text;
        // Groups go from the highest used index down to 0, because group 0 is the rightmost digit.
        // Example: with four digits, groups 3, 2, 1, 0 read left to right.
        for (int group = digitCount(variant) - 1; group >= 0; --group) {
            QString lit;
            for (int e = 0; e < 7; ++e)
                lit += isRed(element(img, group, e)) ? u'1' : u'0';
            text += kDigits.count(lit) ? kDigits.at(lit) : QChar(u'?');
        }
        return text;
    }

    void setTimeText(const QString& text) { display.showTime(text); }
    TimerPanel& panel() { return windows.panel(variant); }
    // Looks up the name among the display's children. The result is null when the variant has no
    // such child, and buttonColour and click do not check for that.
    template <typename W = QWidget>
    W* child(const char* name) {
        return display.findChild<W*>(QString::fromLatin1(name));
    }
    QColor buttonColour(const char* name) { return child(name)->palette().color(QPalette::Button); }
    QColor dateColour() { return child("nowtime")->palette().color(QPalette::Text); }
    void click(const char* name) { child<QAbstractButton>(name)->click(); }

    test::FakePlatform fake;
    Windows windows{fake.platform()};
    DisplayVariant variant;
    DisplayWindow& display;
    // Stays false with Wait::No, or when the first drawing did not come in time.
    bool firstDrawn = false;
};

QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list)
        out << QString::fromLatin1(n);
    return out;
}

const QColor kRed255(255, 0, 0);
const QColor kBlackPx(0, 0, 0);
const QColor kGrey128(128, 128, 128);
const QColor kGrey64(64, 64, 64);

} // namespace

class TestDisplayWindow final : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any Fixture, so every window in these tests is built under the C locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void loadsBright() {
        // Skips the wait, so the shot shows the window as loaded, before the count's time is
        // drawn.
        Fixture f(kSix1024, Fixture::Wait::No);
        const QImage img = f.shot();
        for (int g = 0; g < 6; ++g)
            for (int e = 0; e < 7; ++e)
                QCOMPARE(f.element(img, g, e), kRed255); // every group an 8 until the first refresh
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.dot(img, i), kRed255);
        // The selected level button is grey 128 and the others grey 64. At load, Bright is the
        // selected one.
        QCOMPARE(f.buttonColour("Bright1024"), kGrey128);
        QCOMPARE(f.buttonColour("Medium1024"), kGrey64);
        QCOMPARE(f.buttonColour("Dim1024"), kGrey64);
        QCOMPARE(f.dateColour(), QColor(0, 255, 255));
        // Both covers start hidden, and the window itself is not yet shown.
        QVERIFY(f.child("Frame1")->isHidden());
        QVERIFY(f.child("Giantcoverframe")->isHidden());
        QVERIFY(!f.display.isVisible());
    }

    void showsThePanelsText_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("seen");
        QTest::addColumn<bool>("frame1");
        // The rows check how many trailing groups each digit count keeps and when `Frame1` shows.
        QTest::newRow("six digits") << kSix1024 << QStringLiteral("12:34:56") << QStringLiteral("123456")
                                    << false;
        QTest::newRow("hours below ten")
            << kSix1024 << QStringLiteral("09:59:59") << QStringLiteral("095959") << true;
        // Four digits show minutes and seconds only, so 01:00:00 reads 0000.
        QTest::newRow("four digits drop the hours")
            << kFour1024 << QStringLiteral("01:00:00") << QStringLiteral("0000") << true;
        const DisplayVariant two{DigitCount::Two, WidthClass::W1024};
        QTest::newRow("two digits") << two << QStringLiteral("00:00:45") << QStringLiteral("45") << true;
        // Two digits show seconds only, so a whole minute reads 00.
        QTest::newRow("two digits drop the minutes")
            << two << QStringLiteral("00:01:00") << QStringLiteral("00") << true;
    }
    void showsThePanelsText() {
        QFETCH(DisplayVariant, variant);
        QFETCH(QString, text);
        QFETCH(QString, seen);
        QFETCH(bool, frame1);
        Fixture f(variant);
        QVERIFY(f.firstDrawn);
        // The digits are read without waiting, so showTime must repaint within the call.
        f.setTimeText(text);
        QCOMPARE(f.digits(), seen);
        QCOMPARE(f.display.shownTime(), text);
        QCOMPARE(f.child("Frame1")->isVisibleTo(&f.display), frame1);
    }

    void garbledDigitKeepsItsPicture() {
        Fixture f(kSix1024);
        f.setTimeText(QStringLiteral("12:34:56"));
        QTRY_COMPARE(f.digits(), QStringLiteral("123456"));
        // Over 123456, the 'x' and the blank keep the 2 and the 6, and the digit characters
        // overwrite the rest.
        f.setTimeText(QStringLiteral("0x:00:0 "));
        QTRY_COMPARE(f.digits(), QStringLiteral("020006"));
    }

    // Typed into the panel, the time is on the display within the same event, and the count's
    // blinking drives the display's.
    void followsTheCount() {
        Fixture f(kSix1024);
        // The field's text reaches the count and the display in the same event, since digits() is
        // read with no wait. Text2 turns out to hold minutes.
        f.panel().findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("34"));
        QCOMPARE(f.digits(), QStringLiteral("003400"));
        TimerCount& count = f.windows.count(kSix1024);
        // A pre-flash time equal to the shown time makes Start begin blinking at once.
        count.setPreFlashTime(QStringLiteral("00:34:00"));
        count.start();
        QVERIFY(f.display.flash1().isEnabled());
        // Stop must switch off both phase timers and leave the minutes' tens digit lit in full
        // red.
        count.stop();
        QVERIFY(!f.display.flash1().isEnabled() && !f.display.flash2().isEnabled());
        QCOMPARE(f.element(f.shot(), 3, 0), kRed255);
    }

    // The remote's overtime and message reach this window only where the user switched them on:
    // the overtime once the alarm is stopped, in amber; the message as the characters sent.
    void remoteExtrasOnlyWhereSwitchedOn_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("off, as by default") << false;
        QTest::newRow("switched on") << true;
    }
    void remoteExtrasOnlyWhereSwitchedOn() {
        QFETCH(bool, on);
        Fixture f(kSix1024);
        TimerCount& count = f.windows.count(kSix1024);
        // Switches on both the overtime and the message for this window, or neither.
        count.setDisplayExtras(on, on);
        // Markup must reach the band as the literal characters, shown as plain text.
        count.setMessage(QStringLiteral("<b>Wrap up</b> &amp;"), false);
        auto* band = f.child<QLabel>("MessageBand");
        QVERIFY(band);
        QCOMPARE(!band->isHidden(), on);
        QCOMPARE(band->text(), QStringLiteral("<b>Wrap up</b> &amp;"));
        QCOMPARE(band->textFormat(), Qt::PlainText);
        count.setEntry({0, 0, 1});
        count.start();
        // Moves the fake clock past the 1 s entry, so the next tick ends the count and rings.
        f.fake.advance(std::chrono::seconds(2));
        count.onCountTick();
        QVERIFY(count.isRinging());
        count.stop();
        // Overtime begins once the alarm is stopped. The wait allows up to 4 s for it to reach 1.
        f.fake.advance(std::chrono::milliseconds(1500));
        QTRY_VERIFY_WITH_TIMEOUT(count.overtime() >= 1, 4000);
        // The digits' shapes as the screen reader hears them; amber is no red for digits().
        QTRY_COMPARE(f.display.accessibleName(),
                     on ? timeTextOf(count.overtime()) : QStringLiteral("00:00:00"));
        // With extras on, the seconds' tens group shows the overtime in amber. With extras off, it
        // keeps the red zeros.
        QCOMPARE(f.element(f.shot(), 1, 0), on ? QColor(255, 160, 0) : kRed255);
        // Reset must bring back red zeros whether or not overtime was showing.
        count.reset();
        QTRY_COMPARE(f.digits(), QStringLiteral("000000"));
        QCOMPARE(f.element(f.shot(), 1, 0), kRed255);
        count.setMessage(QString(), false);
        // Emptying the message hides the band again.
        QVERIFY(band->isHidden());
    }

    // The dark phase blacks out the digits and the dots; the digits keep changing shape while it
    // blinks; the lit phase comes back full red whatever level was chosen.
    void blinkPhases() {
        Fixture f(kSix1024);
        // Medium is chosen before the blink to show that the lit phase ignores it.
        f.click("Medium1024");
        f.setTimeText(QStringLiteral("12:34:56"));
        QTRY_COMPARE(f.digits(), QStringLiteral("123456"));
        f.display.flash1().setEnabled(true);
        // Emitting timeout steps the phases by hand with no waiting. Each phase disables its own
        // timer and enables the other.
        emit f.display.flash1().timeout();
        QVERIFY(!f.display.flash1().isEnabled());
        QVERIFY(f.display.flash2().isEnabled());
        QImage img = f.shot();
        for (int g = 0; g < 6; ++g)
            for (int e = 0; e < 7; ++e)
                QVERIFY(f.element(img, g, e) == kBlackPx);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.dot(img, i), kBlackPx);

        // While dark, a new time still becomes the shown time, so the lit phase shows 57, not 56.
        f.setTimeText(QStringLiteral("12:34:57"));
        QTRY_COMPARE(f.display.shownTime(), QStringLiteral("12:34:57"));
        emit f.display.flash2().timeout();
        QVERIFY(f.display.flash1().isEnabled());
        QCOMPARE(f.digits(), QStringLiteral("123457"));
        img = f.shot();
        QCOMPARE(f.element(img, 0, 1), kRed255);
        QCOMPARE(f.dot(img, 0), kRed255);
        // The level choice itself survives the blink: the Medium button stays selected and the
        // date keeps Medium's cyan.
        QCOMPARE(f.buttonColour("Medium1024"), kGrey128);
        QCOMPARE(f.dateColour(), QColor(0, 192, 192));
        // Leaves no timer running after the test.
        f.display.flash1().setEnabled(false);
    }

    // Each phase lasts 200 ms: the digits are dark for 200 ms and lit for 200 ms. (A host under
    // load stretches phases, so their length is not measured here; the e2e test reads them off
    // the screen.)
    void blinkPhaseLength_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("ms");
        QTest::newRow("dark phase, until Flash2 lights") << true << 200;
        QTest::newRow("lit phase, until Flash1 darkens") << false << 200;
    }
    void blinkPhaseLength() {
        QFETCH(bool, dark);
        QFETCH(int, ms);
        Fixture f(kSix1024);
        // The dark phase lasts until `Flash2` fires and the lit phase until `Flash1` fires, so
        // each phase's length is the other timer's interval.
        const WindowTimer& next = dark ? f.display.flash2() : f.display.flash1();
        QCOMPARE(next.interval(), std::chrono::milliseconds(ms));
    }

    // On real timers: lit, dark within 200 to 400 ms, lit again; switching `Flash1` off while
    // dark does not end it, since `Flash2` is pending.
    void blinksOnItsTimers() {
        Fixture f(kSix1024);
        f.setTimeText(QStringLiteral("00:00:00"));
        QTRY_COMPARE(f.digits(), QStringLiteral("000000"));
        f.display.flash1().setEnabled(true);
        // Waits on the real timer for the first dark phase.
        QTRY_COMPARE(f.element(f.shot(), 0, 0), kBlackPx);
        f.display.flash1().setEnabled(false);
        // `Flash2` was already pending, so it still relights the digits, and its timeout enables
        // `Flash1` again.
        QTRY_COMPARE(f.element(f.shot(), 0, 0), kRed255);
        QVERIFY(f.display.flash1().isEnabled());
        // Stops the blink so nothing keeps running after the test.
        f.display.showBlinking(false);
    }

    // A pre-flash blink with Dim chosen, ended by the panel's Stop: dark digits come back full red,
    // digits that never went dark keep the level; `StopAlarm` then returns them to Bright.
    void stopEndsTheBlink_data() {
        // ticks is the number of phase timeouts before Stop (odd leaves the digits dark, even
        // leaves them lit). red is the level expected after Stop.
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("stopAlarm");
        QTest::addColumn<int>("red");
        QTest::newRow("before the first dark phase") << 0 << false << 128;
        QTest::newRow("dark showing") << 1 << false << 255;
        QTest::newRow("lit showing") << 2 << false << 255;
        QTest::newRow("then StopAlarm") << 0 << true << 255;
    }
    void stopEndsTheBlink() {
        QFETCH(int, ticks);
        QFETCH(bool, stopAlarm);
        QFETCH(int, red);
        Fixture f(kSix1024);
        TimerCount& count = f.windows.count(kSix1024);
        count.requestBrightness(BrightnessLevel::Dim);
        count.setEntry({0, 0, 30});
        count.setPreFlashTime(QStringLiteral("00:00:30"));
        count.start();
        QVERIFY(f.display.flash1().isEnabled());
        // Before any phase has run, the digits already show Dim's 128.
        QCOMPARE(f.element(f.shot(), 0, 0), QColor(128, 0, 0));
        for (int i = 0; i < ticks; ++i)
            emit(i % 2 ? f.display.flash2() : f.display.flash1()).timeout();
        count.stop();
        QVERIFY(!f.display.flash1().isEnabled());
        QVERIFY(!f.display.flash2().isEnabled());
        if (stopAlarm)
            f.click("StopAlarm");
        const QImage img = f.shot();
        // With no dark phase, the digits keep 128. Once they have gone dark, Stop relights them at
        // 255. StopAlarm also gives 255.
        QCOMPARE(f.element(img, 0, 0), QColor(red, 0, 0));
        QCOMPARE(f.dot(img, 3), QColor(red, 0, 0));
        // Only StopAlarm deselects Dim. Stop leaves Dim's button selected.
        QCOMPARE(f.buttonColour("Dim1024"), stopAlarm ? kGrey64 : kGrey128); // Stop is no level reset
    }

    void levels_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("red");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("cyan");
        const DisplayVariant four1400{DigitCount::Four, WidthClass::W1400};
        const DisplayVariant four1600{DigitCount::Four, WidthClass::W1600};
        // Each row lists the buttons clicked in order. It then gives the red of the digits and
        // dots, the button expected selected, and the date's cyan.
        QTest::newRow("dim then medium")
            << kSix1024 << names({"Dim1024", "Medium1024"}) << 192 << QStringLiteral("Medium1024") << 192;
        // On this variant Medium changes the red to 192 but leaves Bright shown as the selected
        // button.
        QTest::newRow("medium keeps the buttons")
            << four1400 << names({"Bright1280", "Medium1280"}) << 192 << QStringLiteral("Bright1280") << 192;
        // The 1600 window uses the buttons named for 1280. Dim acts on digits, dots and date
        // alike.
        QTest::newRow("dim acts everywhere")
            << four1600 << names({"Dim1280"}) << 128 << QStringLiteral("Dim1280") << 128;
    }
    void levels() {
        QFETCH(DisplayVariant, variant);
        QFETCH(QStringList, clicks);
        QFETCH(int, red);
        QFETCH(QString, selected);
        QFETCH(int, cyan);
        Fixture f(variant);
        for (const QString& name : clicks)
            f.click(qPrintable(name));
        const QImage img = f.shot();
        QCOMPARE(f.element(img, 0, 1), QColor(red, 0, 0));
        QCOMPARE(f.dot(img, 2), QColor(red, 0, 0));
        // Level buttons are found by their text, because the object names vary by variant.
        for (auto* b : f.display.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Bright") || b->text() == QLatin1String("Medium") ||
                b->text() == QLatin1String("Dim"))
                QCOMPARE(b->palette().color(QPalette::Button),
                         b->objectName() == selected ? kGrey128 : kGrey64);
        QCOMPARE(f.dateColour(), QColor(0, cyan, cyan));
    }

    void mediumShowsPicture1() {
        Fixture f(kFour1024);
        QWidget* picture = f.child("Picture1");
        // Shown at load before any level has been chosen. Medium keeps it shown, Bright hides it,
        // and Dim leaves it hidden.
        QVERIFY(picture->isVisibleTo(&f.display)); // shown by design until a level touches it
        f.click("Medium1024");
        QVERIFY(picture->isVisibleTo(&f.display));
        f.click("Bright1024");
        QVERIFY(!picture->isVisibleTo(&f.display));
        f.click("Medium1024");
        f.click("Dim1024");
        QVERIFY(!picture->isVisibleTo(&f.display));
    }

    void stopAlarmResets_data() {
        QTest::addColumn<DisplayVariant>("variant");
        // levelReset: StopAlarm deselects Dim. coverReset: StopAlarm writes "Start" into the cover
        // text.
        QTest::addColumn<bool>("levelReset");
        QTest::addColumn<bool>("coverReset");
        QTest::newRow("SixDigit1024") << kSix1024 << true << true;
        QTest::newRow("SixDigit1400") << DisplayVariant{DigitCount::Six, WidthClass::W1400} << false << false;
        QTest::newRow("TwoDigit1024 acts too")
            << DisplayVariant{DigitCount::Two, WidthClass::W1024} << false << false;
        QTest::newRow("TwoDigit1280") << DisplayVariant{DigitCount::Two, WidthClass::W1280} << true << false;
        QTest::newRow("FourDigit1024") << kFour1024 << true << true;
    }
    void stopAlarmResets() {
        QFETCH(DisplayVariant, variant);
        QFETCH(bool, levelReset);
        QFETCH(bool, coverReset);
        Fixture f(variant);
        // Takes the first child whose name begins with "Dim". The variants name these buttons
        // differently.
        const QString dim = f.display.findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^Dim")))
                                .at(0)
                                ->objectName();
        f.click(qPrintable(dim));
        // Setalarm must disable both itself and Silence1 before StopAlarm is tested.
        f.click("Setalarm");
        QVERIFY(!f.child("Setalarm")->isEnabled());
        QVERIFY(!f.child("Silence1")->isEnabled());
        f.display.flash1().setEnabled(true);
        // After one `Flash1` timeout the digits are dark and `Flash2` is pending.
        emit f.display.flash1().timeout(); // dark showing, lit pending

        // In every row, StopAlarm ends both phases, relights the digits at full red and enables
        // both buttons again. Only the level and cover resets differ between rows.
        f.click("StopAlarm");
        QVERIFY(!f.display.flash1().isEnabled());
        QVERIFY(!f.display.flash2().isEnabled());
        QVERIFY(f.child("Setalarm")->isEnabled());
        QVERIFY(f.child("Silence1")->isEnabled());
        const QImage img = f.shot();
        QCOMPARE(f.element(img, 0, 0), kRed255);
        QVERIFY(f.dotsAre(img, kRed255));
        QCOMPARE(f.buttonColour(qPrintable(dim)), levelReset ? kGrey64 : kGrey128);
        // Even where the level is reset, the date keeps Dim's cyan of 128.
        QCOMPARE(f.dateColour(), QColor(0, 128, 128)); // the date keeps the chosen level
        QCOMPARE(f.child<QTextEdit>("Alarmcoverstarttext")->toPlainText(),
                 coverReset ? QStringLiteral("Start") : QString());
        // Only variants that have Picture1 are checked.
        if (QWidget* picture = f.child("Picture1"))
            QVERIFY(picture->isHidden());
    }

    void alarmCover_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<bool>("acts");
        QTest::newRow("SixDigit1024") << kSix1024 << true;
        QTest::newRow("SixDigit640 has no handlers")
            << DisplayVariant{DigitCount::Six, WidthClass::W640} << false;
    }
    void alarmCover() {
        QFETCH(DisplayVariant, variant);
        QFETCH(bool, acts);
        Fixture f(variant);
        // The window must be shown and exposed before a mouse click can reach it.
        f.display.showDisplay();
        QVERIFY(QTest::qWaitForWindowExposed(&f.display));
        auto* startText = f.child<QTextEdit>("Alarmcoverstarttext");
        // Where handlers exist, clicking the start text hides both it and the cover. On the 640
        // window, nothing changes.
        QTest::mouseClick(startText->viewport(), Qt::LeftButton);
        QCOMPARE(f.child("Alarmcover")->isHidden(), acts);
        QCOMPARE(startText->isHidden(), acts);
        // Alarmcoverbtn shows the cover and its text in both rows.
        f.click("Alarmcoverbtn");
        QVERIFY(!f.child("Alarmcover")->isHidden());
        QVERIFY(!startText->isHidden());
    }

    void activationBringsThePanel_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<bool>("up");
        // focus names the panel field expected to take focus. hidden lists the panel controls
        // expected hidden for that mode and variant.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("down") << kSix1024 << false << QStringLiteral("Text3") << QStringList{};
        QTest::newRow("up, six digits")
            << kSix1024 << true << QStringLiteral("Text4")
            << names({"Text3", "Text2", "Label2", "Label6", "Text1", "Label4", "Label5"});
        QTest::newRow("up, TwoDigit1400")
            << DisplayVariant{DigitCount::Two, WidthClass::W1400} << true << QStringLiteral("Text4")
            << names({"Text3", "Label2", "Label6", "Label10"});
        QTest::newRow("up, FourDigit1024 has no cover")
            << kFour1024 << true << QStringLiteral("Text4")
            << names({"Text3", "Text2", "Label2", "Label6", "Text1", "Label4", "Label5"});
    }
    void activationBringsThePanel() {
        QFETCH(DisplayVariant, variant);
        QFETCH(bool, up);
        QFETCH(QString, focus);
        QFETCH(QStringList, hidden);
        Fixture f(variant);
        // This launcher radio button sets the count to up, which changes both the focused field
        // and the hidden fields.
        f.windows.launcher().findChild<QRadioButton*>(QStringLiteral("Countupdn"))->setChecked(up);
        f.display.showDisplay();
        // Showing the display brings its panel up, and focus lands in the panel, not the display.
        QTRY_VERIFY(f.panel().isVisible());
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     focus);
        QCOMPARE(QApplication::focusWidget()->window(), &f.panel());
        // Variants with a giant cover show it on activation.
        if (QWidget* cover = f.child("Giantcoverframe"))
            QVERIFY(cover->isVisible());
        for (const QString& name : hidden)
            QVERIFY2(f.panel().findChild<QWidget*>(name)->isHidden(), qPrintable(name));
        // The shown display fills the whole screen it is on.
        QCOMPARE(f.display.geometry(), f.display.screen()->geometry());
    }

    void resize_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<QString>("normalTitle");
        QTest::addColumn<bool>("enablesSetalarm");
        QTest::newRow("SixDigit1024") << kSix1024 << QStringLiteral("Time Left") << false;
        QTest::newRow("TwoDigit640") << DisplayVariant{DigitCount::Two, WidthClass::W640} << QString()
                                     << true;
    }
    void resize() {
        QFETCH(DisplayVariant, variant);
        QFETCH(QString, normalTitle);
        QFETCH(bool, enablesSetalarm);
        Fixture f(variant);
        f.display.showDisplay();
        // A full-screen window has an empty title.
        QTRY_VERIFY(f.display.windowState() & Qt::WindowFullScreen);
        QCOMPARE(f.display.windowTitle(), QString());
        f.click("Setalarm");
        // Leaving full screen sets the variant's title, empty for the 640 window. On the 640
        // window it also enables Setalarm again.
        f.display.showNormal();
        QTRY_COMPARE(f.display.windowTitle(), normalTitle);
        QCOMPARE(f.child("Setalarm")->isEnabled(), enablesSetalarm);
    }

    // Any size but the class screen's: the digits, dots and captions alone, as large as fits,
    // centred, clear of the panel's band; the lower band and the covers below the edge.
    void fitsTheAudienceBlock_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<QSize>("size");
        // band is the height of a panel frame placed along the window's bottom edge. Zero means no
        // panel.
        QTest::addColumn<int>("band");
        const DisplayVariant six1600{DigitCount::Six, WidthClass::W1600};
        const DisplayVariant two1024{DigitCount::Two, WidthClass::W1024};
        QTest::newRow("SixDigit1600 on 1920x1080") << six1600 << QSize(1920, 1080) << 0;
        QTest::newRow("SixDigit1600 over a panel") << six1600 << QSize(1920, 1080) << 300;
        QTest::newRow("TwoDigit1024 with its parked groups, 1366x768") << two1024 << QSize(1366, 768) << 260;
        QTest::newRow("FourDigit1024 smaller than its class") << kFour1024 << QSize(800, 600) << 0;
        QTest::newRow("SixDigit1024 wider and taller than its class") << kSix1024 << QSize(1280, 1440) << 300;
    }
    void fitsTheAudienceBlock() {
        QFETCH(DisplayVariant, variant);
        QFETCH(QSize, size);
        QFETCH(int, band);
        Fixture f(variant);
        f.display.resize(size);
        if (band > 0) {
            const QPoint origin = f.display.mapToGlobal(QPoint(0, 0));
            // The panel frame is in global coordinates: 700 px wide, 500 px in from the left,
            // touching the bottom.
            f.display.setPanelFrame(QRect(origin.x() + 500, origin.y() + size.height() - band, 700, band));
        }
        // 88:88:88 lights every element, so the red box spans the whole block of digits, dots and
        // captions.
        f.setTimeText(QStringLiteral("88:88:88"));
        const QImage img = f.shot();
        // A null QRect joined with a pixel becomes that pixel, so the loop ends with the bounding
        // box of all red.
        QRect red;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (isRed(img.pixelColor(x, y)))
                    red |= QRect(x, y, 1, 1);
        QVERIFY(!red.isEmpty());
        const int left = red.left();
        // The right margin is counted from the last column. The two margins may differ by 2 px to
        // allow for rounding.
        const int right = img.width() - 1 - red.right();
        QVERIFY2(qAbs(left - right) <= 2, qPrintable(QStringLiteral("margins %1 / %2").arg(left).arg(right)));
        QVERIFY(red.top() > 0 && red.bottom() < img.height() - 1);
        // Large: most of the width or of the room above the band.
        QVERIFY2(red.width() >= 0.8 * size.width() || red.height() >= 0.55 * (size.height() - band),
                 qPrintable(QStringLiteral("%1x%2").arg(red.width()).arg(red.height())));
        // The digit 8's upper left bar of the leftmost group stands above the band.
        const int lowestDigitRow = [&] {
            // Two columns inside the leftmost red, the lowest red row belongs to the leftmost
            // digit's lower part.
            int row = -1;
            const int x = red.left() + 2;
            for (int y = 0; y < img.height(); ++y)
                if (isRed(img.pixelColor(x, y)))
                    row = y;
            return row;
        }();
        QVERIFY(lowestDigitRow >= 0);
        // That row must lie above the top of the panel frame.
        if (band > 0)
            QVERIFY2(lowestDigitRow < size.height() - band, qPrintable(QString::number(lowestDigitRow)));
        // Controls that exist in the variant must sit at or below the bottom edge of the window.
        for (const char* name : {"Minimize", "StopAlarm", "nowtime", "Giantcoverframe"})
            if (QWidget* w = f.child(name))
                QVERIFY2(w->geometry().top() >= size.height(), name);
    }

    // As wide as its class screen and taller: the class layout as it is, the lower band on the
    // screen below the class screen's edge, where it takes clicks.
    void tallerScreenKeepsTheBand() {
        Fixture f(kSix1024);
        f.display.resize(1024, 1440);
        // Because the width equals the class screen, the class layout is kept and the panel frame
        // has no effect.
        f.display.setPanelFrame(f.display.geometry().adjusted(200, 1200, -200, 0)); // taken no notice of
        const DisplayGeometry& g = geometryFor(kSix1024);
        // Band controls keep their class-layout twips positions below the class screen's edge, on
        // the taller window.
        QCOMPARE(f.child("StopAlarm")->geometry(), px({9780, 19950, 2370, 1620}));
        QCOMPARE(f.child("Dim1024")->geometry(), px({8625, 18795, 765, 375}));
        QCOMPARE(f.child("Minimize")->geometry(), px({4290, 18000, 2355, 330}));
        // StopAlarm lies fully inside the window, so it can take clicks.
        QVERIFY(f.display.rect().contains(f.child("StopAlarm")->geometry()));
        f.setTimeText(QStringLiteral("88:88:88"));
        const QImage img = f.shot();
        // The first and last groups are still lit at their class positions.
        QVERIFY(isRed(img.pixelColor(samplePoint(g, 0, 1))));
        QVERIFY(isRed(img.pixelColor(samplePoint(g, 5, 4))));
        // The level buttons still work in this layout: Dim turns the digits to 128.
        f.click("Dim1024");
        QCOMPARE(f.element(f.shot(), 0, 1), QColor(128, 0, 0));
    }

    void minimizeLeavesThePanel() {
        Fixture f(kSix1024);
        f.windows.launcher().show();
        f.display.showDisplay();
        QTRY_VERIFY(f.panel().isVisible());
        // Minimize minimizes only the display. The launcher stays hidden and the panel stays up.
        f.click("Minimize");
        QVERIFY(f.display.windowState() & Qt::WindowMinimized);
        QVERIFY(!f.windows.launcher().isVisible());
        QVERIFY(f.panel().isVisible());
    }

    // Closed while its panel lives, the window comes back with the load colours when the panel's
    // Reset shows it; the count goes on meanwhile.
    void picture1ClosesAndThePanelRecreates() {
        Fixture f(kFour1024);
        f.display.showDisplay();
        QTRY_VERIFY(f.panel().isVisible());
        const QPointer<DisplayWindow> first = &f.display;
        // Clicking Picture1 closes the window and deletes it, which the QPointer observes as null.
        QTest::mouseClick(f.child("Picture1"), Qt::LeftButton);
        QTRY_VERIFY(first.isNull());
        QVERIFY(!f.windows.launcher().isVisible());
        QVERIFY(f.panel().isVisible());

        // No display exists for the variant until the panel's Reset builds a new one and shows it.
        QVERIFY(!f.windows.existingDisplay(kFour1024));
        f.panel().reset();
        DisplayWindow* again = f.windows.existingDisplay(kFour1024);
        QVERIFY(again && again->isVisible());
        // The new window starts with Bright selected, whatever level was chosen before.
        QCOMPARE(again->findChild<QWidget*>(QStringLiteral("Bright1024"))->palette().color(QPalette::Button),
                 kGrey128);
    }

    void dateOneSecondAfterLoad() {
        Fixture f(kSix1024);
        auto* nowtime = f.child<QLineEdit>("nowtime");
        // The date is empty at load. It is filled about a second later in the MM/dd/yyyy form,
        // within QTRY's default wait.
        QCOMPARE(nowtime->text(), QString());
        QTRY_VERIFY(!nowtime->text().isEmpty());
        QCOMPARE(nowtime->text(), QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
    }
};

// Creates a full application, because the tests show windows and wait on real timers.
QTEST_MAIN(TestDisplayWindow)
#include "tst_displaywindow.moc"
