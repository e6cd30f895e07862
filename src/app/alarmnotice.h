// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the desktop is told when a timer's alarm starts while its display cannot be seen
// (minimised, hidden or never opened): a notification naming the timer as the launcher's start
// button does, withdrawn when the alarm is stopped (wired in windows.cpp).

#include "core/countmode.h"
#include "core/variant.h"

#include <QString>

namespace quorvane {

struct AlarmNotice {
    QString summary;
    QString body;
};

// timeText: what the digits show as the alarm starts.
AlarmNotice alarmNotice(DisplayVariant v, CountMode mode, const QString& timeText);

} // namespace quorvane
