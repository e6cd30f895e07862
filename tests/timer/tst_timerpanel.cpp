// SPDX-License-Identifier: GPL-3.0-or-later
// Rows of texts read better as plain literals.
#undef QT_NO_CAST_FROM_ASCII

#include "app/form1024.h"
#include "app/windows.h"
#include "core/timercount.h"
#include "display/displaywindow.h"
#include "fakeplatform.h"
#include "timer/timerpanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <memory>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

// The variant most rows use; the pixel rectangles checked below belong to this panel.
constexpr DisplayVariant kSix1024{DigitCount::Six, WidthClass::W1024};

// One program: a fake platform, the window registry, the launcher set to a count direction and
// one panel with its display window.
struct Rig {
    // Declared before windows, which takes fake.platform() while being built, so this member order
    // must stay.
    test::FakePlatform fake;
    Windows windows{fake.platform()};
    TimerPanel* panel = nullptr;

    // Count-up is chosen by checking the launcher's Countupdn option before the panel is fetched.
    // If the option is not found nothing is set, and REQUIRE_UP then fails with a message. The
    // tests expect Down without any action.
    Rig(DisplayVariant v, CountMode mode) {
        if (mode == CountMode::Up) {
            auto* option = windows.launcher().findChild<QRadioButton*>(QStringLiteral("Countupdn"));
            if (option)
                option->setChecked(true);
        }
        // The panel belongs to the window registry; the rig keeps only a pointer to it.
        panel = &windows.panel(v);
    }
    // Asks the registry, which follows the launcher, not the panel.
    bool countingUp() { return windows.countMode() == CountMode::Up; }

    // Looks a child up by object name under the panel. It returns null when no child of that name
    // and type exists, and panelDifferences relies on that for missing fields.
    template <typename W = QWidget>
    W* control(const char* name) {
        return panel->findChild<W*>(QString::fromLatin1(name));
    }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(name); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    // The display window that belongs to the same variant as the panel.
    DisplayWindow& display() { return windows.display(panel->variant()); }
    TimerCount& count() { return panel->count(); }
    // The panel's own alarm sound: the first one made, as the rig holds one panel.
    test::FakeAlarmState& sound() { return *fake.alarmSounds.front(); }

    // One second passes and the count tick runs.
    void tick(std::chrono::milliseconds by = 1s) {
        // The fake clock moves before the tick runs, so the tick reads the new time from now();
        // the default moves exactly one second.
        fake.advance(by);
        count().onCountTick();
    }
    // Text3 is the seconds field; writing it sets the count before Start is pressed.
    void start(const QString& seconds) {
        edit("Text3")->setText(seconds);
        panel->start();
    }
    // What the user hears.
    QString heard() { return sound().playing ? QStringLiteral("sounding") : QStringLiteral("silent"); }
};

// Fails with a message rather than running a count-up test in count-down.
#define REQUIRE_UP(rig) QVERIFY2((rig).countingUp(), "count-up could not be selected on the launcher")

} // namespace

// Each private slot is one test; a slot ending in _data fills the rows for the slot of the same
// name.
class TestTimerPanel final : public QObject {
    Q_OBJECT

private slots:
    // Puts the default locale to C, so the number texts compared below come out the same on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The hint lies over the silence key; a press on it must still reach the key.
    void pressOnSilenceHintFocusesSilenceKey() {
        Rig rig(kSix1024, CountMode::Down);
        rig.panel->show();
        QWidget* hint = rig.control("SilenceOption");
        // Disabled, the hint takes no press itself, so the click falls to the panel at that point.
        QVERIFY(!hint->isEnabled());
        // Clicks the panel at the hint's centre, not the hint, as a user's press over it would
        // land.
        QTest::mouseClick(rig.panel, Qt::LeftButton, {}, hint->geometry().center());
        QCOMPARE(rig.panel->focusWidget(), rig.button("SilenceAlarm"));
    }

    // The function keys ask the count for a level, as the display's buttons do, from any field;
    // the space bar, digits and the silence key's other keys ask nothing.
    void brightnessKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("level"); // -1: none asked
        // Each row gives the key, the field that has focus and the level expected, as an int
        // because the column type is int.
        QTest::newRow("F4 dim from the seconds")
            << int(Qt::Key_F4) << QStringLiteral("Text3") << int(BrightnessLevel::Dim);
        QTest::newRow("F3 medium from the silence key")
            << int(Qt::Key_F3) << QStringLiteral("SilenceAlarm") << int(BrightnessLevel::Medium);
        QTest::newRow("F2 bright") << int(Qt::Key_F2) << QStringLiteral("Text3")
                                   << int(BrightnessLevel::Bright);
        // A digit in the seconds field must not ask for any level.
        QTest::newRow("a digit") << int(Qt::Key_5) << QStringLiteral("Text3") << -1;
    }
    void brightnessKeys() {
        QFETCH(int, key);
        QFETCH(QString, field);
        QFETCH(int, level);
        Rig rig(kSix1024, CountMode::Down);
        rig.panel->show();
        // Key clicks reach the focus widget only once the panel window is active.
        QVERIFY(QTest::qWaitForWindowActive(rig.panel));
        QSignalSpy asked(&rig.count(), &TimerCount::brightnessRequested);
        QWidget* target = rig.control(qPrintable(field));
        target->setFocus();
        // The int column is cast back to a key for the click.
        QTest::keyClick(target, Qt::Key(key));
        if (level < 0) {
            QCOMPARE(asked.count(), 0);
        } else {
            QCOMPARE(asked.count(), 1);
            // The first argument of the first emission, the level asked.
            QCOMPARE(asked.at(0).at(0).value<BrightnessLevel>(), BrightnessLevel(level));
        }
        // The tooltip names the same three keys, so a user can find them.
        QVERIFY(rig.panel->toolTip().contains(QStringLiteral("F2 Bright, F3 Medium, F4 Dim")));
    }

    // Typed while the display kept the keyboard (a compositor may refuse the panel the activation
    // it asks for): a digit goes to the seconds field, where the display's activation puts the
    // keyboard, and the panel's function keys still act.
    void typedOnTheDisplay() {
        Rig rig(kSix1024, CountMode::Down);
        // Keeps the panel from taking activation on show, so the keyboard stays with the display,
        // as when a compositor refuses the panel.
        rig.panel->setAttribute(Qt::WA_ShowWithoutActivating);
        rig.panel->show();
        DisplayWindow& display = rig.display();
        QSignalSpy asked(&rig.count(), &TimerCount::brightnessRequested);
        // A digit typed on the display lands in the seconds field.
        QTest::keyClick(&display, Qt::Key_7);
        QCOMPARE(rig.edit("Text3")->text(), QStringLiteral("7"));
        QTest::keyClick(&display, Qt::Key_F4);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).value<BrightnessLevel>(), BrightnessLevel::Dim);
    }

    void countDownFromThree() {
        Rig rig(kSix1024, CountMode::Down);
        // The count shows the typed seconds at once, before any tick.
        rig.start(QStringLiteral("3"));
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:03"));
        // Three ticks go 2, 1, 0; the display at 00:00:00 is still silent.
        for (const char* shown : {"00:00:02", "00:00:01", "00:00:00"}) {
            rig.tick();
            QCOMPARE(rig.count().timeText(), QString::fromLatin1(shown));
            QCOMPARE(rig.heard(), QStringLiteral("silent"));
        }
        // The alarm comes one tick after zero shows: four ticks for a start of three.
        rig.tick();
        QCOMPARE(rig.heard(), QStringLiteral("sounding"));
        QVERIFY(rig.count().isBlinking());
        QVERIFY(rig.display().flash1().isEnabled());
        // While the alarm sounds, Stop (Command3) sits exactly on Start's (Command1) place.
        QCOMPARE(rig.button("Command3")->geometry(), rig.button("Command1")->geometry());

        // A click on Stop ends the sound and the lit flash.
        QTest::mouseClick(rig.button("Command3"), Qt::LeftButton);
        QCOMPARE(rig.heard(), QStringLiteral("silent"));
        QVERIFY(!rig.display().flash1().isEnabled());
        // After Stop, Reset (Command4) takes Start's place.
        QCOMPARE(rig.button("Command4")->geometry(), rig.button("Command1")->geometry());

        // Reset writes a single space into each field, not an empty text.
        rig.panel->reset();
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:00"));
        for (const char* field : {"Text1", "Text2", "Text3"})
            QCOMPARE(rig.edit(field)->text(), QStringLiteral(" "));
        QVERIFY(rig.button("Command1")->isEnabled());
        QVERIFY(rig.button("Command3")->isEnabled());
        QVERIFY(!rig.count().isRunning());
        // Stop and Reset back at rest: 3195,120 975x990 and 5790,120 2805x375 twips.
        QCOMPARE(rig.button("Command3")->geometry(), QRect(213, 8, 65, 66));
        QCOMPARE(rig.button("Command4")->geometry(), QRect(386, 8, 187, 25));
    }

    // The tick falls on the clock: lateness does not add up, and every second that passed
    // while the machine slept is counted, with the end test after each.
    void countFollowsTheClock() {
        Rig rig(kSix1024, CountMode::Down);
        // Thirty in the minutes field makes 00:30:00.
        rig.edit("Text2")->setText(QStringLiteral("30"));
        rig.panel->start();
        // A tick 300 ms late still counts one second.
        rig.tick(1300ms);
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:29:59"));
        // Aimed at Start + 2 s.
        QVERIFY2(rig.count().nextTickIn() > 600ms && rig.count().nextTickIn() <= 700ms,
                 qPrintable(QString::number(rig.count().nextTickIn().count())));
        // The tick lands on Start + 2 s, so the earlier lateness did not shift the series.
        rig.tick(700ms);
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:29:58"));
        // Ten minutes in one tick take off 600 seconds: 29:58 becomes 19:58.
        rig.tick(10min);
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:19:58"));
        QCOMPARE(rig.heard(), QStringLiteral("silent"));
        rig.tick(1h); // asleep past the end
        // Only 19:58 was left, so the count stops at zero rather than below it, sounds, and stops
        // running.
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:00"));
        QCOMPARE(rig.heard(), QStringLiteral("sounding"));
        QVERIFY(!rig.count().isRunning());
    }

    // A Start after a Pause begins a new series of ticks.
    void pauseRestartsTheSeries() {
        Rig rig(kSix1024, CountMode::Down);
        rig.start(QStringLiteral("10"));
        // 1.5 s after Start one second is counted: 10 becomes 9.
        rig.tick(1500ms);
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:09"));
        // Pause then Start; the next tick is now due one second after this Start.
        rig.panel->pause();
        rig.panel->start();
        // Under the old series a tick was due at 2 s, 500 ms from here, and would show 8; 9 shows
        // the series began again.
        rig.tick(500ms);
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:09"));
        // A full second after the new Start: 8.
        rig.tick(500ms);
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:08"));
    }

    void countUpResumesAfterPause() {
        Rig rig(kSix1024, CountMode::Up);
        REQUIRE_UP(rig);
        // A count-up shows 00:00:01 at once on Start.
        rig.panel->start();
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:01"));
        rig.tick();
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:02"));
        rig.panel->pause();
        // Start after Pause goes on from 2; it does not restart at 1.
        rig.panel->start();
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:02"));
    }

    // The count-down entries are clamped as they are typed, per digit count.
    void entryLimits_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("fields"); // Text1, Text2, Text3 afterwards
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // Two- and four-digit panels; the six-digit rows use kSix1024.
        const DisplayVariant two{DigitCount::Two, WidthClass::W640};
        const DisplayVariant four{DigitCount::Four, WidthClass::W1024};
        // 75 seconds exceed the two-digit limit and are clamped to 59. The box title carries the
        // clamped value.
        QTest::newRow("two: 75 seconds") << two << "Text3"
                                         << "75" << QStringList{"", "", "59"} << "00:00:59"
                                         << "This Timer is limited to UNDER 60 Seconds only!"
                                         << "59";
        // 75 minutes are clamped to 59, and the seconds field is filled with 59 too.
        QTest::newRow("four: 75 minutes") << four << "Text2"
                                          << "75" << QStringList{"", "59", "59"} << "00:59:59"
                                          << "This Timer is limited to UNDER 60 Minutes only!"
                                          << "59";
        // 24 hours clamp to 23:59:59, with the minutes and seconds fields set to 59.
        QTest::newRow("six: 24 hours") << kSix1024 << "Text1"
                                       << "24" << QStringList{"23", "59", "59"} << "23:59:59"
                                       << "This Timer is limited to UNDER 24 Hours only!"
                                       << "23";
        // A number too large for an int still clamps to 23, not to a wrapped value.
        QTest::newRow("six: too long a number saturates")
            << kSix1024 << "Text1"
            << "9999999999" << QStringList{"23", "59", "59"} << "23:59:59"
            << "This Timer is limited to UNDER 24 Hours only!"
            << "23";
        // 23 is within the limit: no box, and the empty minutes and seconds count as zero.
        QTest::newRow("six: within the limit") << kSix1024 << "Text1"
                                               << "23" << QStringList{"23", "", ""} << "23:00:00"
                                               << ""
                                               << "";
    }
    void entryLimits() {
        QFETCH(DisplayVariant, variant);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, fields);
        QFETCH(QString, timeText);
        QFETCH(QString, message);
        QFETCH(QString, title);
        Rig rig(variant, CountMode::Down);
        // Object names are char*, so the QString column is turned into Latin-1.
        rig.edit(field.toLatin1().constData())->setText(typed);
        // Fields missing from a variant give null and are skipped.
        for (int i = 0; i < 3; ++i)
            if (QLineEdit* e = rig.edit(QStringLiteral("Text%1").arg(i + 1).toLatin1().constData()))
                QCOMPARE(e->text(), fields[i]);
        QCOMPARE(rig.count().timeText(), timeText);
        // An empty message column means no box may have been shown.
        if (message.isEmpty()) {
            QVERIFY(rig.fake.messages.isEmpty());
        } else {
            // Once: the clamp cleared the condition before the box opened.
            QCOMPARE(rig.fake.messages, (QList<test::ShownMessage>{{message, title, MessageIcon::Error}}));
        }
    }

    // The count-up stop time is clamped as it is typed, per digit count.
    void stopTimeLimits_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("clamped");
        QTest::addColumn<QString>("message");
        // A 3 alone in the hours place is already over the limit on six digits, so it clamps to
        // 24:00:00.
        QTest::newRow("six: 3 as first character") << kSix1024 << "3"
                                                   << "24:00:00"
                                                   << "This Timer is limited to 24 Hours only!";
        // The same limit on the W1400 panel: its text adds UNDER.
        QTest::newRow("six 1400 says UNDER") << DisplayVariant{DigitCount::Six, WidthClass::W1400} << "25"
                                             << "24:00:00"
                                             << "This Timer is limited to UNDER 24 Hours only!";
        // On four digits the stop time clamps to 00:60:00, in the minutes place.
        QTest::newRow("four: 01") << DisplayVariant{DigitCount::Four, WidthClass::W800} << "01"
                                  << "00:60:00"
                                  << "This Timer is limited to 60 Minutes only!";
        // On two digits it clamps to 00:00:60, in the seconds place.
        QTest::newRow("two: 00:01") << DisplayVariant{DigitCount::Two, WidthClass::W1600} << "00:01"
                                    << "00:00:60"
                                    << "This Timer is limited to 60 Seconds only!";
        // A valid stop time is kept as typed, and no box opens.
        QTest::newRow("six: a fair stop time") << kSix1024 << "23:59:59"
                                               << "23:59:59"
                                               << "";
    }
    void stopTimeLimits() {
        QFETCH(DisplayVariant, variant);
        QFETCH(QString, typed);
        QFETCH(QString, clamped);
        QFETCH(QString, message);
        Rig rig(variant, CountMode::Up);
        REQUIRE_UP(rig);
        // Text4 is the stop-time entry; typing into it also fills the pre-flash entry and starts
        // the watch.
        rig.edit("Text4")->setText(typed);
        QCOMPARE(rig.edit("Text4")->text(), clamped);
        QCOMPARE(rig.edit("TextPreFlash")->text(), clamped);
        QCOMPARE(rig.count().stopTime(), clamped);
        QVERIFY(rig.count().watchesStopTime());
        // When a box is expected its title is "0" for every variant.
        if (message.isEmpty())
            QVERIFY(rig.fake.messages.isEmpty());
        else
            QCOMPARE(rig.fake.messages, (QList<test::ShownMessage>{{message, "0", MessageIcon::Error}}));
    }

    // Hours where no watch looks: the program says so and ends.
    void twentyFourHoursAtStart() {
        Rig rig(kSix1024, CountMode::Up);
        REQUIRE_UP(rig);
        // 24 in the hours field of a count-up panel is found only on Start.
        rig.edit("Text1")->setText(QStringLiteral("24"));
        rig.panel->start();
        QCOMPARE(rig.fake.messages,
                 (QList<test::ShownMessage>{
                     {"This Timer is limited to under 24 hours only!", "24", MessageIcon::Error}}));
        // The fake only counts the exit, so the test goes on to check it.
        QCOMPARE(rig.fake.exits, 1);
    }

    // The count stops on the stop time and sounds with it, on every run, the display showing
    // the stop time.
    void stopTimeSoundsEveryRun() {
        // A two-digit count-up panel, run twice to show the second run also sounds.
        Rig rig({DigitCount::Two, WidthClass::W1024}, CountMode::Up);
        REQUIRE_UP(rig);
        const DisplayWindow& display = rig.display();
        for (int run = 1; run <= 2; ++run) {
            rig.edit("Text4")->setText(QStringLiteral("00:00:03"));
            // Count-up begins at 1, so two ticks reach the stop time of 3.
            rig.panel->start();
            rig.tick();
            // At 2 nothing sounds yet.
            QCOMPARE(rig.heard(), QStringLiteral("silent"));
            rig.tick();
            // At 3 the count stops, sounds, and the display holds the stop time.
            QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:03"));
            QCOMPARE(display.shownTime(), QStringLiteral("00:00:03"));
            QCOMPARE(rig.heard(), QStringLiteral("sounding"));
            QVERIFY(!rig.count().isRunning());
            QCOMPARE(rig.button("Command3")->geometry(), rig.button("Command1")->geometry());
            QTest::mouseClick(rig.button("Command3"), Qt::LeftButton);
            QCOMPARE(rig.heard(), QStringLiteral("silent"));
            // Reset brings the display back to zero for the next run.
            rig.panel->reset();
            QCOMPARE(display.shownTime(), QStringLiteral("00:00:00"));
        }
    }

    // What each event changes; "" in an expected column: unchanged by the event.
    void eventTable_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QStringList>("expected");
        // Columns: Start, Pause, Stop, Reset, options, then the count: running, watching the stop
        // time, pre-flash armed, blinking; the sound.
        QTest::newRow("creation") << ""
                                  << "" << QStringList{"enabled",     "enabled",       "disabled at rest",
                                                       "at creation", "enabled clear", "off",
                                                       "off",         "off",           "off",
                                                       "silent"};
        // An empty expected column means the value before the event must stay.
        QTest::newRow("start") << "ready"
                               << "start"
                               << QStringList{
                                      "disabled", "", "enabled at rest", "", "disabled clear", "on", "", "on",
                                      "",         ""};
        QTest::newRow("pause") << "running"
                               << "pause"
                               << QStringList{"enabled", "", "enabled at rest", "", "", "off", "", "",
                                              "",        ""};
        // From zero, one more tick ends the count: Stop moves onto Start and the alarm sounds.
        QTest::newRow("end of count")
            << "at zero"
            << "tick" << QStringList{"", "", "enabled on Start", "", "", "off", "", "", "on", "sounding"};
        QTest::newRow("stop") << "alarm"
                              << "stop"
                              << QStringList{"", "", "", "on Start", "", "off", "", "off", "off", "silent"};
        QTest::newRow("stop, right button")
            << "alarm"
            << "stop right" << QStringList{"", "", "", "on Start", "", "off", "", "off", "off", "silent"};
        // Stopping a running count leaves the blinking column as it was.
        QTest::newRow("stop while counting")
            << "running"
            << "stop" << QStringList{"", "", "", "on Start", "", "off", "", "off", "", "silent"};
        // The pre-flash text the key writes, 00:00:00, is the frozen time: the blinking starts
        // again at once.
        QTest::newRow("silence key") << "alarm"
                                     << "silence" << QStringList{"enabled", "", "enabled on Start",
                                                                 "",        "", "off",
                                                                 "off",     "", "on",
                                                                 "silent"};
        // Reset after the silence key brings the options back enabled and clear, and expects the
        // stop-time watch on.
        QTest::newRow("reset")
            << "silenced"
            << "reset"
            << QStringList{"enabled", "enabled", "enabled at rest", "at rest", "enabled clear", "", "on", "",
                           "",        ""};
        QTest::newRow("reset while counting")
            << "running"
            << "reset"
            << QStringList{"enabled", "enabled", "enabled at rest", "at rest", "enabled clear", "off", "", "",
                           "",        ""};
        // Escape in the seconds field changes none of the ten columns.
        QTest::newRow("escape") << "running"
                                << "escape" << QStringList{"", "", "", "", "", "", "", "", "", ""};
    }
    void eventTable() {
        QFETCH(QString, given);
        QFETCH(QString, event);
        QFETCH(QStringList, expected);
        // The six-digit 1024 panel, because the rectangles in place() belong to it.
        Rig rig(kSix1024, CountMode::Down);
        TimerPanel& p = *rig.panel;
        rig.panel->show();
        // Clicks need the panel shown and exposed to reach the buttons.
        QVERIFY(QTest::qWaitForWindowExposed(rig.panel));
        QPushButton* start = rig.button("Command1");
        // Places of TimerSixDigit1024's buttons, in pixels: Start 4290,120 615x375; Stop at rest
        // 3195,120 975x990; Reset at rest 5790,120 2805x375, at creation 5775,120.
        auto place = [&](QPushButton* b) -> QString {
            // Start's place is tested first, so a button moved onto Start reads "on Start" before
            // any other place.
            if (b->geometry() == start->geometry())
                return QStringLiteral("on Start");
            // Stop's and Reset's resting rectangles both read "at rest".
            if (b->geometry() == QRect(213, 8, 65, 66) || b->geometry() == QRect(386, 8, 187, 25))
                return QStringLiteral("at rest");
            // 5775/15 = 385: Reset sits one pixel left of its resting place until a Reset moves
            // it.
            if (b->geometry() == QRect(385, 8, 187, 25))
                return QStringLiteral("at creation");
            return QStringLiteral("elsewhere");
        };
        auto onOff = [](bool on) {
            return on ? QStringLiteral("on") : QStringLiteral("off");
        };
        // Ten strings, in the order of the columns named below.
        auto snapshot = [&]() {
            auto* checkNoTime = rig.control<QCheckBox>("CheckNoTime");
            auto* noFlash = rig.control<QRadioButton>("OptionNoFlash");
            // Options count as enabled only when both controls are, and as clear only when neither
            // is checked.
            const bool optionsOn = checkNoTime->isEnabled() && noFlash->isEnabled();
            const bool optionsClear = !checkNoTime->isChecked() && !noFlash->isChecked();
            auto* stop = rig.button("Command3");
            return QStringList{
                start->isEnabled() ? "enabled" : "disabled",
                rig.button("Command2")->isEnabled() ? "enabled" : "disabled",
                (stop->isEnabled() ? "enabled " : "disabled ") + place(stop),
                place(rig.button("Command4")),
                (optionsOn ? "enabled " : "disabled ") + QString::fromLatin1(optionsClear ? "clear" : "set"),
                onOff(p.count().isRunning()),
                onOff(p.count().watchesStopTime()),
                onOff(p.count().isPreFlashArmed()),
                onOff(p.count().isBlinking()),
                rig.heard(),
            };
        };

        // Get to the given state.
        if (!given.isEmpty()) {
            // Every given state starts from the same entries: stop time 30 s, pre-flash 1 s, three
            // seconds to count.
            rig.edit("Text4")->setText(QStringLiteral("00:00:30")); // starts the stop-time watch
            rig.edit("TextPreFlash")->setText(QStringLiteral("00:00:01"));
            rig.edit("Text3")->setText(QStringLiteral("3"));
        }
        // One tick after Start leaves 2 seconds: "running".
        if (given == "running" || given == "at zero" || given == "alarm" || given == "silenced") {
            p.start();
            rig.tick();
        }
        // Two more ticks reach 00:00:00: "at zero".
        if (given == "at zero" || given == "alarm" || given == "silenced") {
            rig.tick();
            rig.tick();
        }
        // The tick after zero sounds the alarm.
        if (given == "alarm" || given == "silenced")
            rig.tick();
        if (given == "silenced")
            p.silenceAlarm();

        // Taken before the event, so each empty expected column is checked against it.
        const QStringList before = snapshot();
        if (event == "start")
            QTest::mouseClick(start, Qt::LeftButton);
        else if (event == "pause")
            QTest::mouseClick(rig.button("Command2"), Qt::LeftButton);
        else if (event == "tick")
            rig.tick();
        else if (event == "stop")
            QTest::mouseClick(rig.button("Command3"), Qt::LeftButton);
        else if (event == "stop right")
            QTest::mouseClick(rig.button("Command3"), Qt::RightButton);
        else if (event == "silence")
            QTest::keyClick(rig.button("SilenceAlarm"), Qt::Key_Space);
        else if (event == "reset")
            QTest::mouseClick(rig.button("Command4"), Qt::LeftButton);
        else if (event == "escape")
            QTest::keyClick(rig.edit("Text3"), Qt::Key_Escape);
        const QStringList after = snapshot();

        const QStringList columns{"Start",   "Pause",      "Stop",      "Reset",    "options",
                                  "running", "stop watch", "pre-flash", "blinking", "sound"};
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // An empty expected cell stands for the value before the event.
            const QString want = expected[i].isEmpty() ? before[i] : expected[i];
            if (after[i] != want)
                QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3").arg(columns[i], after[i], want)));
        }
        // After Start, focus moves to Pause (Command2).
        if (event == "start")
            QCOMPARE(p.focusWidget(), rig.button("Command2"));
        // Both the right-button Stop and the silence key write 00:00:00 into the pre-flash entry.
        if (event == "stop right" || event == "silence")
            QCOMPARE(rig.edit("TextPreFlash")->text(), QStringLiteral("00:00:00"));
    }

    // Stop and the silence key end the blinking whichever phase is showing.
    void stopEndsTheBlinking_data() {
        QTest::addColumn<bool>("silenceKey");
        QTest::newRow("stop") << false;
        QTest::newRow("silence key") << true;
    }
    void stopEndsTheBlinking() {
        QFETCH(bool, silenceKey);
        Rig rig(kSix1024, CountMode::Down);
        // Zero seconds: the first tick sounds the alarm and starts the blinking.
        rig.start(QStringLiteral("0"));
        rig.tick();
        DisplayWindow& d = rig.display();
        QVERIFY(d.flash1().isEnabled());
        // The dark phase is showing: the lit one is pending.
        d.flash1().setEnabled(false);
        // flash1 off and flash2 on puts the blinking in its other phase before the stop.
        d.flash2().setEnabled(true);
        if (silenceKey)
            rig.panel->silenceAlarm();
        else
            QTest::mouseClick(rig.button("Command3"), Qt::LeftButton);
        // Both must be off, whichever phase was showing.
        QVERIFY(!d.flash1().isEnabled());
        QVERIFY(!d.flash2().isEnabled());
    }

    // TimerFourDigit1024's own silence key pauses and stops the flashing, and mutes both ways.
    void fourDigit1024SilenceKey() {
        Rig rig({DigitCount::Four, WidthClass::W1024}, CountMode::Down);
        // A pre-flash time, so the test can show the key leaves it as it is.
        rig.edit("TextPreFlash")->setText(QStringLiteral("00:00:05"));
        rig.start(QStringLiteral("0"));
        rig.tick();
        QCOMPARE(rig.heard(), QStringLiteral("sounding"));
        // Saved to show that the key does not move Stop.
        const QRect stopPlace = rig.button("Command3")->geometry();
        // A press alone already silences; the key acts before release.
        QTest::keyPress(rig.button("SilenceAlarm"), Qt::Key_A);
        QCOMPARE(rig.heard(), QStringLiteral("silent"));
        QVERIFY(rig.button("Command1")->isEnabled());
        QVERIFY(!rig.count().isBlinking());
        QVERIFY(!rig.display().flash1().isEnabled() && !rig.display().flash2().isEnabled());
        // This key keeps the pre-flash time; the six-digit silence key writes 00:00:00.
        QCOMPARE(rig.edit("TextPreFlash")->text(), QStringLiteral("00:00:05"));
        QCOMPARE(rig.button("Command3")->geometry(), stopPlace);
        // The release must not start the blinking again.
        QTest::keyRelease(rig.button("SilenceAlarm"), Qt::Key_A);
        QVERIFY(!rig.count().isBlinking());
    }

    // Escape on the silence key changes nothing; any other key is the silence key.
    void escapeOnTheSilenceKey_data() {
        QTest::addColumn<DisplayVariant>("variant");
        QTest::newRow("six digits") << kSix1024;
        QTest::newRow("TimerFourDigit1024, its own key")
            << DisplayVariant{DigitCount::Four, WidthClass::W1024};
    }
    void escapeOnTheSilenceKey() {
        QFETCH(DisplayVariant, variant);
        Rig rig(variant, CountMode::Down);
        rig.start(QStringLiteral("0"));
        rig.tick();
        QPushButton* key = rig.button("SilenceAlarm");
        key->setFocus();
        // Escape leaves the sound, the blinking, the lit flash and the disabled Start as they
        // were.
        QTest::keyClick(key, Qt::Key_Escape);
        QCOMPARE(rig.heard(), QStringLiteral("sounding"));
        QVERIFY(rig.count().isBlinking());
        QVERIFY(rig.display().flash1().isEnabled());
        QVERIFY(!rig.button("Command1")->isEnabled());
        // Any other key acts as the silence key.
        QTest::keyClick(key, Qt::Key_X);
        QCOMPARE(rig.heard(), QStringLiteral("silent"));
        QVERIFY(!rig.count().isBlinking());
        QVERIFY(!rig.display().flash1().isEnabled() && !rig.display().flash2().isEnabled());
    }

    // The pre-flash watch, armed by Start, compares times of day.
    void preFlash_data() {
        QTest::addColumn<QString>("preFlash");
        QTest::addColumn<QString>("seconds"); // what the count shows
        QTest::addColumn<bool>("noFlash");
        QTest::addColumn<bool>("flashes");
        // Compared as times, so 0:0:15 matches a count of 15.
        QTest::newRow("short form matches") << "0:0:15"
                                            << "15" << false << true;
        QTest::newRow("not yet") << "00:00:15"
                                 << "16" << false << false;
        QTest::newRow("No-Flash selected") << "00:00:15"
                                           << "15" << true << false;
        // The seconds field clamps 60 to 59 and shows a box, so a pre-flash of 00:00:60 is never
        // reached; the last check allows a box only for this row.
        QTest::newRow("seconds clamp never matches") << "00:00:60"
                                                     << "60" << false << false;
        // A partly typed 00:00:1 is read as one second and matches a count of 1.
        QTest::newRow("partly typed") << "00:00:1"
                                      << "1" << false << true;
        // Two fields are not read as minutes and seconds matching 15 seconds.
        QTest::newRow("two fields") << "00:15"
                                    << "15" << false << false;
        QTest::newRow("empty") << ""
                               << "0" << false << false;
    }
    void preFlash() {
        QFETCH(QString, preFlash);
        QFETCH(QString, seconds);
        QFETCH(bool, noFlash);
        QFETCH(bool, flashes);
        Rig rig(kSix1024, CountMode::Down);
        rig.edit("Text3")->setText(seconds);
        rig.edit("TextPreFlash")->setText(preFlash);
        // A single click selects No-Flash.
        if (noFlash)
            QTest::mouseClick(rig.control<QRadioButton>("OptionNoFlash"), Qt::LeftButton);
        // Start arms the watch and the first match comes at once, so no tick is needed before the
        // check.
        rig.panel->start();
        QCOMPARE(rig.count().isBlinking(), flashes);
        QCOMPARE(rig.display().flash1().isEnabled(), flashes);
        QVERIFY(rig.fake.messages.isEmpty() || seconds == "60");
    }

    // After the silence key at the end of a count-down the frozen 00:00:00 matches again.
    void preFlashRearmsAfterSilence_data() {
        QTest::addColumn<bool>("noFlash");
        QTest::newRow("flashing") << false;
        QTest::newRow("No-Flash selected") << true;
    }
    void preFlashRearmsAfterSilence() {
        QFETCH(bool, noFlash);
        Rig rig(kSix1024, CountMode::Down);
        rig.edit("TextPreFlash")->setText(QStringLiteral("00:00:05"));
        if (noFlash)
            QTest::mouseClick(rig.control<QRadioButton>("OptionNoFlash"), Qt::LeftButton);
        // One second: the first tick shows zero, the second sounds.
        rig.start(QStringLiteral("1"));
        QVERIFY(rig.count().isPreFlashArmed());
        rig.tick();
        rig.tick();
        // The frozen 00:00:00 matches the 00:00:05 pre-flash? No: the blinking here comes from the
        // end of the count, and only when No-Flash is off.
        QCOMPARE(rig.count().isBlinking(), !noFlash);
        // Spying only from here, so the count covers just the changes the silence key causes.
        QSignalSpy blinking(&rig.count(), &TimerCount::blinkingChanged);
        rig.panel->silenceAlarm();
        // The silence key arms the watch again, so the frozen zero matches once more.
        QVERIFY(rig.count().isPreFlashArmed());
        QCOMPARE(rig.count().isBlinking(), !noFlash);
        QCOMPARE(rig.display().flash1().isEnabled(), !noFlash);
        // Off, then on again; with No-Flash it never started.
        QCOMPARE(blinking.size(), noFlash ? 0 : 2);
    }

    // A click selects No-Flash and hides the pre-flash entry; only a double-click clears it.
    void noFlashOption() {
        Rig rig(kSix1024, CountMode::Down);
        rig.panel->show();
        auto* option = rig.control<QRadioButton>("OptionNoFlash");
        // Apart, so the two clicks are not one double-click.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, option->height() / 2));
        // The second click on an already checked option keeps it checked.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(option->width() - 5, option->height() / 2));
        QVERIFY(option->isChecked());
        QVERIFY(rig.edit("TextPreFlash")->isHidden());
        // A double-click clears the option and shows the entry and its label again.
        QTest::mouseDClick(option, Qt::LeftButton);
        QVERIFY(!option->isChecked());
        QVERIFY(!rig.edit("TextPreFlash")->isHidden());
        QVERIFY(!rig.control<QLabel>("LabelPreFlash")->isHidden());
    }

    void volume_data() {
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("decibels");
        // Slider positions and their levels in decibels: 10 gives -0.1, 7 gives -4.0, 0 gives
        // -24.0.
        QTest::newRow("loudest") << 10 << -0.1;
        QTest::newRow("7") << 7 << -4.0;
        QTest::newRow("quietest") << 0 << -24.0;
    }
    void volume() {
        QFETCH(int, slider);
        QFETCH(double, decibels);
        Rig rig(kSix1024, CountMode::Down);
        auto* s = rig.control<QSlider>("Slider1");
        // A different value first, so the wanted one is a change and the slider signals it.
        s->setValue(slider == 0 ? 1 : 0);
        s->setValue(slider);
        // Rounded to one decimal, so float error does not fail the comparison.
        auto db = [&] {
            return std::round(rig.sound().decibels * 10) / 10;
        };
        QCOMPARE(db(), decibels);
        // Reset keeps both the slider and the volume it set.
        rig.panel->reset();
        QCOMPARE(s->value(), slider);
        QCOMPARE(db(), decibels);
    }

    // Every panel counts, sounds and puts Stop exactly over Start.
    void everyPanelEndsItsCount_data() {
        QTest::addColumn<DisplayVariant>("variant");
        // One row per variant, named after its panel.
        for (DisplayVariant v : kAllVariants)
            QTest::newRow(qPrintable(timerPanelName(v))) << v;
    }
    void everyPanelEndsItsCount() {
        QFETCH(DisplayVariant, variant);
        Rig rig(variant, CountMode::Down);
        QCOMPARE(rig.panel->objectName(), timerPanelName(variant));
        // One second: the first tick reaches zero, the second sounds.
        rig.start(QStringLiteral("1"));
        rig.tick();
        QCOMPARE(rig.count().timeText(), QStringLiteral("00:00:00"));
        rig.tick();
        QCOMPARE(rig.heard(), QStringLiteral("sounding"));
        QRect over = rig.button("Command1")->geometry();
        // 645/15 = 43 pixels where Start is 615/15 = 41; only the width differs.
        if (variant == DisplayVariant{DigitCount::Six, WidthClass::W640})
            over.setWidth(43); // 645 twips there, not 615
        QCOMPARE(rig.button("Command3")->geometry(), over);
        // Each main control must lie wholly inside the panel's client area.
        const QRect client = rig.panel->rect();
        for (const char* name : {"Command1", "Command2", "Command3", "SilenceAlarm", "Text3", "Slider1"})
            QVERIFY2(client.contains(rig.control(name)->geometry()), name);
    }

    void panelDifferences() {
        Rig two640({DigitCount::Two, WidthClass::W640}, CountMode::Down);
        QCOMPARE(two640.control<QLabel>("Label7")->text(), QStringLiteral("SpaceBar is Alarm Silence"));
        two640.edit("Text2")->setText(QStringLiteral("2")); // read although off the window
        // Two in the minutes field gives 00:02:00.
        QCOMPARE(two640.count().timeText(), QStringLiteral("00:02:00"));
        two640.panel->reset();
        // Reset clears the off-window field too.
        QCOMPARE(two640.edit("Text2")->text(), QStringLiteral(" "));

        Rig two800({DigitCount::Two, WidthClass::W800}, CountMode::Down);
        // That panel has neither field, so control() gives null for both.
        QVERIFY(!two800.edit("Text1") && !two800.edit("Text2"));

        Rig four1400({DigitCount::Four, WidthClass::W1400}, CountMode::Down);
        // Text1 there holds a fixed text with a line break.
        QCOMPARE(four1400.edit("Text1")->text(), QStringLiteral("00:\n"));
        four1400.edit("Text2")->setText(QStringLiteral("5"));
        QCOMPARE(four1400.count().timeText(), QStringLiteral("00:05:00"));
        // No option comes back on Reset there once a count has started.
        four1400.panel->start();
        four1400.panel->reset();
        QVERIFY(!four1400.control("CheckNoTime")->isEnabled());
        QVERIFY(!four1400.control("OptionNoFlash")->isEnabled());

        Rig six1600({DigitCount::Six, WidthClass::W1600}, CountMode::Down);
        // The six-digit 1600 panel's silence key, stop-time tooltip and stop-time label texts.
        QCOMPARE(six1600.button("SilenceAlarm")->text(), QStringLiteral("Silence Alarm"));
        QCOMPARE(six1600.edit("Text4")->toolTip(), QStringLiteral("Use this Format  00:00:00"));
        QCOMPARE(six1600.control<QLabel>("Label9")->text(),
                 QStringLiteral("Select Time to Stop Countup Timer   00:00:00  Example:  1 Hour 30 Minutes "
                                "would be 01:30:00"));
    }

    void loadInCountUp() {
        Rig rig(kSix1024, CountMode::Up);
        REQUIRE_UP(rig);
        QVERIFY(!rig.edit("Text4")->isHidden());
        QVERIFY(!rig.control("Label9")->isHidden());
        // Both shapes are hidden when the panel loads in count-up.
        QVERIFY(rig.control("Shape1")->isHidden() && rig.control("Shape4")->isHidden());
        QCOMPARE(rig.control<QCheckBox>("CheckNoTime")->text(), QStringLiteral("No Time Counted Text"));
        QCOMPARE(rig.panel->windowTitle(), QStringLiteral("Quorvane---UpCounter"));
    }

    // The caption follows the launcher's direction as it changes, and stays through a restore.
    void captionRestoreAndClose() {
        Rig rig(kSix1024, CountMode::Down);
        QVERIFY(rig.edit("Text4")->isHidden());
        QCOMPARE(rig.panel->windowTitle(), QStringLiteral("Quorvane---DownCounter"));
        // Toggling the launcher's option directly must change the caption both ways.
        auto* option = rig.windows.launcher().findChild<QRadioButton*>(QStringLiteral("Countupdn"));
        option->setChecked(true);
        QCOMPARE(rig.panel->windowTitle(), QStringLiteral("Quorvane---UpCounter"));
        option->setChecked(false);
        QCOMPARE(rig.panel->windowTitle(), QStringLiteral("Quorvane---DownCounter"));
        rig.panel->show();
        // Minimize and restore must keep the caption.
        rig.panel->showMinimized();
        rig.panel->showNormal();
        QCOMPARE(rig.panel->windowTitle(), QStringLiteral("Quorvane---DownCounter"));
        // Closing the panel ends the program, and the fake counts it once.
        rig.panel->close();
        QCOMPARE(rig.fake.exits, 1);
    }

    // Asks from another controller are clicks: the fields and buttons follow, and a button that
    // cannot be clicked now is not clicked.
    void followsRequests() {
        Rig rig(kSix1024, CountMode::Down);
        TimerCount& c = rig.count();
        c.request(CountRequest::Stop); // Stop cannot be clicked before a Start
        QVERIFY(!rig.button("Command3")->isEnabled());
        // Fields get the numbers without padding, while the count shows them padded.
        c.requestEntry({1, 2, 3});
        QCOMPARE(rig.edit("Text1")->text() + ":" + rig.edit("Text2")->text() + ":" +
                     rig.edit("Text3")->text(),
                 QStringLiteral("1:2:3"));
        QCOMPARE(c.timeText(), QStringLiteral("01:02:03"));
        // A request acts as a click: the count runs, Start is disabled, Stop is enabled.
        c.request(CountRequest::Start);
        QVERIFY(c.isRunning());
        QVERIFY(!rig.button("Command1")->isEnabled());
        QVERIFY(rig.button("Command3")->isEnabled());
        c.request(CountRequest::Pause);
        QVERIFY(!c.isRunning());
        QVERIFY(rig.button("Command1")->isEnabled());
        c.request(CountRequest::Stop); // now a click on Stop: Reset moves onto Start's place
        QCOMPARE(rig.button("Command4")->geometry().topLeft(), rig.button("Command1")->geometry().topLeft());
        // Reset brings the count to zero and writes a single space into the seconds field.
        c.request(CountRequest::Reset);
        QCOMPARE(c.countValue(), 0);
        QCOMPARE(rig.edit("Text3")->text(), QStringLiteral(" "));
    }

    void followsStopTimeRequests() {
        Rig rig(kSix1024, CountMode::Up);
        REQUIRE_UP(rig);
        // A stop-time request fills Text4 and starts the watch, as typing there does.
        rig.count().requestStopTime(QStringLiteral("00:05:00"));
        QCOMPARE(rig.edit("Text4")->text(), QStringLiteral("00:05:00"));
        QCOMPARE(rig.count().stopTime(), QStringLiteral("00:05:00"));
        QVERIFY(rig.count().watchesStopTime());
    }
};

// Runs each private slot as a test, initTestCase first.
QTEST_MAIN(TestTimerPanel)
#include "tst_timerpanel.moc"
