// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/datetext.h"

namespace quorvane {

QChar dateSeparator(QStringView shortDateFormat) {
    bool quoted = false;
    // Text inside single quotes is a literal and is skipped. Example: "dd.MM.yyyy" gives '.', and
    // "yyyy-MM-dd" gives '-'.
    for (const QChar c : shortDateFormat) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return u'/';
}

QString dateText(QDate date, QChar separator) {
    const auto two = [](int n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    // The order is month, day, year whatever the locale; only the separator follows the locale.
    // The year is padded to four digits.
    return two(date.month()) + separator + two(date.day()) + separator +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

} // namespace quorvane
