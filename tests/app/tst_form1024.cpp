// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1024.h"
#include "app/windows.h"
#include "fakeplatform.h"
#include "platform/windowtimer.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <memory>

using namespace quorvane;
using quorvane::test::FakePlatform;
using quorvane::test::ShownMessage;

// PowerState is declared so that power rows can carry it in QTest columns.
Q_DECLARE_METATYPE(quorvane::PowerState)

namespace {

// A launcher started on the fake platform. The mouse goes through the window, so whatever lies on
// top at a place (a cover, say) is what gets the click, as on a screen.
struct Launcher {
    // The fake is set up before start() builds the windows, so power, sound and other-copy values
    // are in place when the launcher first reads them.
    FakePlatform fake;
    // The windows are created in start(), after the fake is configured, and are owned here. form
    // points into them and is not owned.
    std::unique_ptr<Windows> windows;
    Form1024* form = nullptr;

    // The single-argument form assumes the fake's default audio outputs and no other copy running.
    explicit Launcher(PowerState power = PowerState::Mains) {
        fake.powerState = power;
        start();
    }
    Launcher(PowerState power, int audioOutputs, bool otherCopy) {
        fake.powerState = power;
        fake.audioOutputs = audioOutputs;
        fake.otherCopyRunning = otherCopy;
        start();
    }
    // A second copy leaves the launcher hidden. The exposure wait is made only for a visible form,
    // so it never waits on a hidden one.
    void start() {
        windows = std::make_unique<Windows>(fake.platform());
        form = &windows->launcher();
        if (form->isVisible())
            QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    // A widget is looked up by object name anywhere below the form. A wrong name stops on the
    // assert in a debug build, and in a release build returns null.
    template <typename T = QWidget>
    T* control(const char* name) const {
        auto* w = form->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(w);
        return w;
    }
    // The centre is mapped into form coordinates, because every mouse event is sent to the form's
    // window rather than to the named widget.
    QPoint centreOf(const char* name) const {
        const QWidget* w = control(name);
        return w->mapTo(form, w->rect().center());
    }
    // Positions are given in twips and turned into pixels with the form's logical DPI, so the same
    // place holds at any screen scale.
    QPoint twips(int left, int top) const {
        const double dpi = logicalDpiOf(form);
        return {twipsToPixels(left, dpi), twipsToPixels(top, dpi)};
    }
    // childAt returns the deepest visible child at the point. A cover lying over a control is
    // therefore returned in its place.
    QWidget* topmostAt(const char* name) const { return form->childAt(centreOf(name)); }

    // Events go to the window handle, so Qt chooses the receiver by position. A covered or
    // disabled control then behaves as it would under a real mouse.
    void click(QPoint at) { QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at); }
    void doubleClick(QPoint at) { QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, at); }
    void moveMouse(QPoint at) { QTest::mouseMove(form->windowHandle(), at); }
    void click(const char* name) { click(centreOf(name)); }

    // The visible part of the switch in the top left corner.
    QPoint corner() const { return twips(150, 150); }
    // A place where no control lies, in either power look.
    QPoint background() const { return twips(1500, 2000); }

    // Only QTextEdit and QLineEdit are read. For any other widget the second cast yields null.
    QString text(const char* name) const {
        QWidget* w = control(name);
        if (auto* edit = qobject_cast<QTextEdit*>(w))
            return edit->toPlainText();
        return qobject_cast<QLineEdit*>(w)->text();
    }
    // Two signs of a revealed grid must agree: Label5 is the topmost widget at its own centre, and
    // its window colour is red. The assert catches a cover and a colour that drift apart.
    bool gridRevealed() const {
        const bool uncovered = topmostAt("Label5") == control("Label5");
        const bool red = control("Label5")->palette().color(QPalette::Window) == QColor(Qt::red);
        Q_ASSERT(uncovered == red);
        return uncovered;
    }
    // Only displays that already exist are listed, checked with existingDisplay, and they come in
    // kAllVariants order. An empty list means nothing was opened.
    QStringList openDisplays() const {
        QStringList names;
        for (DisplayVariant v : kAllVariants)
            if (windows->existingDisplay(v))
                names << displayWindowName(v);
        return names;
    }
};

const QString kBatteryWarning =
    QStringLiteral("Laptop is on BATTERY POWER. Laptop needs to be on AC POWER for alarm to work properly!");

} // namespace

class TestForm1024 final : public QObject {
    Q_OBJECT

private slots:
    // The C locale keeps any locale-dependent text the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void secondCopyOnlyTellsAndEnds() {
        // This Launcher runs on battery with no sound device, and another copy running.
        Launcher l(PowerState::Battery, 0, true);
        const QList<ShownMessage> expected{{QStringLiteral("This Program is already Running !"),
                                            QStringLiteral("Fallout[]"), MessageIcon::Error}};
        // A second copy shows one error message, asks for one exit and stays hidden. Because the
        // power state is never read, the other-copy check must come before the power check.
        QCOMPARE(l.fake.messages, expected);
        QCOMPARE(l.fake.exits, 1);
        QVERIFY(!l.form->isVisible());
        QCOMPARE(l.fake.powerReads, 0);
    }

    void startUpTexts_data() {
        // Zero outputs give "NOT Found" and the information message. One output or any larger
        // count gives "Found" and no message.
        QTest::addColumn<int>("audioOutputs");
        QTest::addColumn<QString>("soundText");
        QTest::addColumn<bool>("notice");
        QTest::newRow("no device") << 0 << QStringLiteral("Sound Card NOT Found") << true;
        QTest::newRow("one device") << 1 << QStringLiteral("Sound Card Found") << false;
        QTest::newRow("three devices") << 3 << QStringLiteral("Sound Card Found") << false;
    }
    void startUpTexts() {
        QFETCH(int, audioOutputs);
        QFETCH(QString, soundText);
        QFETCH(bool, notice);
        Launcher l(PowerState::Mains, audioOutputs, false);
        QVERIFY(l.form->isVisible());
        QCOMPARE(l.form->windowTitle(), QStringLiteral("24Hour Timer Welcome"));
        QCOMPARE(l.text("Soundcardtxt"), soundText);
        QCOMPARE(l.text("Text1"), QStringLiteral("Screen Resolution"));
        QCOMPARE(l.text("Text2"), QStringLiteral("Welcome to Quorvane Program"));
        const QList<ShownMessage> expected{
            {QStringLiteral("You have to have a sound card for this Timer to work"),
             QStringLiteral("Alarm Clock"), MessageIcon::Information}};
        QCOMPARE(l.fake.messages, notice ? expected : QList<ShownMessage>());
        QCOMPARE(l.fake.exits, 0);
        // With no screen saver active, the beat timer stays off at start.
        QVERIFY(!l.form->findChild<WindowTimer*>()->isEnabled()); // no saver, no beat
    }

    // The look follows the power state read at start-up and again at each mouse move over the
    // window's background; a move over a control or an unknown state changes nothing.
    void powerLook_data() {
        // For each row: the power text, the warning text, whether Text3 is visible, whether the
        // three start buttons are enabled, whether the red squares are uncovered, and whether the
        // corner switch Label20 is enabled. Battery rows invert each of the last four against the
        // mains rows. An unknown state at start shows no power text and the mains layout. An
        // unknown state later keeps the battery look.
        QTest::addColumn<PowerState>("atStart");
        QTest::addColumn<PowerState>("later");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<bool>("squares");
        QTest::addColumn<bool>("corner");
        const QString ac = QStringLiteral("AC POWER");
        const QString noAc = QStringLiteral("No AC Power Found");
        const PowerState battery = PowerState::Battery;
        const PowerState mains = PowerState::Mains;
        const PowerState unknown = PowerState::Unknown;
        QTest::newRow("mains") << mains << mains << ac << QString() << false << true << false << true;
        QTest::newRow("battery") << battery << battery << noAc << kBatteryWarning << true << false << true
                                 << false;
        QTest::newRow("unplugged") << mains << battery << noAc << kBatteryWarning << true << false << true
                                   << false;
        QTest::newRow("plugged in") << battery << mains << ac << QString() << false << true << false << true;
        QTest::newRow("unknown") << unknown << unknown << QString() << QString() << false << true << false
                                 << true;
        QTest::newRow("unknown keeps battery")
            << battery << unknown << noAc << kBatteryWarning << true << false << true << false;
    }
    void powerLook() {
        QFETCH(PowerState, atStart);
        QFETCH(PowerState, later);
        Launcher l(atStart);
        // Reads are counted from here, so those made during start-up are left out. Changing the
        // fake's state alone changes nothing until the next read.
        const int reads = l.fake.powerReads;
        l.fake.powerState = later;

        // The option button hands its mouse moves on to the window: still not the background.
        l.moveMouse(l.centreOf("Countupdn"));
        QCOMPARE(l.fake.powerReads, reads);
        l.moveMouse(l.background());
        // Each move over the background makes exactly one power read, and that read applies the
        // new look.
        QCOMPARE(l.fake.powerReads, reads + 1);

        QTEST(l.text("BatteryPower"), "power");
        QTEST(l.text("BatteryPower2"), "warning");
        QTEST(l.control("Text3")->isVisible(), "hint");
        for (const char* button : {"Command1", "Command5", "Command6"})
            QTEST(l.control(button)->isEnabled(), "buttons");
        // A square counts as uncovered exactly when it is red. The QCOMPARE ties the colour to the
        // cover, whatever the row expects.
        for (const char* square : {"Text5", "Text6", "Text7"}) {
            QTEST(l.topmostAt(square) == l.control(square), "squares");
            const QColor background = l.control(square)->palette().color(QPalette::Base);
            QCOMPARE(background == QColor(Qt::red), l.topmostAt(square) == l.control(square));
        }
        QTEST(l.control("Label20")->isEnabled(), "corner");
        // The count-direction option stays usable in every power state.
        QVERIFY(l.control("Countupdn")->isEnabled());
    }

    // A click selects count-up, and a second click keeps it, because a radio button is not
    // unchecked by clicking. A double-click returns to count-down and unchecks the button. Another
    // double-click stays at count-down.
    void countDirection() {
        Launcher l;
        QCOMPARE(l.windows->countMode(), CountMode::Down);
        l.click("Countupdn");
        QCOMPARE(l.windows->countMode(), CountMode::Up);
        l.click("Countupdn");
        QCOMPARE(l.windows->countMode(), CountMode::Up);
        l.doubleClick(l.centreOf("Countupdn"));
        QCOMPARE(l.windows->countMode(), CountMode::Down);
        QVERIFY(!l.control<QRadioButton>("Countupdn")->isChecked());
        l.doubleClick(l.centreOf("Countupdn"));
        QCOMPARE(l.windows->countMode(), CountMode::Down);
    }

    // The corner switch has one-way clicks: a click reveals the grid, a double-click hides it, and
    // further clicks leave it revealed.
    void gridRevealAndHide() {
        Launcher l;
        QVERIFY(!l.gridRevealed());
        l.click(l.corner());
        QVERIFY(l.gridRevealed());
        l.doubleClick(l.corner());
        QVERIFY(!l.gridRevealed());
        l.click(l.corner());
        QVERIFY(l.gridRevealed());
        l.click(l.corner());
        QVERIFY(l.gridRevealed());
    }

    // On battery the corner switch is disabled, so the grid stays covered. A click on Label5 then
    // lands on the cover and opens nothing.
    void gridSwitchDeadOnBattery() {
        Launcher l(PowerState::Battery);
        l.click(l.corner());
        QVERIFY(!l.gridRevealed());
        l.click("Label5");
        QVERIFY(l.openDisplays().isEmpty());
    }

    void gridLabelsOpenTheirWindows_data() {
        // busy says whether the form's cursor shows BusyCursor after the label is clicked. It is
        // true for the 1024 and 1600 six-digit rows and false for the 640 and 1400 rows.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<bool>("busy");
        QTest::newRow("1024 Form, six digits")
            << QStringLiteral("Label5") << QStringLiteral("SixDigit1024") << true;
        QTest::newRow("1600, six digits")
            << QStringLiteral("Label17") << QStringLiteral("SixDigit1600") << true;
        QTest::newRow("640 Form, four digits")
            << QStringLiteral("Label7") << QStringLiteral("FourDigit640") << false;
        QTest::newRow("1400, two digits")
            << QStringLiteral("Label13") << QStringLiteral("TwoDigit1400") << false;
    }
    void gridLabelsOpenTheirWindows() {
        QFETCH(QString, label);
        QFETCH(QString, opens);
        QFETCH(bool, busy);
        Launcher l;
        const QByteArray name = label.toLatin1();
        // Before the grid is revealed the label lies under its cover, and the click must open
        // nothing.
        l.click(name.constData()); // covered: nothing
        QVERIFY(l.openDisplays().isEmpty());
        l.click(l.corner());
        l.click(name.constData());
        // The revealed label opens exactly one display, the one named in its row.
        QCOMPARE(l.openDisplays(), QStringList{opens});
        QVERIFY(l.windows->existing(opens)->isVisible());
        QCOMPARE(l.form->cursor().shape() == Qt::BusyCursor, busy);
    }

    // A button and its red square open the same window; the width comes from the resolution text
    // as it stands at the click.
    void startChoices_data() {
        // The resolution text is set before the click, and each row traces the result. 1152 x 864
        // with Command5 opens FourDigit1280, and 1366 x 768 with Command6 opens TwoDigit1024. 639
        // x 480 and "big" open nothing but still leave the cursor busy. A disabled button on
        // battery, or a covered square on mains, opens nothing and leaves the cursor normal.
        QTest::addColumn<PowerState>("power");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("opens"); // empty: nothing
        QTest::addColumn<bool>("busy");
        const PowerState mains = PowerState::Mains;
        const PowerState battery = PowerState::Battery;
        QTest::newRow("six digits on mains")
            << mains << QStringLiteral("1024 x 768") << QStringLiteral("Command1")
            << QStringLiteral("SixDigit1024") << true;
        QTest::newRow("six digits on battery")
            << battery << QStringLiteral("1024 x 768") << QStringLiteral("Text7")
            << QStringLiteral("SixDigit1024") << true;
        QTest::newRow("four digits on mains")
            << mains << QStringLiteral("1152 x 864") << QStringLiteral("Command5")
            << QStringLiteral("FourDigit1280") << true;
        QTest::newRow("four digits on battery")
            << battery << QStringLiteral("1152 x 864") << QStringLiteral("Text6")
            << QStringLiteral("FourDigit1280") << true;
        QTest::newRow("two digits on mains")
            << mains << QStringLiteral("1366 x 768") << QStringLiteral("Command6")
            << QStringLiteral("TwoDigit1024") << true;
        QTest::newRow("two digits on battery")
            << battery << QStringLiteral("1366 x 768") << QStringLiteral("Text5")
            << QStringLiteral("TwoDigit1024") << true;
        QTest::newRow("button on battery") << battery << QStringLiteral("1024 x 768")
                                           << QStringLiteral("Command1") << QStringLiteral("") << false;
        QTest::newRow("covered square on mains") << mains << QStringLiteral("1024 x 768")
                                                 << QStringLiteral("Text7") << QStringLiteral("") << false;
        QTest::newRow("too narrow") << mains << QStringLiteral("639 x 480") << QStringLiteral("Command1")
                                    << QStringLiteral("") << true;
        QTest::newRow("edited to no number")
            << mains << QStringLiteral("big") << QStringLiteral("Command5") << QStringLiteral("") << true;
    }
    void startChoices() {
        QFETCH(PowerState, power);
        QFETCH(QString, resolution);
        QFETCH(QString, control);
        QFETCH(QString, opens);
        QFETCH(bool, busy);
        Launcher l(power);
        l.control<QLineEdit>("restxt")->setText(resolution);
        l.click(control.toLatin1().constData());
        QCOMPARE(l.openDisplays(), opens.isEmpty() ? QStringList() : QStringList{opens});
        if (!opens.isEmpty())
            QVERIFY(l.windows->existing(opens)->isVisible());
        QCOMPARE(l.form->cursor().shape() == Qt::BusyCursor, busy);
        // Opening a display, or failing to, never hides the launcher.
        QVERIFY(l.form->isVisible());
    }

    // A second press on the same choice returns the existing window for that name. It does not
    // build a second one, so the pointer and the count stay the same.
    void anOpenWindowComesBackNotACopy() {
        Launcher l;
        l.control<QLineEdit>("restxt")->setText(QStringLiteral("1024 x 768"));
        l.click("Command1");
        QWidget* first = l.windows->existing(QStringLiteral("SixDigit1024"));
        QVERIFY(first);
        l.click("Command1");
        QCOMPARE(l.windows->existing(QStringLiteral("SixDigit1024")), first);
        QCOMPARE(l.openDisplays().size(), 1);
    }

    // From the keyboard alone: Tab walks the controls without typing into the text boxes, and
    // passes over what cannot be used.
    void tabReachesTheStartChoices_data() {
        // inOrder lists controls that must all be reached, in this relative order, though others
        // may come between them. never lists controls Tab must skip. On mains that means the
        // covered squares and the hidden controls. On battery it means the disabled start buttons,
        // while the red squares become reachable.
        QTest::addColumn<PowerState>("power");
        QTest::addColumn<QString>("inOrder");
        QTest::addColumn<QString>("never");
        QTest::newRow("mains") << PowerState::Mains
                               << QStringLiteral("Text2 restxt Command4 Command1 Command5 Command6 Countupdn")
                               << QStringLiteral("Command3 Text5 Text6 Text7 Text8 Text4");
        QTest::newRow("battery") << PowerState::Battery
                                 << QStringLiteral("Text2 restxt Command4 Countupdn Text5 Text6 Text7")
                                 << QStringLiteral("Command1 Command5 Command6 Command3");
    }
    void tabReachesTheStartChoices() {
        QFETCH(PowerState, power);
        QFETCH(QString, inOrder);
        QFETCH(QString, never);
        Launcher l(power);
        // The form must be active before QApplication::focusWidget() can name the first control.
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        const QString resolution = l.text("restxt");
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first);
        QStringList seen{first->objectName()};
        // The walk stops when focus returns to where it began. The cap of 40 presses keeps a
        // broken cycle from looping forever. Such a cycle then fails the next check.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
            seen << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(QApplication::focusWidget(), first); // one round
        // indexOf returns -1 for a missing name, and at starts at -1. A name that was never
        // reached therefore fails the order check too.
        qsizetype at = -1;
        for (const QString& name : inOrder.split(u' ')) {
            const qsizetype next = seen.indexOf(name);
            QVERIFY2(next > at, qPrintable(name + QStringLiteral(" out of order in ") + seen.join(u' ')));
            at = next;
        }
        for (const QString& name : never.split(u' '))
            QVERIFY2(!seen.contains(name), qPrintable(name));
        // The texts are unchanged, so Tab moved focus on and typed no tab character into Text2 or
        // restxt.
        QCOMPARE(l.text("Text2"), QStringLiteral("Welcome to Quorvane Program"));
        QCOMPARE(l.text("restxt"), resolution);
    }

    void keysPressTheStartChoices_data() {
        // Space, Return and Enter each press a focused choice. With the text 1024 x 768, Command5
        // opens FourDigit1024 here, and Command4 opens the frmAbout window.
        QTest::addColumn<PowerState>("power");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opens");
        QTest::newRow("six digits, Space") << PowerState::Mains << QStringLiteral("Command1")
                                           << int(Qt::Key_Space) << QStringLiteral("SixDigit1024");
        QTest::newRow("four digits, Return") << PowerState::Mains << QStringLiteral("Command5")
                                             << int(Qt::Key_Return) << QStringLiteral("FourDigit1024");
        QTest::newRow("two digits, Enter") << PowerState::Mains << QStringLiteral("Command6")
                                           << int(Qt::Key_Enter) << QStringLiteral("TwoDigit1024");
        QTest::newRow("red square, Return") << PowerState::Battery << QStringLiteral("Text7")
                                            << int(Qt::Key_Return) << QStringLiteral("SixDigit1024");
        QTest::newRow("about, Space") << PowerState::Mains << QStringLiteral("Command4") << int(Qt::Key_Space)
                                      << QStringLiteral("frmAbout");
    }
    void keysPressTheStartChoices() {
        QFETCH(PowerState, power);
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(QString, opens);
        Launcher l(power);
        l.control<QLineEdit>("restxt")->setText(QStringLiteral("1024 x 768"));
        QWidget* w = l.control(control.toLatin1().constData());
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key));
        QVERIFY(l.windows->existing(opens));
        QVERIFY(l.windows->existing(opens)->isVisible());
    }

    // The option is selected from the keyboard as by a click; only a double-click clears it.
    void keysSelectCountUp_data() {
        // A second key press keeps count-up, just as a second click does.
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void keysSelectCountUp() {
        QFETCH(int, key);
        Launcher l;
        auto* option = l.control<QRadioButton>("Countupdn");
        option->setFocus();
        QTest::keyClick(option, Qt::Key(key));
        QCOMPARE(l.windows->countMode(), CountMode::Up);
        QTest::keyClick(option, Qt::Key(key));
        QCOMPARE(l.windows->countMode(), CountMode::Up);
    }

    // Beeps at once when a saver comes on, then each second; the beat stops with the saver.
    void screenSaverBeatsWhileActive() {
        // The beat timer is found on the form, starts disabled and ticks once a second.
        Launcher l;
        auto* timer1 = l.form->findChild<WindowTimer*>();
        QVERIFY(timer1);
        QVERIFY(!timer1->isEnabled());
        QCOMPARE(timer1->interval(), std::chrono::milliseconds(1000));
        QSignalSpy ticks(timer1, &WindowTimer::timeout);
        // Turning the saver on beats once at once and enables the timer. After two ticks the total
        // is three beeps.
        l.fake.screenSaver.setActive(true);
        QCOMPARE(l.fake.beeps, 1);
        QVERIFY(timer1->isEnabled());
        // QTRY_COMPARE runs the event loop until the timer's real ticks arrive, within the macro's
        // timeout.
        QTRY_COMPARE(ticks.count(), 2);
        QCOMPARE(l.fake.beeps, 3);
        l.fake.screenSaver.setActive(false);
        QVERIFY(!timer1->isEnabled());
        // The 1200 ms wait is longer than one tick, so any beat left running after the saver goes
        // off would add a beep.
        QTest::qWait(1200);
        QCOMPARE(l.fake.beeps, 3);
    }

    // A saver already on when the launcher opens.
    void screenSaverOnAtStartBeats() {
        // The saver is already on before the windows are built. The launcher must therefore check
        // it at start, not only on a change.
        FakePlatform fake;
        fake.screenSaver.setActive(true);
        Windows windows(fake.platform());
        QVERIFY(windows.launcher().findChild<WindowTimer*>()->isEnabled());
        QCOMPARE(fake.beeps, 1);
    }

    // With no display open, closing the launcher asks the platform for one exit.
    void closingAloneEndsTheProgram() {
        Launcher l;
        l.form->close();
        QCOMPARE(l.fake.exits, 1);
    }

    // Count-up and 800 x 600 open TwoDigit800. Closing the launcher then only hides it. The count
    // mode and the launcher object both survive, so it can be shown again as it was.
    void closingBehindADisplayOnlyHides() {
        Launcher l;
        l.click("Countupdn");
        l.control<QLineEdit>("restxt")->setText(QStringLiteral("800 x 600"));
        l.click("Command6");
        QVERIFY(l.windows->existing(QStringLiteral("TwoDigit800")));
        l.form->close();
        QCOMPARE(l.fake.exits, 0);
        QVERIFY(!l.form->isVisible());
        QCOMPARE(l.windows->countMode(), CountMode::Up);
        QCOMPARE(&l.windows->launcher(), l.form);
    }
};

QTEST_MAIN(TestForm1024)
#include "tst_form1024.moc"
