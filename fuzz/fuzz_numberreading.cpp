// SPDX-License-Identifier: GPL-3.0-or-later
// The number reader against glibc's strtod in the C locale: the same leading number, the same
// correctly rounded double, only saturated where strtod gives an infinity.
#include "core/numberreading.h"
#include "fuzzing.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace quorvane;
using namespace quorvane::fuzz;

namespace {

// What strtod makes of the text once the reader's blanks are gone, limited to the plain decimal
// numbers the reader knows: strtod's hexadecimal, "inf" and "nan" are no numbers here.
double oracle(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            s += c;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X'))
        s.resize(i + 1);
    if (i < s.size() && s[i] != '.' && (s[i] < '0' || s[i] > '9'))
        return 0.0;
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (end == s.c_str())
        return 0.0;
    if (std::isinf(value))
        return std::copysign(std::numeric_limits<double>::max(), value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QString qtext = latin1(text);
    const double value = readLeadingNumber(qtext);
    check(std::isfinite(value), "finite", qtext.left(200));
    const double expected = oracle(text);
    if (value != expected || std::signbit(value) != std::signbit(expected))
        fail("same as strtod", QStringLiteral("%1 vs %2 for %3")
                                   .arg(value, 0, 'g', 17)
                                   .arg(expected, 0, 'g', 17)
                                   .arg(qtext.left(200)));

    const double rounded = std::nearbyint(value);
    const int entry = readEntryNumber(qtext);
    const int clamped = rounded <= -32768 ? -32768 : rounded >= 32767 ? 32767 : int(rounded);
    check(entry == clamped, "entry number rounded and clamped", qtext.left(200));
    return 0;
}
