// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A watch over the bytes of one HTTP connection, ahead of Qt's parser, which sets no limits of
// its own: the request line and headers together may take kMaxHead bytes, a body kMaxBody. It
// follows the requests one after another (heads, then Content-Length bytes of body) and stops
// watching at a WebSocket upgrade, after which the WebSocket's own limits apply.

#include <QByteArray>
#include <QByteArrayView>

namespace quorvane::remote {

class HttpFraming {
public:
    static constexpr qsizetype kMaxHead = 8 * 1024;
    static constexpr qsizetype kMaxBody = 64 * 1024;

    enum class Verdict {
        Fine,
        HeadTooLarge, // 431
        BodyTooLarge, // 413
        Malformed,    // 400: a body of unknown length, an unreadable length
        Upgraded,     // a WebSocket from here on: stop watching
    };

    // The next bytes as they arrive; once anything but Fine, the verdict stays.
    Verdict feed(QByteArrayView bytes);
    // Whether a request has begun and not yet ended (a connection idle between requests is not).
    bool midRequest() const { return !head_.isEmpty() || bodyLeft_ > 0; }

private:
    Verdict endOfHead();

    Verdict verdict_ = Verdict::Fine;
    QByteArray head_;
    qsizetype bodyLeft_ = 0;
};

} // namespace quorvane::remote
