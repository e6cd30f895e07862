// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display's date text: month, day and year as mm/dd/yyyy, joined by the date separator of
// the user's locale.

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringView>

namespace quorvane {

// The separator a locale's short date format uses: its first character that is not part of a
// field; '/' when the format has none.
QChar dateSeparator(QStringView shortDateFormat);

QString dateText(QDate date, QChar separator);

} // namespace quorvane
