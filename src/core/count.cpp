// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/count.h"

#include <array>

namespace quorvane {

int countValueOf(EntryNumbers entry) {
    // Example: 0 h, 1 min, 75 s gives 60 + 75 = 135. A total such as -1 h plus 10 s becomes 0.
    const int total = entry.hours * 3600 + entry.minutes * 60 + entry.seconds;
    return total < 0 ? 0 : total;
}

QString timeTextOf(int countValue) {
    // Example: 90000 leaves 3600, which shows as "01:00:00".
    const int ofDay = countValue % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(ofDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(ofDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(ofDay % 60, 2, 10, QLatin1Char('0'));
}

int stepCount(int countValue, CountMode mode) {
    return mode == CountMode::Up ? countValue + 1 : countValue - 1;
}

bool countEnded(DigitCount digits, int countValue) {
    // Example: on a four-digit panel, 7200 ends the count. On a six-digit panel it does not, since
    // 7200 % 86400 = 7200. A value of 0 ends both.
    const int period = digits == DigitCount::Six ? 86400 : 3600;
    return countValue % period == 0;
}

namespace {
// clang-format off
constexpr std::array<DigitLimits, 3> kLimits{{
    {EntryField::Seconds, 60, u"", u"", u"59",
     u"This Timer is limited to UNDER 60 Seconds only!",
     u"00:00:61", u"00:00:60", u"This Timer is limited to 60 Seconds only!", 0},
    {EntryField::Minutes, 60, u"", u"59", u"59",
     u"This Timer is limited to UNDER 60 Minutes only!",
     u"00:60:01", u"00:60:00", u"This Timer is limited to 60 Minutes only!", 2},
    {EntryField::Hours, 24, u"23", u"59", u"59",
     u"This Timer is limited to UNDER 24 Hours only!",
     u"24:00:01", u"24:00:00", u"This Timer is limited to 24 Hours only!", 4},
}};
// clang-format on
} // namespace

const DigitLimits& limitsFor(DigitCount digits) {
    // Two digits use the seconds row, four digits the minutes row, and six digits the hours row.
    return kLimits[digits == DigitCount::Two ? 0 : digits == DigitCount::Four ? 1 : 2];
}

bool stopTimeAtLimit(QStringView stopTime, QStringView limit) {
    return stopTime.compare(limit, Qt::CaseSensitive) >= 0;
}

std::optional<int> readTimeOfDay(QStringView text) {
    std::array<int, 3> fields{};
    qsizetype i = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) {
            if (i >= text.size() || text[i] != u':')
                return std::nullopt;
            ++i;
        }
        int digits = 0;
        // Up to three digits are read, so a field with too many digits fails at the test below.
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 3) {
            fields[f] = fields[f] * 10 + (text[i].unicode() - u'0');
            ++i, ++digits;
        }
        if (digits == 0 || digits > 2)
            return std::nullopt;
    }
    // The whole text must be used; "12:00:00x" is rejected.
    if (i != text.size() || fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
        return std::nullopt;
    return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

bool preFlashMatches(QStringView timeText, QStringView preFlashText) {
    const auto shown = readTimeOfDay(timeText);
    // Two texts that both fail to read do not match, because the shown time must read first.
    return shown && shown == readTimeOfDay(preFlashText);
}

TickPlan planTicks(std::chrono::milliseconds seriesStart, std::chrono::milliseconds now,
                   std::int64_t ticksDone) {
    using namespace std::chrono_literals;
    // Elapsed time is floored to whole seconds. Example: start 0, now 3500 ms and 1 tick done give
    // elapsed 3, due 2, the next tick at 4000 ms and a wait of 500 ms.
    const std::int64_t elapsed = (now - seriesStart) / 1s;
    // If the clock goes back, due stays 0 rather than turning negative.
    const std::int64_t due = elapsed > ticksDone ? elapsed - ticksDone : 0;
    const auto next = seriesStart + std::chrono::seconds(ticksDone + due + 1);
    return {static_cast<int>(due), next - now};
}

} // namespace quorvane
