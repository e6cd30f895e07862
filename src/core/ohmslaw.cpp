// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ohmslaw.h"

#include "core/numberreading.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane {

namespace {

// Indices into OhmsLawValues. First is watts when solving for volts and volts when solving for
// watts, so each rule reads its boxes by role.
enum Box : std::size_t { First, Current, Resis };

// A rule holds when its mustBePositive box is above zero and its mustBeGiven box is not zero.
// Every division below is by the box a rule requires to be positive, so no rule divides by zero or
// a negative.
struct Rule {
    Box mustBePositive;
    Box mustBeGiven; // not zero
    double (*result)(const OhmsLawValues& v);
};

// Later rules win when several hold.
// clang-format off
constexpr std::array<Rule, 3> kVoltsRules{{
    {Resis,   First,   [](const OhmsLawValues& v) { return std::sqrt(v[First] * v[Resis]); }},
    {Current, First,   [](const OhmsLawValues& v) { return v[First] / v[Current]; }},
    {Resis,   Current, [](const OhmsLawValues& v) { return v[Current] * v[Resis]; }},
}};
// Example for watts with First = 12 V, Current = 2 A and Resis = 0: the first rule holds and gives
// 24. The other two need Resis above zero, so the answer is 24.
constexpr std::array<Rule, 3> kWattsRules{{
    {Current, First,   [](const OhmsLawValues& v) { return v[First] * v[Current]; }},
    {Resis,   Current, [](const OhmsLawValues& v) { return v[Resis] * (v[Current] * v[Current]); }},
    {Resis,   First,   [](const OhmsLawValues& v) { return v[First] * v[First] / v[Resis]; }},
}};
// clang-format on

} // namespace

double readBoxNumber(QStringView text) {
    // The clamp to ±max keeps any infinity from reaching the rules.
    constexpr double largest = std::numeric_limits<double>::max();
    return std::clamp(readLeadingNumber(text), -largest, largest);
}

QString writeBoxNumber(double value) {
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0
    return QString::number(value, 'G', 15);
}

std::optional<double> ohmsLawAnswer(OhmsLawKind kind, const OhmsLawValues& values) {
    // Both tables have the same std::array type, so the conditional binds a reference to one of
    // them.
    const auto& rules = kind == OhmsLawKind::Volts ? kVoltsRules : kWattsRules;
    std::optional<double> answer;
    for (const Rule& rule : rules) {
        // Example for volts with First = 100 W, Current = 0 and Resis = 25: the first rule gives
        // sqrt(2500) = 50. The second and third need Current, so 50 is the answer.
        if (values[rule.mustBePositive] > 0 && values[rule.mustBeGiven] != 0) {
            const double result = rule.result(values);
            // A NaN (the root of a negative product) or an overflow to infinity is skipped, and an
            // earlier rule's answer stays.
            if (std::isfinite(result))
                answer = result;
        }
    }
    return answer;
}

OhmsLawOutcome calculateOhmsLaw(OhmsLawKind kind, const std::array<QString, 3>& inputs,
                                const QString& previousAnswer) {
    OhmsLawOutcome outcome;
    OhmsLawValues values{};
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Each box is rewritten from its number, so "12abc" comes back as "12" and text with no
        // number as "0".
        values[i] = readBoxNumber(inputs[i]);
        outcome.inputs[i] = writeBoxNumber(values[i]);
    }
    const std::optional<double> answer = ohmsLawAnswer(kind, values);
    // When no rule holds, the previous answer text is read and rewritten, so a blank or
    // non-numeric answer becomes "0".
    outcome.answer = writeBoxNumber(answer ? *answer : readBoxNumber(previousAnswer));
    // Tested on the values rather than on the answer. A zero or negative box does not count as
    // given here, and with all three above zero the request replaces whatever the rules gave.
    outcome.tooManyValues = values[First] > 0 && values[Current] > 0 && values[Resis] > 0;
    if (outcome.tooManyValues)
        outcome.answer = kOnlyTwoValues.toString();
    return outcome;
}

} // namespace quorvane
