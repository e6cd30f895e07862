// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP side of the remote control: a request's method, path, query and Authorization header
// read into a command, a page or a refusal, and the watch over a connection's bytes. A command
// is always one of ours with printable arguments; a page is always a plain name under :/web/;
// the watch gives the same verdict however the bytes are cut.
#include "commandcheck.h"
#include "fuzzing.h"
#include "remote/apirequest.h"
#include "remote/httpframing.h"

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

    // The rest as a connection's bytes, whole and cut into pieces.
    const std::string_view rest = in.rest();
    const QByteArrayView bytes(rest.data(), qsizetype(rest.size()));
    HttpFraming whole;
    const auto verdict = whole.feed(bytes);
    HttpFraming pieces;
    auto pieceVerdict = HttpFraming::Verdict::Fine;
    const qsizetype step = 1 + cut % 13;
    for (qsizetype i = 0; i < bytes.size(); i += step)
        pieceVerdict = pieces.feed(bytes.sliced(i, std::min(step, bytes.size() - i)));
    check(verdict == pieceVerdict, "the verdict depends on how the bytes are cut");
    return 0;
}
