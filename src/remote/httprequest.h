// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One HTTP request as the server reads it: Beast's parser with our limits (the request line and
// headers together kMaxHead bytes, a body kMaxBody), and what the head asks for: a command of the
// API, a page, a WebSocket, or a refusal with its status. Nothing here touches a socket or a
// timer; the server and the fuzzer run the same code.

#include "remote/apirequest.h"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace quorvane::remote {

namespace http = boost::beast::http;

inline constexpr std::uint32_t kMaxHead = 8 * 1024;
inline constexpr std::uint64_t kMaxBody = 64 * 1024;

using RequestParser = http::request_parser<http::string_body>;

// A parser with the limits above.
void limitParser(RequestParser& parser);

// The status that answers a request the parser refused: 431, 413, 505 or 400. start: the first
// bytes of the request, which tell a version we do not speak from a malformed line.
int statusOfParseError(const boost::system::error_code& error, QByteArrayView start);

struct Routing {
    // Preflight: OPTIONS for the state, the one command other sites' dashboards may read.
    enum class Kind { Api, Page, WebSocket, Preflight, Refused };
    Kind kind = Kind::Refused;
    ApiRequest api;        // Api and Page: as readApiRequest read it
    bool headOnly = false; // HEAD: the answer without its body
    bool keepAlive = false;
    // Refused: the status and a one-line reason; closeAfter when the rest of the connection's
    // bytes cannot be trusted to frame the next request.
    int status = 0;
    QString reason;
    bool closeAfter = false;
    QByteArray origin;   // WebSocket: as sent, empty when none
    // Api: the answer may be read by any site's page (the state only; the key still guards it,
    // and no cookie is ever set, so another site gains nothing it could not ask for itself).
    bool anyOrigin = false;
};

// headBytes: the length of the head as the parser took it (its limit holds back only a head that
// has not ended yet). resources: the file names the pages may use (under /web/).
Routing route(const http::request_header<>& head, std::size_t headBytes, const QStringList& resources);

// Whether an Origin names one of `hosts` (lower-case names and addresses as written in URLs,
// IPv6 in brackets) on `port` over http.
bool originAllowed(QByteArrayView origin, const QStringList& hosts, quint16 port);

} // namespace quorvane::remote
