// SPDX-License-Identifier: GPL-3.0-or-later
// Width bands: any width, typed or measured, opens at most one class, the one of the band it
// lies in, and a wider screen never gets a narrower class (1366 excepted, by choice).
#include "core/numberreading.h"
#include "core/widthband.h"
#include "fuzzing.h"

#include <cmath>

using namespace quorvane;
using namespace quorvane::fuzz;

namespace {

int bandsHolding(double width) {
    int n = 0;
    for (const WidthBand& b : kWidthBands)
        n += (b.fromInclusive ? width >= b.from : width > b.from) && width <= b.to;
    return n;
}

void checkWidth(double width) {
    const std::optional<WidthClass> found = widthClassFor(width);
    const int holding = bandsHolding(width);
    check(holding <= 1, "bands do not overlap", QString::number(width, 'g', 17));
    check(found.has_value() == (holding == 1), "a class exactly when a band holds the width",
          QString::number(width, 'g', 17));
    check(std::isnan(width) ? !found : true, "NaN opens nothing");
    check(width >= 640 || !found, "nothing below 640", QString::number(width, 'g', 17));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const double a = in.take<double>();
    const double b = in.take<double>();
    checkWidth(a);
    checkWidth(b);
    const auto ca = widthClassFor(a);
    const auto cb = widthClassFor(b);
    if (ca && cb && a < b && a != 1366 && b != 1366)
        check(int(*ca) <= int(*cb), "wider screens never get a narrower class",
              QString::number(a, 'g', 17) + u' ' + QString::number(b, 'g', 17));
    checkWidth(readLeadingNumber(latin1(in.rest())));
    return 0;
}
