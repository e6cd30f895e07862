// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/apirequest.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace quorvane::remote {

namespace {

// Builds a Refused request carrying only the status and reason; every other field keeps its
// default.
ApiRequest refused(int status, const QString& reason) {
    ApiRequest r;
    r.kind = ApiRequest::Kind::Refused;
    r.status = status;
    r.reason = reason;
    return r;
}

// '+' becomes a space before percent-decoding, so an encoded plus survives: "a+b" gives "a b" but
// "a%2Bb" gives "a+b". Decoding first would turn both into spaces.
QByteArray decoded(QByteArrayView part) {
    QByteArray bytes = part.toByteArray();
    bytes.replace('+', ' ');
    return QByteArray::fromPercentEncoding(bytes);
}

// The stateless decoder takes the whole buffer in one call and sets hasError on any invalid UTF-8
// sequence. After that, any code unit below 0x20 or equal to 0x7f (for example a decoded "%0A")
// also fails. `out` is written even when the result is false.
bool cleanUtf8(const QByteArray& bytes, QString& out) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder(bytes);
    if (decoder.hasError())
        return false;
    for (QChar c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Anchored at both ends: the name starts with a letter or digit, then letters, digits, '_' or '-',
// then dot-separated alphanumeric suffixes. "show.js" matches; ".x", "a/b", "a..b" and "../x" do
// not.
bool safeFileName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9_-]*(\\.[A-Za-z0-9]+)*\\z"));
    return name.size() <= 64 && pattern.match(name).hasMatch();
}

} // namespace

// Matches suffixes case-sensitively, so "logo.PNG" gets an empty type and readApiRequest refuses
// it with 404.
QByteArray contentTypeOf(QStringView name) {
    if (name.endsWith(u".html"))
        return "text/html; charset=utf-8";
    if (name.endsWith(u".js"))
        return "text/javascript; charset=utf-8";
    if (name.endsWith(u".css"))
        return "text/css; charset=utf-8";
    if (name.endsWith(u".svg"))
        return "image/svg+xml";
    if (name.endsWith(u".json"))
        return "application/json";
    if (name.endsWith(u".png"))
        return "image/png";
    if (name.endsWith(u".wav"))
        return "audio/wav";
    return {};
}

// Checks run in a fixed order and the first failure returns: method, raw path, decoded path, then
// page or file, then the API command and its query. The key is only collected here and never
// compared.
ApiRequest readApiRequest(QByteArrayView method, QByteArrayView path, QByteArrayView query,
                          QByteArrayView authorization, const QStringList& resources) {
    if (method != "GET")
        return refused(405, QStringLiteral("only GET is served"));
    // Shape and length are checked on the raw, still-encoded bytes, so the 1024 limit bounds the
    // work done by decoding.
    if (!path.startsWith('/') || path.size() > 1024)
        return refused(404, QStringLiteral("no such path"));
    QString where;
    // Decoding comes before any matching, so "/web/a%2Fb" becomes "/web/a/b" and safeFileName
    // later refuses it.
    if (!cleanUtf8(decoded(path), where))
        return refused(404, QStringLiteral("no such path"));

    // The pages hold no data and take no key; the key travels in the link's fragment.
    static const QStringList pages{QStringLiteral("/show"), QStringLiteral("/control"),
                                   QStringLiteral("/venue")};
    QString file;
    // Matching is exact: "/show" maps to "show.html", while "/show/" or "/Show" fall through to
    // the API check and get 404.
    if (pages.contains(where))
        file = where.mid(1) + QStringLiteral(".html");
    else if (where.startsWith(QStringLiteral("/web/")))
        file = where.mid(5);
    // The second test catches a bare "/web/", whose file name is empty. It is refused here as no
    // such file instead of reaching the API prefix check. A file must pass all three tests: name
    // shape, presence in resources, and a known content type.
    if (!file.isEmpty() || where.startsWith(QStringLiteral("/web/"))) {
        if (!safeFileName(file) || !resources.contains(file) || contentTypeOf(file).isEmpty())
            return refused(404, QStringLiteral("no such file"));
        ApiRequest r;
        r.kind = ApiRequest::Kind::Page;
        r.resource = QStringLiteral(":/web/") + file;
        r.contentType = contentTypeOf(file);
        return r;
    }

    static const QString api = QStringLiteral("/api/v1/");
    if (!where.startsWith(api))
        return refused(404, QStringLiteral("no such path"));
    ApiRequest r;
    r.kind = ApiRequest::Kind::Command;
    // "/api/v1/start" gives "start". "/api/v1/" gives an empty name, which matches no row of
    // kVerbs.
    r.command = where.mid(api.size());
    const VerbRow* verb = verbNamed(r.command);
    if (!verb)
        return refused(404, QStringLiteral("unknown command"));

    // The scheme is compared without regard to case, and more than 7 bytes are required, so
    // "Bearer " alone leaves the key empty. A ?key= parsed below replaces this value.
    if (authorization.size() > 7 &&
        QByteArrayView(authorization.first(7)).compare("Bearer ", Qt::CaseInsensitive) == 0)
        r.key = authorization.sliced(7).trimmed().toByteArray();

    // One seen-flag per role, so a repeated parameter can be refused; name matching is exact and
    // case-sensitive.
    int count = 0;
    bool keySeen = false;
    bool timerSeen = false;
    bool argumentSeen = false;
    bool otherSeen = false;
    bool flagSeen = false;
    // Empty pieces from "a&&b" or a trailing '&' are skipped before counting, so they neither
    // count toward the limit nor fail.
    for (QByteArrayView pair : QByteArrayView(query).toByteArray().split('&')) {
        if (pair.isEmpty())
            continue;
        // Every non-empty pair counts, including the '_' ones skipped below; the 17th is refused.
        if (++count > kMaxQueryParameters)
            return refused(400, QStringLiteral("too many parameters"));
        const qsizetype eq = pair.indexOf('=');
        QString name;
        QString value;
        // A pair without '=' gets an empty value, so "start" alone sets the flag's text to "".
        if (!cleanUtf8(decoded(eq < 0 ? pair : pair.first(eq)), name) ||
            !cleanUtf8(eq < 0 ? QByteArray() : decoded(pair.sliced(eq + 1)), value))
            return refused(400, QStringLiteral("a parameter that is not text"));
        bool* seen = nullptr;
        if (name == u"key")
            seen = &keySeen;
        else if (name == u"timer")
            seen = &timerSeen;
        else if (!verb->argument.isEmpty() && name == verb->argument)
            seen = &argumentSeen;
        else if (!verb->other.isEmpty() && name == verb->other)
            seen = &otherSeen;
        else if (!verb->flag.isEmpty() && name == verb->flag)
            seen = &flagSeen;
        else if (name.startsWith(u'_'))
            continue; // cache busters of controllers
        else
            return refused(400, QStringLiteral("unknown parameter: %1").arg(name.left(32)));
        // A duplicate is refused even when both values are equal, "key" included.
        if (*seen)
            return refused(400, QStringLiteral("%1 given twice").arg(name));
        *seen = true;
        if (seen == &keySeen)
            r.key = value.toLatin1();
        else if (seen == &timerSeen)
            r.timer = value;
        else if (seen == &otherSeen)
            r.arguments.other = value;
        else if (seen == &flagSeen)
            r.arguments.flag = value;
        else
            r.arguments.argument = value;
    }
    // Values stay text; readCommand turns them into numbers or yes/no for the named command.
    return r;
}

} // namespace quorvane::remote
