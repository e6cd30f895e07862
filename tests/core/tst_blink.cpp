// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/blink.h"
#include "display/displayrows.h"

#include <QTest>

using namespace quorvane;

// These declarations let the enum and the optional phase serve as QTest data columns.
Q_DECLARE_METATYPE(quorvane::BlinkEvent)
Q_DECLARE_METATYPE(quorvane::BlinkState)
Q_DECLARE_METATYPE(std::optional<quorvane::BlinkPhase>)

namespace {

// Maps a state to its two flags, the first armed while a dark phase is due and the second while a
// lit phase is due; blinkState is checked to map them back.
BlinkFlags flagsOf(BlinkState s) {
    switch (s) {
    case BlinkState::Idle:
        return {false, false};
    case BlinkState::DarkPending:
        return {true, false};
    case BlinkState::LitPending:
        return {false, true};
    case BlinkState::BothArmed:
        return {true, true};
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// kNone marks a step that paints nothing.
constexpr std::optional<BlinkPhase> kNone;
constexpr std::optional<BlinkPhase> kDark = BlinkPhase::Dark;
constexpr std::optional<BlinkPhase> kLit = BlinkPhase::Lit;

} // namespace

class TestBlink final : public QObject {
    Q_OBJECT

private slots:
    void transitions_data() {
        QTest::addColumn<BlinkState>("from");
        QTest::addColumn<BlinkEvent>("event");
        QTest::addColumn<BlinkState>("to");
        QTest::addColumn<std::optional<BlinkPhase>>("painted");
        using S = BlinkState;
        using E = BlinkEvent;
        // Enabling from idle only arms the dark phase; nothing is painted until the first tick.
        QTest::newRow("start") << S::Idle << E::EnableFlash1 << S::DarkPending << kNone;
        QTest::newRow("dark tick") << S::DarkPending << E::Flash1Tick << S::LitPending << kDark;
        // Each tick paints its phase and arms the other one, so the two ticks alternate dark and
        // lit.
        QTest::newRow("lit tick") << S::LitPending << E::Flash2Tick << S::DarkPending << kLit;
        // Enabling while the lit phase is due arms the dark phase too; whichever tick comes next
        // then decides the phase.
        QTest::newRow("restart while dark arms both")
            << S::LitPending << E::EnableFlash1 << S::BothArmed << kNone;
        QTest::newRow("both armed, dark tick") << S::BothArmed << E::Flash1Tick << S::LitPending << kDark;
        QTest::newRow("both armed, lit tick") << S::BothArmed << E::Flash2Tick << S::DarkPending << kLit;
        QTest::newRow("enable again while pending")
            << S::DarkPending << E::EnableFlash1 << S::DarkPending << kNone;
        // Ended, the digits are lit; colours that were never darkened keep the chosen level.
        QTest::newRow("reset while idle") << S::Idle << E::Reset << S::Idle << kNone;
        QTest::newRow("reset before the first dark phase") << S::DarkPending << E::Reset << S::Idle << kNone;
        // Reset paints lit only when the lit flag was armed, that is after a dark phase; before
        // one it just returns to idle.
        QTest::newRow("reset while dark") << S::LitPending << E::Reset << S::Idle << kLit;
        QTest::newRow("reset while both armed") << S::BothArmed << E::Reset << S::Idle << kLit;
    }
    void transitions() {
        QFETCH(BlinkState, from);
        QFETCH(BlinkEvent, event);
        QFETCH(BlinkState, to);
        QFETCH(std::optional<BlinkPhase>, painted);
        // blinkOn works on the flags rather than the state, so the row's state goes in as flags
        // and step.after is turned back into a state for the comparison.
        const BlinkStep step = blinkOn(event, flagsOf(from));
        QCOMPARE(blinkState(step.after), to);
        QCOMPARE(step.painted, painted);
    }

    // Where the layout parks `Seg6`, its elements 0, 3, 4, 5 and 6 stay red in the dark phase.
    void darkPhaseOfSeg6_data() {
        QTest::addColumn<int>("variant");
        // Character e stands for element e, so "RDDRRRR" means only elements 1 and 2 go dark.
        QTest::addColumn<QString>("seg6Dark"); // elements 0..6, D dark, R red
        const auto idx = [](DigitCount d, WidthClass w) {
            return static_cast<int>(variantIndex({d, w}));
        };
        const QString parked = QStringLiteral("RDDRRRR");
        const QString whole = QStringLiteral("DDDDDDD");
        for (WidthClass w : kWidthClasses)
            QTest::newRow(qPrintable(displayWindowName({DigitCount::Two, w})))
                << idx(DigitCount::Two, w) << parked;
        // Four digits share the parked pattern at 640 and 1280 but not at 1400 or 1600.
        QTest::newRow("FourDigit640") << idx(DigitCount::Four, WidthClass::W640) << parked;
        QTest::newRow("FourDigit1280") << idx(DigitCount::Four, WidthClass::W1280) << parked;
        QTest::newRow("FourDigit1400") << idx(DigitCount::Four, WidthClass::W1400) << whole;
        QTest::newRow("FourDigit1600") << idx(DigitCount::Four, WidthClass::W1600) << whole;
        QTest::newRow("SixDigit640") << idx(DigitCount::Six, WidthClass::W640) << whole;
        QTest::newRow("SixDigit1600") << idx(DigitCount::Six, WidthClass::W1600) << whole;
    }
    void darkPhaseOfSeg6() {
        QFETCH(int, variant);
        QFETCH(QString, seg6Dark);
        // seg6DarkElements is the per-variant byte that darkInDarkPhase reads to decide which
        // elements of group 5 go dark.
        const std::uint8_t column = kDisplayRows[static_cast<std::size_t>(variant)].seg6DarkElements;
        QString got;
        for (int e = 0; e < 7; ++e)
            got += darkInDarkPhase(5, e, column) ? u'D' : u'R';
        QCOMPARE(got, seg6Dark);
        for (int group = 0; group < 5; ++group)
            for (int e = 0; e < 7; ++e)
                QVERIFY(darkInDarkPhase(group, e, column));
    }
};

// The blink rules and the display rows are plain data and functions, so no application object is
// needed.
QTEST_APPLESS_MAIN(TestBlink)
#include "tst_blink.moc"
