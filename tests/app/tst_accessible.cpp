// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in every window: each control that can take the keyboard has a
// name (its caption, or one given for it); the display windows take no keyboard at all and are
// read as the time they show.

#include "about/frmabout.h"
#include "app/form1024.h"
#include "app/windows.h"
#include "calc/ohmslawwindow.h"
#include "core/timercount.h"
#include "display/displaywindow.h"
#include "fakeplatform.h"
#include "timer/timerpanel.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace quorvane;
using namespace std::chrono_literals;
using quorvane::test::FakePlatform;

namespace {

// Which window to open; only Panel and Display use the variant.
enum class Window { Launcher, About, Volts, Watts, Panel, Display };

// Returns the window from `windows`, or null for a value outside the enum.
QWidget* open(Windows& windows, Window which, DisplayVariant v) {
    switch (which) {
    case Window::Launcher:
        return &windows.launcher();
    case Window::About:
        return &windows.about();
    case Window::Volts:
        return &windows.volts();
    case Window::Watts:
        return &windows.watts();
    case Window::Panel:
        return &windows.panel(v);
    case Window::Display:
        return &windows.display(v);
    }
    return nullptr;
}

// Gives the name as an assistive tool reads it, trimmed. It is empty when Qt gives the widget no
// accessible interface.
QString nameOf(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).trimmed() : QString();
}

// Collects every descendant that accepts Tab focus, whether or not it is visible or enabled. Child
// windows are skipped.
QList<QWidget*> focusable(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->isWindow() && (w->focusPolicy() & Qt::TabFocus))
            out << w;
    return out;
}

} // namespace

class TestAccessible final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void everyFocusableControlHasAName_data() {
        QTest::addColumn<Window>("window");
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<PowerState>("power");
        const DisplayVariant any = kAllVariants.front();
        // The launcher is checked on mains and on battery power, and each panel variant gets its
        // own row.
        QTest::newRow("launcher on mains") << Window::Launcher << any << PowerState::Mains;
        QTest::newRow("launcher on battery") << Window::Launcher << any << PowerState::Battery;
        QTest::newRow("about") << Window::About << any << PowerState::Mains;
        QTest::newRow("volts") << Window::Volts << any << PowerState::Mains;
        QTest::newRow("watts") << Window::Watts << any << PowerState::Mains;
        for (DisplayVariant v : kAllVariants)
            QTest::newRow(qPrintable(timerPanelName(v))) << Window::Panel << v << PowerState::Mains;
    }
    void everyFocusableControlHasAName() {
        QFETCH(Window, window);
        QFETCH(DisplayVariant, variant);
        QFETCH(PowerState, power);
        FakePlatform fake;
        fake.powerState = power;
        Windows windows(fake.platform());
        QWidget* w = open(windows, window, variant);
        const QList<QWidget*> controls = focusable(w);
        // A window with no focusable control fails here, so the name check below cannot pass over
        // an empty list.
        QVERIFY(!controls.isEmpty());
        // The failure message names the control that has no name.
        for (QWidget* control : controls)
            QVERIFY2(!nameOf(control).isEmpty(), qPrintable(control->objectName()));
    }

    // The display never holds the keyboard: its activation hands it to the panel.
    void displaysTakeNoKeyboard() {
        FakePlatform fake;
        Windows windows(fake.platform());
        for (DisplayVariant v : kAllVariants) {
            QWidget* display = open(windows, Window::Display, v);
            // Any focusable control in any display variant fails, and the message names the window
            // and the control.
            for (QWidget* control : focusable(display))
                QFAIL(qPrintable(displayWindowName(v) + u' ' + control->objectName()));
        }
    }

    void displayIsReadAsItsTime() {
        FakePlatform fake;
        Windows windows(fake.platform());
        const DisplayVariant v{DigitCount::Six, WidthClass::W1024};
        DisplayWindow& display = windows.display(v);
        auto* seconds = windows.panel(v).findChild<QLineEdit*>(QStringLiteral("Text3"));
        QVERIFY(seconds);
        // QTRY_COMPARE polls, so the display's name may follow the panel's value after later
        // events. Setting the seconds box Text3 to 42 must give 00:00:42.
        QTRY_COMPARE(nameOf(&display), QStringLiteral("00:00:00"));
        seconds->setText(QStringLiteral("42"));
        QTRY_COMPARE(nameOf(&display), QStringLiteral("00:00:42"));
    }

    // The end of the count is told to a screen reader on the display, and taken back at Stop.
    void displayTellsTheEnd() {
        FakePlatform fake;
        Windows windows(fake.platform());
        const DisplayVariant v{DigitCount::Two, WidthClass::W800};
        DisplayWindow& display = windows.display(v);
        TimerCount& count = windows.count(v);
        const auto description = [&display] {
            return QAccessible::queryAccessibleInterface(&display)->text(QAccessible::Description);
        };
        count.start();
        // The loop allows at most three fake seconds, each one advancing the fake clock and then
        // ticking the count. The description must stay empty until ringing starts, and Stop clears
        // it again.
        for (int i = 0; i < 3 && !count.isRinging(); ++i) {
            QVERIFY(description().isEmpty());
            fake.advance(1s);
            count.onCountTick();
        }
        QVERIFY(count.isRinging());
        QCOMPARE(description(), QStringLiteral("Time is up"));
        count.stop();
        QVERIFY(description().isEmpty());
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
