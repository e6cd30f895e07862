// SPDX-License-Identifier: GPL-3.0-or-later
// The calculators: whatever is typed into the three boxes, nothing infinite or NaN is written
// back, and a box's number survives being written with 15 significant digits and read again.
#include "core/numberreading.h"
#include "core/ohmslaw.h"
#include "fuzzing.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace quorvane;
using namespace quorvane::fuzz;

namespace {

void checkWritten(const QString& written) {
    check(!written.contains(u"inf", Qt::CaseInsensitive) && !written.contains(u"nan", Qt::CaseInsensitive),
          "no infinity or NaN written", written);
}

// Written with 15 significant digits and read back as the nearest 15-digit decimal: no further
// from the value than glibc's correctly rounded choice (an exact tie may go either way).
void checkRoundTrip(double value) {
    const QString written = writeBoxNumber(value);
    checkWritten(written);
    const double back = readBoxNumber(written);
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.15g", value);
    const double nearest = std::strtod(digits, nullptr);
    const double largest = std::numeric_limits<double>::max();
    const bool closeEnough = std::isinf(nearest)
                                 ? std::fabs(back) == largest
                                 : std::fabs(back - value) <= std::fabs(nearest - value) * (1 + 1e-9) +
                                                                  std::numeric_limits<double>::denorm_min();
    check(closeEnough, "15-digit round trip",
          written + QStringLiteral(" from ") + QString::number(value, 'g', 17));
    check(writeBoxNumber(back) == written, "writing again gives the same text", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const std::uint8_t flags = in.take<std::uint8_t>();
    double raw = in.take<double>();
    if (std::isfinite(raw))
        checkRoundTrip(raw);

    std::array<QString, 3> boxes;
    for (QString& box : boxes)
        box = latin1(in.takeText(SIZE_MAX, '|'));
    const QString previous = latin1(in.rest());
    const OhmsLawKind kind = (flags & 1) != 0 ? OhmsLawKind::Watts : OhmsLawKind::Volts;

    OhmsLawValues values{};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        values[i] = readBoxNumber(boxes[i]);
        check(std::isfinite(values[i]), "box numbers are finite", boxes[i]);
        checkRoundTrip(values[i]);
    }
    if (const std::optional<double> answer = ohmsLawAnswer(kind, values))
        check(std::isfinite(*answer), "the answer is finite");

    const OhmsLawOutcome outcome = calculateOhmsLaw(kind, boxes, previous);
    for (const QString& written : outcome.inputs)
        checkWritten(written);
    checkWritten(outcome.answer);
    return 0;
}
