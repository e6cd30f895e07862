// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/httpframing.h"

#include <QList>
#include <algorithm>

namespace quorvane::remote {

// Consumes the bytes in a loop: first whatever body the previous head announced, then head bytes
// up to the blank line, which endOfHead turns into the next bodyLeft_. It returns when the bytes
// run out or the verdict stops being Fine.
HttpFraming::Verdict HttpFraming::feed(QByteArrayView bytes) {
    while (verdict_ == Verdict::Fine && !bytes.isEmpty()) {
        if (bodyLeft_ > 0) {
            const qsizetype n = std::min(bodyLeft_, bytes.size());
            bodyLeft_ -= n;
            bytes = bytes.sliced(n);
            continue;
        }
        // Blank lines between requests are allowed before a request line.
        if (head_.isEmpty()) {
            while (!bytes.isEmpty() && (bytes.front() == '\r' || bytes.front() == '\n'))
                bytes = bytes.sliced(1);
            if (bytes.isEmpty())
                break;
        }
        // Up to the end of the head, or as much as may still belong to it.
        const qsizetype room = kMaxHead + 1 - head_.size();
        const qsizetype seen = head_.size();
        // room allows one byte beyond kMaxHead, which is enough to tell that a head without an end
        // is too large without buffering any more of it.
        head_.append(bytes.first(std::min(room, bytes.size())));
        // The search starts three bytes before the new data, so a terminator split across two
        // feeds is still found: a head ending in "\r\n\r" followed by a chunk starting with "\n"
        // matches at seen - 3.
        const qsizetype from = std::max<qsizetype>(0, seen - 3);
        const qsizetype end = head_.indexOf("\r\n\r\n", from);
        if (end < 0) {
            if (head_.size() > kMaxHead)
                verdict_ = Verdict::HeadTooLarge;
            // Once the verdict is HeadTooLarge the loop stops, so any bytes left beyond room are
            // never looked at.
            bytes = bytes.sliced(std::min(room, bytes.size()));
            continue;
        }
        const qsizetype headLength = end + 4;
        if (headLength > kMaxHead) {
            verdict_ = Verdict::HeadTooLarge;
            break;
        }
        // Only this head's bytes are taken from the chunk. The rest (a body or the next request)
        // goes round the loop again.
        bytes = bytes.sliced(headLength - seen);
        head_.truncate(headLength);
        verdict_ = endOfHead();
        head_.clear();
    }
    return verdict_;
}

HttpFraming::Verdict HttpFraming::endOfHead() {
    const QList<QByteArray> lines = head_.split('\n');
    bool upgrade = false;
    qsizetype length = 0;
    bool lengthSeen = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.first(colon).trimmed().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            // A repeated Content-Length must equal the first one. Two differing lengths would
            // frame the body two ways, so the head is Malformed.
            if (!ok || n < 0 || (lengthSeen && n != length))
                return Verdict::Malformed;
            if (n > kMaxBody)
                return Verdict::BodyTooLarge;
            length = qsizetype(n);
            lengthSeen = true;
        } else if (name == "transfer-encoding") {
            return Verdict::Malformed;
        } else if (name == "upgrade" && value.toLower() == "websocket") {
            upgrade = true;
        }
    }
    // bodyLeft_ is left untouched on an upgrade; the Upgraded verdict ends every later feed.
    if (upgrade)
        return Verdict::Upgraded;
    bodyLeft_ = length;
    return Verdict::Fine;
}

} // namespace quorvane::remote
