// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Log lines about refused network input, at most kPerMinute a minute: a flood of junk must not
// fill the journal. What was left out is counted in the next line that goes out. Text from the
// network is escaped first, so that control bytes never reach a terminal or a log.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <optional>

namespace quorvane::remote {

class RefusalLog {
public:
    using Clock = std::chrono::milliseconds;
    static constexpr int kPerMinute = 10;

    // The line to log now ("…; N more left out" appended where lines were held back), or
    // nullopt while the minute's lines are used up.
    std::optional<QString> line(const QString& text, Clock now);

    // Printable ASCII kept, anything else as \xNN, cut at `max` bytes of the input.
    static QByteArray escaped(QByteArrayView bytes, qsizetype max = 64);

private:
    Clock windowStart_{-60'001};
    int written_ = 0;
    int held_ = 0;
};

} // namespace quorvane::remote
