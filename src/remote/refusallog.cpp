// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/refusallog.h"

namespace quorvane::remote {

// The window restarts a minute after it opened, and the initial windowStart_ makes a call at time
// 0 open one. The 11th line within one minute returns nullopt with held_ at 1, and the next line
// written ends in " (1 more left out)".
std::optional<QString> RefusalLog::line(const QString& text, Clock now) {
    if (now - windowStart_ >= std::chrono::minutes(1)) {
        windowStart_ = now;
        written_ = 0;
    }
    if (written_ >= kPerMinute) {
        ++held_;
        return std::nullopt;
    }
    ++written_;
    QString out = text;
    if (held_ > 0)
        out += QStringLiteral(" (%1 more left out)").arg(held_);
    held_ = 0;
    return out;
}

QByteArray RefusalLog::escaped(QByteArrayView bytes, qsizetype max) {
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size() && i < max; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, so a \x in the output always comes from escaping.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (bytes.size() > max)
        out += "...";
    return out;
}

} // namespace quorvane::remote
