// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP side of the remote control: a request's method, path, query and Authorization header
// read into a command, a page or a refusal; and raw request bytes through the parser with our
// limits and the routing, as the server reads them. A command is always one of ours with
// printable arguments; a page is always a plain name under :/web/; a refusal is a status we
// answer with; a head over the limit is never taken.
#include "commandcheck.h"
#include "fuzzing.h"
#include "remote/apirequest.h"
#include "remote/httprequest.h"

#include <set>

using namespace quorvane;
using namespace quorvane::fuzz;
using namespace quorvane::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const auto cut = in.take<std::uint8_t>();
    const std::string_view method = in.takeText(8, '\n');
    const std::string_view path = in.takeText(2048, '\n');
    const std::string_view query = in.takeText(4096, '\n');
    const std::string_view authorization = in.takeText(256, '\n');
    static const QStringList files{QStringLiteral("show.html"), QStringLiteral("control.html"),
                                   QStringLiteral("show.js")};
    const ApiRequest r =
        readApiRequest(QByteArrayView(method.data(), qsizetype(method.size())),
                       QByteArrayView(path.data(), qsizetype(path.size())),
                       QByteArrayView(query.data(), qsizetype(query.size())),
                       QByteArrayView(authorization.data(), qsizetype(authorization.size())), files);
    switch (r.kind) {
    case ApiRequest::Kind::Command:
        check(method == "GET", "a command by another method than GET");
        check(verbNamed(r.command) != nullptr, "a command that is not ours", r.command);
        for (const Value* v : {&r.arguments.argument, &r.arguments.other, &r.arguments.flag})
            if (const auto* text = std::get_if<QString>(v))
                for (QChar c : *text)
                    check(c.unicode() >= 0x20 && c.unicode() != 0x7f, "a control character in an argument");
        if (const Reading read = readCommand(r.command, r.arguments, r.timer);
            const auto* c = std::get_if<Command>(&read))
            checkCommand(*c);
        break;
    case ApiRequest::Kind::Page: {
        check(r.resource.startsWith(QStringLiteral(":/web/")), "a page outside :/web/", r.resource);
        const QString name = r.resource.mid(6);
        check(files.contains(name) && !name.contains(u'/'), "a file not in the list", name);
        check(!r.contentType.isEmpty(), "a page without a type");
        break;
    }
    case ApiRequest::Kind::Refused:
        check(r.status >= 400 && r.status < 500 && !r.reason.isEmpty(),
              "a refusal without a 4xx and a reason");
        break;
    }

    // The rest as a connection's bytes, cut into pieces as they might arrive.
    const std::string_view rest = in.rest();
    RequestParser parser;
    limitParser(parser);
    parser.eager(false);
    boost::system::error_code ec;
    std::size_t taken = 0;
    const std::size_t step = 1 + cut % 13;
    std::size_t offered = 0;
    while (!ec && !parser.is_header_done() && offered < rest.size()) {
        offered = std::min(rest.size(), offered + step);
        const auto n = parser.put(boost::asio::buffer(rest.data() + taken, offered - taken), ec);
        if (ec == http::error::need_more)
            ec = {};
        taken += n;
    }
    if (ec) {
        const int status = statusOfParseError(ec, QByteArrayView(rest.data(), qsizetype(rest.size())));
        check(status == 400 || status == 413 || status == 431 || status == 505, "an unexpected parse status");
    } else if (parser.is_header_done()) {
        const Routing route = remote::route(parser.get().base(), taken, files);
        static const std::set<int> statuses{400, 401, 404, 405, 426, 431, 501, 505};
        if (route.kind == Routing::Kind::Refused)
            check(statuses.count(route.status) == 1 && !route.reason.isEmpty(),
                  "a refusal we do not answer with");
        else
            check(taken <= kMaxHead, "a head over the limit taken");
    }
    return 0;
}
