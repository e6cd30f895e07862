// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/variant.h"

namespace quorvane {

namespace {
// The empty string after the switch is reached only for a value outside the three enumerators.
QString digitWord(DigitCount d) {
    switch (d) {
    case DigitCount::Two:
        return QStringLiteral("TwoDigit");
    case DigitCount::Four:
        return QStringLiteral("FourDigit");
    case DigitCount::Six:
        return QStringLiteral("SixDigit");
    }
    return {};
}
} // namespace

QString displayWindowName(DisplayVariant v) {
    return digitWord(v.digits) + QString::number(widthPixels(v));
}

QString timerPanelName(DisplayVariant v) {
    return QStringLiteral("Timer") + displayWindowName(v);
}

// Compares the text with every generated name in turn, so it accepts exactly what
// displayWindowName produces; any difference in case or spacing gives nullopt.
std::optional<DisplayVariant> variantFromDisplayName(const QString& name) {
    for (DisplayVariant v : kAllVariants)
        if (displayWindowName(v) == name)
            return v;
    return std::nullopt;
}

} // namespace quorvane
