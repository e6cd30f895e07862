#include "timer/numberreading.h"

#include <QString>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvane {

namespace {
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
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
    // strtod, unlike QString::toDouble, gives infinity for an overflowing exponent, which the
    // callers then clamp; the text is plain ASCII here, so the C locale is safe.
    const QByteArray ascii = s.left(i).toLatin1();
    return std::strtod(ascii.constData(), nullptr);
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
