// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calculators' arithmetic, free of widgets: Ohm's law and the power law solved for volts
// or for watts from whichever two of the other three quantities are given, with the number
// reading and writing of their boxes.

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace quorvane {

enum class OhmsLawKind { Volts, Watts };

constexpr std::size_t ohmsLawIndex(OhmsLawKind kind) {
    return static_cast<std::size_t>(kind);
}

// A box's number: its leading number, 0 when it has none; beyond the range of a double it
// saturates to the largest finite value of its sign.
double readBoxNumber(QStringView text);

// General form, up to 15 significant digits, "." as the decimal point, no trailing zeros:
// 7.5, 0.333333333333333, 1E+15, 1E-05.
QString writeBoxNumber(double value);

// The boxes in their order on the window: the first (watts for volts, volts for watts),
// `Current`, `Resis`.
using OhmsLawValues = std::array<double, 3>;

// The answer of the last rule that holds, or nullopt when none does. A rule whose result is no
// finite number (the root of a negative product, an overflow) does not hold.
std::optional<double> ohmsLawAnswer(OhmsLawKind kind, const OhmsLawValues& values);

struct OhmsLawOutcome {
    std::array<QString, 3> inputs; // each box rewritten with its own value
    QString answer;
    bool tooManyValues; // all three given: the answer is a request, shown in a small font
};

inline constexpr QStringView kOnlyTwoValues = u"Only enter 2 values, Please";

// One press of "Calculate". Without an answer the previous one stays, rewritten as a number.
OhmsLawOutcome calculateOhmsLaw(OhmsLawKind kind, const std::array<QString, 3>& inputs,
                                const QString& previousAnswer);

} // namespace quorvane
