// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/httprequest.h"

#include <QRegularExpression>
#include <QUrl>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

namespace quorvane::remote {

namespace {

// keepAlive stays false here. The 405, 404 and 426 paths set it again after calling this.
Routing refused(int status, const QString& reason, bool closeAfter = false) {
    Routing r;
    r.kind = Routing::Kind::Refused;
    r.status = status;
    r.reason = reason;
    r.closeAfter = closeAfter;
    return r;
}

// The methods of HTTP itself: these are known and not allowed (405); anything else is not
// implemented (501).
bool knownMethod(http::verb v) {
    // GET and HEAD never reach this check. Every other verb Beast knows, and any unknown one, gets
    // 501.
    switch (v) {
    case http::verb::post:
    case http::verb::put:
    case http::verb::delete_:
    case http::verb::connect:
    case http::verb::options:
    case http::verb::trace:
    case http::verb::patch:
        return true;
    default:
        return false;
    }
}

// HTTP/1.1 keeps the connection unless told to close; 1.0 closes unless told to keep it.
bool keepAlive(const http::request_header<>& head) {
    // Beast writes the version as major × 10 + minor, so 10 is HTTP/1.0 and 11 is HTTP/1.1.
    const auto it = head.find(http::field::connection);
    if (head.version() < 11)
        return it != head.end() && http::token_list{it->value()}.exists("keep-alive");
    return it == head.end() || !http::token_list{it->value()}.exists("close");
}

// The result points into the header's own bytes and lasts only as long as the header does.
QByteArrayView view(boost::beast::string_view s) {
    return QByteArrayView(s.data(), qsizetype(s.size()));
}

} // namespace

void limitParser(RequestParser& parser) {
    parser.header_limit(kMaxHead);
    parser.body_limit(kMaxBody);
}

// bad_version comes both from a version Beast cannot read and from a broken request line. The
// regex tells them apart: "GET / HTTP/2.0\r\n" is a well-formed line and gets 505, while "GET
// /\r\n" fails the match and gets 400.
int statusOfParseError(const boost::system::error_code& error, QByteArrayView start) {
    if (error == http::error::header_limit)
        return 431;
    if (error == http::error::bad_version) {
        static const QRegularExpression versionLine(
            QStringLiteral("\\A[A-Z]+ \\S+ HTTP/[0-9]\\.[0-9]\\r\\n"));
        // The caller passes at most the first 256 bytes. A request line longer than that has no
        // newline inside them, so it is answered with 400.
        const qsizetype end = start.indexOf('\n');
        if (end > 0 && versionLine.match(QString::fromLatin1(start.first(end + 1))).hasMatch())
            return 505;
    }
    // buffer_overflow means the read buffer filled up before the head ended. It is answered as too
    // large, not as malformed.
    if (error == http::error::body_limit || error == http::error::buffer_overflow)
        return 413;
    return 400;
}

// The first three checks affect the whole connection: size, version, then Transfer-Encoding. Only
// these set closeAfter. The checks after them concern this request alone.
Routing route(const http::request_header<>& head, std::size_t headBytes, const QStringList& resources) {
    if (headBytes > kMaxHead)
        return refused(431, QStringLiteral("Request Header Fields Too Large"), true);
    if (head.version() != 10 && head.version() != 11)
        return refused(505, QStringLiteral("HTTP/1.1 only"), true);
    // Bodies of unknown length are none of ours; what follows one could not be framed.
    if (head.count(http::field::transfer_encoding))
        return refused(400, QStringLiteral("a body of unknown length"), true);
    const http::verb method = head.method();
    Routing r;
    r.keepAlive = keepAlive(head);
    // Only the path is compared and the query is ignored. OPTIONS on any other path falls through
    // to 405.
    if (method == http::verb::options) {
        const QByteArrayView t = view(head.target());
        const qsizetype q = t.indexOf('?');
        if ((q < 0 ? t : t.first(q)) == "/api/v1/state") {
            r.kind = Routing::Kind::Preflight;
            return r;
        }
    }
    // refused() builds a fresh Routing whose keepAlive is false, so the client's choice is applied
    // again afterwards.
    if (method != http::verb::get && method != http::verb::head) {
        r = knownMethod(method) ? refused(405, QStringLiteral("only GET and HEAD are served"))
                                : refused(501, QStringLiteral("unknown method"));
        r.keepAlive = keepAlive(head);
        return r;
    }
    r.headOnly = method == http::verb::head;
    const QByteArrayView target = view(head.target());
    const qsizetype q = target.indexOf('?');
    const QByteArrayView path = q < 0 ? target : target.first(q);
    const QByteArrayView query = q < 0 ? QByteArrayView() : target.sliced(q + 1);
    // Only a GET may upgrade. A HEAD that carries upgrade headers goes on as an ordinary request.
    if (method == http::verb::get && boost::beast::websocket::is_upgrade(head)) {
        if (path != "/ws") {
            // Refused before the upgrade, so a client sees a plain 404 and no socket is taken.
            const bool keepAlive = r.keepAlive;
            r = refused(404, QStringLiteral("no such path"));
            r.keepAlive = keepAlive;
            return r;
        }
        r.kind = Routing::Kind::WebSocket;
        // head[] gives an empty value when the field is absent, so origin stays empty when no
        // Origin header was sent.
        r.origin = view(head[http::field::origin]).toByteArray();
        return r;
    }
    if (path == "/ws") {
        const bool keepAlive = r.keepAlive;
        r = refused(426, QStringLiteral("a WebSocket only"));
        r.keepAlive = keepAlive;
        return r;
    }
    // The method is always passed as "GET": a HEAD is answered exactly as its GET would be, and
    // headOnly drops the body later.
    r.api = readApiRequest("GET", path, query, view(head[http::field::authorization]), resources);
    switch (r.api.kind) {
    case ApiRequest::Kind::Command:
        r.kind = Routing::Kind::Api;
        // The state command is the only one that any site may read. It is found by comparing the
        // command with the name in Verb::State's row.
        r.anyOrigin = r.api.command == verbRow(Verb::State).name;
        break;
    case ApiRequest::Kind::Page:
        r.kind = Routing::Kind::Page;
        break;
    case ApiRequest::Kind::Refused:
        r.kind = Routing::Kind::Refused;
        r.status = r.api.status;
        r.reason = r.api.reason;
        break;
    }
    return r;
}

bool originAllowed(QByteArrayView origin, const QStringList& hosts, quint16 port) {
    const QUrl url(QString::fromLatin1(origin), QUrl::StrictMode);
    // Any path or user info refuses the origin, because a browser's Origin carries neither.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port(80) != port ||
        !url.path().isEmpty() || !url.userInfo().isEmpty())
        return false;
    // QUrl gives IPv6 hosts without their brackets, and names in lower case.
    QString host = url.host();
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(host.toStdString(), ec);
    if (!ec && address.is_loopback())
        return true;
    // The brackets are restored so that an IPv6 host compares with the hosts as they are written
    // in URLs.
    if (host.contains(u':'))
        host = u'[' + host + u']';
    return hosts.contains(host, Qt::CaseInsensitive);
}

} // namespace quorvane::remote
