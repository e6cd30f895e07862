// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/alarmnotice.h"

namespace quorvane {

namespace {
// Six, and any value outside the three named ones, falls through to the 24-hour name after the
// switch.
QString timerName(DigitCount digits) {
    switch (digits) {
    case DigitCount::Two:
        return QStringLiteral("2 Digit 60 Second Timer");
    case DigitCount::Four:
        return QStringLiteral("4 Digit 60 Minute Timer");
    case DigitCount::Six:
        break;
    }
    return QStringLiteral("6 Digit 24 Hour Timer");
}
} // namespace

// The inner sentence is filled first and then put into the body: Down, four digits and "00:00"
// give "The 4 Digit 60 Minute Timer has counted down to 00:00."
AlarmNotice alarmNotice(DisplayVariant v, CountMode mode, const QString& timeText) {
    const QString what = mode == CountMode::Up ? QStringLiteral("has counted up to its stop time, %1")
                                               : QStringLiteral("has counted down to %1");
    return {QStringLiteral("Time is up"), QStringLiteral("The %1 %2. Stop the alarm on its timer panel.")
                                              .arg(timerName(v.digits), what.arg(timeText))};
}

} // namespace quorvane
