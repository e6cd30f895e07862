// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/numberreading.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quorvane {

namespace {
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The power of ten of the first non-zero digit of a well-formed decimal number ("0.05e3" gives
// 1), with the exponent saturated far beyond the range of a double. Only the sign and size matter.
long long decimalMagnitude(const QByteArray& number) {
    const char* p = number.constData();
    const char* const end = p + number.size();
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    long long place = 0; // digits of the integer part after the first significant one
    bool found = false;
    for (; p < end && isDigit(*p); ++p) {
        if (found)
            ++place;
        else if (*p != '0')
            found = true;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p) {
            if (found)
                continue;
            --place;
            if (*p != '0')
                found = true;
        }
    }
    if (!found)
        return std::numeric_limits<long long>::min(); // zero
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        constexpr long long cap = 1'000'000'000'000LL;
        for (; p < end && isDigit(*p); ++p)
            exponent = std::min(cap, exponent * 10 + (*p - '0'));
        if (negative)
            exponent = -exponent;
    }
    return place + exponent;
}
} // namespace

double readLeadingNumber(QStringView text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s.append(c);

    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == u'.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < n && isDigit(s[j]))
            ++j, ++fraction;
        if (digits + fraction > 0) {
            digits += fraction;
            i = j;
        }
    }
    if (digits == 0)
        return 0.0;
    // An exponent counts only when digits follow it: "12e" reads as 12.
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && isDigit(s[j]))
            ++j;
        if (j > expStart)
            i = j;
    }
    // from_chars is locale-free (the program runs under the user's locale, where strtod may want
    // a comma) and rounds exactly; out of range it leaves the value alone and the decimal exponent
    // of the first significant digit says which way the number left the range.
    const QByteArray ascii = s.left(i).toLatin1();
    const char* first = ascii.constData();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, ascii.constData() + ascii.size(), value);
    Q_UNUSED(end);
    const bool negative = ascii.startsWith('-');
    if (error == std::errc::result_out_of_range) {
        const double limit = decimalMagnitude(ascii) >= 0 ? std::numeric_limits<double>::max() : 0.0;
        return negative ? -limit : limit;
    }
    if (!std::isfinite(value)) // never expected from a decimal text; still, nothing infinite goes out
        return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return value;
}

std::int16_t readEntryNumber(QStringView text) {
    const double value = std::nearbyint(readLeadingNumber(text)); // default rounding: halves to even
    constexpr double lo = std::numeric_limits<std::int16_t>::min();
    constexpr double hi = std::numeric_limits<std::int16_t>::max();
    if (std::isnan(value))
        return 0;
    if (value <= lo)
        return std::numeric_limits<std::int16_t>::min();
    if (value >= hi)
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(value);
}

} // namespace quorvane
