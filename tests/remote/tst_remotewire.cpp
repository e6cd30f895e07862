// SPDX-License-Identifier: GPL-3.0-or-later
// The remote control's parsers and limits, free of sockets: commands and their arguments, HTTP
// paths and queries, raw requests and their routing, origins, WebSocket messages, OSC messages, keys
// and the slowing of wrong keys.
#undef QT_NO_CAST_FROM_ASCII

#include "remote/apirequest.h"
#include "remote/command.h"
#include "remote/failedkeys.h"
#include "remote/httprequest.h"
#include "remote/keys.h"
#include "remote/oscmessage.h"
#include "remote/wsmessage.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace quorvane;
using namespace quorvane::remote;
using namespace std::chrono_literals;

// Lets Value be a QTest column type, for addColumn<Value> and QFETCH.
Q_DECLARE_METATYPE(quorvane::remote::Value)

namespace {
// "set 300", "add -60", "brightness 2", or "refused 400".
QString outcomeOf(const Reading& r) {
    // Prints a refusal as its HTTP-style status. Anything else is a Command.
    if (const auto* refusal = std::get_if<Refusal>(&r))
        return QStringLiteral("refused %1").arg(refusal->status);
    const Command& c = std::get<Command>(r);
    const QString name = verbRow(c.verb).name.toString();
    const QString flag = c.flag ? QStringLiteral(" +") : QString();
    // "until" comes before seconds. It is seconds since midnight, so "14:30" prints as 14 × 3600 +
    // 30 × 60 = 52200.
    if (c.verb == Verb::Set && c.until)
        return QStringLiteral("set until %1%2").arg(*c.until).arg(flag);
    if (c.verb == Verb::Set || c.verb == Verb::Add)
        return QStringLiteral("%1 %2%3").arg(name).arg(c.seconds).arg(flag);
    // Message and blackout show their text in brackets. Blackout's is expected to be empty, with
    // on or off in the flag.
    if (c.verb == Verb::Message || c.verb == Verb::Blackout)
        return QStringLiteral("%1 [%2]%3").arg(name, c.text, flag);
    if (c.verb == Verb::Brightness)
        return QStringLiteral("%1 %2").arg(name, levelName(c.level));
    // All other verbs print their name alone.
    return name;
}
} // namespace

class TestRemoteWire : public QObject {
    Q_OBJECT

private slots:
    void commands_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Value>("argument");
        QTest::addColumn<QString>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("set hh:mm:ss") << "set" << Value(QString("00:05:00")) << "set 300";
        // Two fields are minutes and seconds, so "0:05" is 5 s, not 5 hours.
        QTest::newRow("set m:ss") << "set" << Value(QString("0:05")) << "set 5";
        // Three fields are h:mm:ss: 3600 + 1800 = 5400.
        QTest::newRow("set h:mm:ss") << "set" << Value(QString("1:30:00")) << "set 5400";
        QTest::newRow("set int") << "set" << Value(300LL) << "set 300";
        // Fractions round, not truncate: 299.6 becomes 300 and "2.4" becomes 2.
        QTest::newRow("set float rounds") << "set" << Value(299.6) << "set 300";
        QTest::newRow("set numeric string") << "set" << Value(QString(" 45 ")) << "set 45";
        QTest::newRow("set fractional string") << "set" << Value(QString("2.4")) << "set 2";
        // One day, 86400 s, is still allowed, and one second more is refused.
        QTest::newRow("set a day") << "set" << Value(86400LL) << "set 86400";
        QTest::newRow("set over a day") << "set" << Value(86401LL) << "refused 400";
        QTest::newRow("set negative") << "set" << Value(-1LL) << "refused 400";
        QTest::newRow("set NaN") << "set" << Value(nan) << "refused 400";
        QTest::newRow("set infinity") << "set" << Value(inf) << "refused 400";
        QTest::newRow("set huge") << "set" << Value(1e300) << "refused 400";
        QTest::newRow("set nan text") << "set" << Value(QString("nan")) << "refused 400";
        // Text accepts only plain decimals. Exponents and hex are refused even where the value
        // would be in range.
        QTest::newRow("set exponent") << "set" << Value(QString("1e3")) << "refused 400";
        QTest::newRow("set hex") << "set" << Value(QString("0x10")) << "refused 400";
        QTest::newRow("set minutes over 59") << "set" << Value(QString("1:60:00")) << "refused 400";
        QTest::newRow("set four fields") << "set" << Value(QString("1:2:3:4")) << "refused 400";
        QTest::newRow("set empty field") << "set" << Value(QString("1::3")) << "refused 400";
        // An empty Value stands for no argument at all.
        QTest::newRow("set missing") << "set" << Value() << "refused 400";
        QTest::newRow("set empty") << "set" << Value(QString()) << "refused 400";
        QTest::newRow("add minus a minute") << "add" << Value(-60LL) << "add -60";
        QTest::newRow("add text") << "add" << Value(QString("-60")) << "add -60";
        QTest::newRow("add too much") << "add" << Value(100000LL) << "refused 400";
        QTest::newRow("add word") << "add" << Value(QString("ten")) << "refused 400";
        QTest::newRow("brightness dim") << "brightness" << Value(QString("dim")) << "brightness dim";
        // Level names ignore case, but the command names themselves do not ("Start" is 404).
        QTest::newRow("brightness any case")
            << "brightness" << Value(QString("Medium")) << "brightness medium";
        QTest::newRow("brightness number") << "brightness" << Value(2LL) << "refused 400";
        QTest::newRow("brightness other") << "brightness" << Value(QString("blinding")) << "refused 400";
        // A start takes a button's 1.0 and does nothing with it.
        QTest::newRow("start with a button's 1") << "start" << Value(1.0) << "start";
        QTest::newRow("unknown") << "explode" << Value() << "refused 404";
        QTest::newRow("case matters") << "Start" << Value() << "refused 404";
    }
    void commands() {
        QFETCH(QString, name);
        QFETCH(Value, argument);
        QFETCH(QString, expected);
        QCOMPARE(outcomeOf(readCommand(name, argument)), expected);
    }

    void timerNames() {
        // The third argument names a timer. A panel name passes, while a path trick or 65
        // characters is refused 400.
        QCOMPARE(outcomeOf(readCommand(u"start", Value(), "TimerSixDigit1024")), "start");
        QCOMPARE(outcomeOf(readCommand(u"start", Value(), "../etc")), "refused 400");
        QCOMPARE(outcomeOf(readCommand(u"start", Value(), QString(65, 'A'))), "refused 400");
        // state takes "all" as its timer, though a hello refuses "all" below.
        QCOMPARE(outcomeOf(readCommand(u"state", Value(), "all")), "state");
    }

    // The commands a crew reaches for: the argument, its other way and the yes/no beside it.
    void stageCommands_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Value>("argument");
        QTest::addColumn<Value>("other");
        QTest::addColumn<Value>("flag");
        QTest::addColumn<QString>("expected");
        const Value none;
        const auto text = [](const QString& t) {
            return Value(t);
        };
        // 200 characters is the longest message accepted, and 201 is refused.
        const QString longest(200, u'x');
        // Astral characters count once each, not as two UTF-16 halves.
        QString emoji;
        for (int i = 0; i < 200; ++i)
            emoji += QString::fromUcs4(U"\U0001F600", 1);
        QTest::newRow("go") << "go" << none << none << none << "go";
        QTest::newRow("toggle with a button's 1") << "toggle" << Value(1LL) << none << none << "toggle";
        // A yes in the flag column adds " +". 1, "true" and "1" count as yes, and 0.0 as no.
        QTest::newRow("set and start") << "set" << text("5:00") << none << Value(1LL) << "set 300 +";
        QTest::newRow("set start=true") << "set" << text("5:00") << none << text("true") << "set 300 +";
        QTest::newRow("set start=0") << "set" << text("5:00") << none << Value(0.0) << "set 300";
        // A flag other than yes or no fails the whole command, not just the flag.
        QTest::newRow("set start=2") << "set" << text("5:00") << none << Value(2LL) << "refused 400";
        // "until" goes in the other column. 14:30:15 is 52200 + 15 = 52215.
        QTest::newRow("until hh:mm") << "set" << none << text("14:30") << none << "set until 52200";
        QTest::newRow("until hh:mm:ss") << "set" << none << text("14:30:15") << none << "set until 52215";
        QTest::newRow("until midnight") << "set" << none << text("00:00") << Value(1LL) << "set until 0 +";
        QTest::newRow("until last second") << "set" << none << text("23:59:59") << none << "set until 86399";
        // Clock times run only from 00:00 to 23:59:59, with two-digit minutes. That refuses
        // "24:00", "9:5" and "10:60".
        QTest::newRow("until 24:00") << "set" << none << text("24:00") << none << "refused 400";
        QTest::newRow("until 9:5") << "set" << none << text("9:5") << none << "refused 400";
        QTest::newRow("until minutes over 59") << "set" << none << text("10:60") << none << "refused 400";
        QTest::newRow("until a number") << "set" << none << Value(1430LL) << none << "refused 400";
        // A duration and an until together are refused, not ranked.
        QTest::newRow("until and time") << "set" << text("5:00") << text("14:30") << none << "refused 400";
        QTest::newRow("message") << "message" << text("Wrap up") << none << none << "message [Wrap up]";
        QTest::newRow("message flash")
            << "message" << text("Wrap up") << none << text("1") << "message [Wrap up] +";
        QTest::newRow("message trimmed")
            << "message" << text("  5 min  ") << none << none << "message [5 min]";
        QTest::newRow("message 200") << "message" << text(longest) << none << none
                                     << "message [" + longest + "]";
        QTest::newRow("message 201") << "message" << text(longest + "x") << none << none << "refused 400";
        QTest::newRow("message 200 emoji")
            << "message" << text(emoji) << none << none << "message [" + emoji + "]";
        // Both an empty text and a missing one give an empty message.
        QTest::newRow("message clears") << "message" << text("") << none << none << "message []";
        QTest::newRow("message absent clears") << "message" << none << none << none << "message []";
        // Markup and entities arrive as the characters typed; the pages show them as text.
        for (const QString& t :
             {QString("<script>alert(1)</script>"), QString("<img src=x onerror=alert(1)>"),
              QString("&lt;b&gt; & \"quotes\" 'single'"), QString("x\u202Ey right-to-left")})
            QTest::newRow(qPrintable("as typed: " + t))
                << "message" << text(t) << none << none << "message [" + t + "]";
        // A line break, an escape sequence, a C1 control (0x85) and a lone surrogate are each
        // refused.
        QTest::newRow("message newline") << "message" << text("a\nb") << none << none << "refused 400";
        QTest::newRow("message escape") << "message" << text("a\x1b[2Jb") << none << none << "refused 400";
        QTest::newRow("message C1") << "message" << text(QString("a") + QChar(0x85) + "b") << none << none
                                    << "refused 400";
        QTest::newRow("message lone surrogate")
            << "message" << text(QString(QChar(0xd800))) << none << none << "refused 400";
        QTest::newRow("message a number") << "message" << Value(5LL) << none << none << "refused 400";
        QTest::newRow("message flash=maybe")
            << "message" << text("x") << none << text("maybe") << "refused 400";
        // Blackout takes 1, 0.0 or "on". 0.5 and a missing argument are refused, while a missing
        // message argument clears.
        QTest::newRow("blackout on") << "blackout" << Value(1LL) << none << none << "blackout [] +";
        QTest::newRow("blackout off float") << "blackout" << Value(0.0) << none << none << "blackout []";
        QTest::newRow("blackout on text") << "blackout" << text("on") << none << none << "blackout [] +";
        QTest::newRow("blackout 0.5") << "blackout" << Value(0.5) << none << none << "refused 400";
        QTest::newRow("blackout missing") << "blackout" << none << none << none << "refused 400";
    }
    void stageCommands() {
        QFETCH(QString, name);
        QFETCH(Value, argument);
        QFETCH(Value, other);
        QFETCH(Value, flag);
        QFETCH(QString, expected);
        // Arguments holds the value, the other one (until) and the yes/no, in that order.
        QCOMPARE(outcomeOf(readCommand(name, Arguments{argument, other, flag})), expected);
    }

    void untilAcrossMidnight_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("seconds");
        // 52200 - 52140 = 60 s.
        QTest::newRow("later today") << 52200 << 52140 << 60;
        // Once the time has passed today, it wraps to tomorrow: 52200 - 52260 + 86400 = 86340.
        QTest::newRow("passed: tomorrow") << 52200 << 52260 << 86340;
        // 600 - 86100 + 86400 = 900, across midnight.
        QTest::newRow("across midnight") << 600 << 86100 << 900;
        QTest::newRow("midnight from before") << 0 << 86399 << 1;
        // A target equal to now gives a whole day, never 0, so results run from 1 to 86400.
        QTest::newRow("now: a day") << 52200 << 52200 << 86400;
    }
    void untilAcrossMidnight() {
        QFETCH(int, target);
        QFETCH(int, now);
        QFETCH(int, seconds);
        QCOMPARE(secondsUntil(target, now), seconds);
    }

    void httpRequests_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>(
            "expected"); // "command set 00:05:00 key=k", "page :/web/show.html", "refused 404"
        // %3A decodes to a colon. The key is read from the query as well as the argument.
        QTest::newRow("set") << QByteArray("GET") << QByteArray("/api/v1/set")
                             << QByteArray("key=k&time=00%3A05%3A00") << "command set 00:05:00 key=k";
        QTest::newRow("add negative") << QByteArray("GET") << QByteArray("/api/v1/add")
                                      << QByteArray("seconds=-60&key=k") << "command add -60 key=k";
        // Percent-decoding is done once: + becomes a space, and %26amp%3B stays the literal text
        // "&amp;". An absent key prints empty.
        QTest::newRow("message in markup")
            << QByteArray("GET") << QByteArray("/api/v1/message")
            << QByteArray("text=%3Cscript%3Ex%3C%2Fscript%3E+%26amp%3B&flash=1")
            << "command message <script>x</script> &amp; key= flag=1";
        // until fills the other slot and start the flag, while the main argument stays empty.
        QTest::newRow("until and start")
            << QByteArray("GET") << QByteArray("/api/v1/set") << QByteArray("until=14%3A30&start=1")
            << "command set  key= other=14:30 flag=1";
        // start belongs only to the commands that take it, so on add it is refused 400.
        QTest::newRow("start is not add's") << QByteArray("GET") << QByteArray("/api/v1/add")
                                            << QByteArray("seconds=5&start=1") << "refused 400";
        QTest::newRow("message newline") << QByteArray("GET") << QByteArray("/api/v1/message")
                                         << QByteArray("text=a%0Ab") << "refused 400";
        QTest::newRow("timer named") << QByteArray("GET") << QByteArray("/api/v1/start")
                                     << QByteArray("timer=TimerTwoDigit640")
                                     << "command start  key= timer=TimerTwoDigit640";
        // The "_" parameter is allowed and carries nothing into the command.
        QTest::newRow("cache buster") << QByteArray("GET") << QByteArray("/api/v1/state")
                                      << QByteArray("_=123&key=k") << "command state  key=k";
        QTest::newRow("show") << QByteArray("GET") << QByteArray("/show") << QByteArray()
                              << "page :/web/show.html";
        // A query on a page is ignored.
        QTest::newRow("control") << QByteArray("GET") << QByteArray("/control") << QByteArray("x=1")
                                 << "page :/web/control.html";
        // Files under /web/ are served only when they are in the list passed in. keys.js is not in
        // it.
        QTest::newRow("web file") << QByteArray("GET") << QByteArray("/web/show.js") << QByteArray()
                                  << "page :/web/show.js";
        QTest::newRow("unlisted file")
            << QByteArray("GET") << QByteArray("/web/keys.js") << QByteArray() << "refused 404";
        // Dot segments, whether plain or percent-encoded, an encoded slash, a NUL and bad UTF-8
        // each give 404, never a file.
        QTest::newRow("dot dot") << QByteArray("GET") << QByteArray("/web/../show.js") << QByteArray()
                                 << "refused 404";
        QTest::newRow("encoded dot dot")
            << QByteArray("GET") << QByteArray("/web/%2e%2e%2fshow.js") << QByteArray() << "refused 404";
        QTest::newRow("encoded slash")
            << QByteArray("GET") << QByteArray("/api/v1/set%2f..") << QByteArray() << "refused 404";
        QTest::newRow("nul") << QByteArray("GET") << QByteArray("/show%00") << QByteArray() << "refused 404";
        QTest::newRow("bad utf-8") << QByteArray("GET") << QByteArray("/api/v1/%ff") << QByteArray()
                                   << "refused 404";
        QTest::newRow("root") << QByteArray("GET") << QByteArray("/") << QByteArray() << "refused 404";
        // Only /api/v1/ is known, with no trailing slash.
        QTest::newRow("old version") << QByteArray("GET") << QByteArray("/api/v0/start") << QByteArray()
                                     << "refused 404";
        QTest::newRow("unknown command")
            << QByteArray("GET") << QByteArray("/api/v1/launch") << QByteArray() << "refused 404";
        QTest::newRow("trailing slash")
            << QByteArray("GET") << QByteArray("/api/v1/start/") << QByteArray() << "refused 404";
        QTest::newRow("post") << QByteArray("POST") << QByteArray("/api/v1/start") << QByteArray()
                              << "refused 405";
        // readApiRequest refuses HEAD. route() below does answer HEAD for a page.
        QTest::newRow("head") << QByteArray("HEAD") << QByteArray("/show") << QByteArray() << "refused 405";
        QTest::newRow("unknown parameter")
            << QByteArray("GET") << QByteArray("/api/v1/set") << QByteArray("secs=5") << "refused 400";
        // A parameter given twice is refused instead of one copy being picked.
        QTest::newRow("argument twice")
            << QByteArray("GET") << QByteArray("/api/v1/set") << QByteArray("time=1&time=2") << "refused 400";
        QTest::newRow("key twice") << QByteArray("GET") << QByteArray("/api/v1/state")
                                   << QByteArray("key=a&key=b") << "refused 400";
        QTest::newRow("control character")
            << QByteArray("GET") << QByteArray("/api/v1/set") << QByteArray("time=%0a5") << "refused 400";
        // Seventeen parameters, _a to _q, are refused.
        QTest::newRow("many parameters")
            << QByteArray("GET") << QByteArray("/api/v1/state")
            << QByteArray("_a&_b&_c&_d&_e&_f&_g&_h&_i&_j&_k&_l&_m&_n&_o&_p&_q") << "refused 400";
    }
    void httpRequests() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(QString, expected);
        const QStringList files{"show.html", "control.html", "show.js"};
        // The empty fourth argument means no Authorization value, so keys come only from the
        // query.
        const ApiRequest r = readApiRequest(method, path, query, {}, files);
        QString seen;
        switch (r.kind) {
        case ApiRequest::Kind::Command: {
            // Only a string argument is printed, and anything else shows empty.
            const auto* text = std::get_if<QString>(&r.arguments.argument);
            seen = QString("command %1 %2 key=%3")
                       .arg(r.command, text ? *text : QString(), QString::fromLatin1(r.key));
            if (!r.timer.isEmpty())
                seen += " timer=" + r.timer;
            if (const auto* other = std::get_if<QString>(&r.arguments.other))
                seen += " other=" + *other;
            if (const auto* flag = std::get_if<QString>(&r.arguments.flag))
                seen += " flag=" + *flag;
            break;
        }
        case ApiRequest::Kind::Page:
            seen = "page " + r.resource;
            break;
        case ApiRequest::Kind::Refused:
            seen = QString("refused %1").arg(r.status);
            break;
        }
        QCOMPARE(seen, expected);
    }

    void bearerKey() {
        // The key comes from the Bearer value with the trailing space removed.
        const ApiRequest r = readApiRequest("GET", "/api/v1/state", "", "Bearer abc ", {});
        QCOMPARE(r.key, QByteArray("abc"));
        QCOMPARE(contentTypeOf(u"a.svg"), QByteArray("image/svg+xml"));
        QCOMPARE(contentTypeOf(u"a.css"), QByteArray("text/css; charset=utf-8"));
    }

    // Raw requests through the parser with our limits and the routing: what the server answers
    // or serves, however the bytes arrive.
    void requests_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected"); // "page", "api", "ws" or a status
        QTest::addColumn<bool>("keepAlive");
        const QByteArray host = "Host: a\r\n";
        // Each row gives the bytes as they arrive and what the routing decides. keepAlive is
        // checked only where it applies.
        QTest::newRow("page") << "GET /show HTTP/1.1\r\n" + host + "\r\n"
                              << "page" << true;
        QTest::newRow("head of a page") << "HEAD /control HTTP/1.1\r\n" + host + "\r\n"
                                        << "page" << true;
        QTest::newRow("command") << "GET /api/v1/start?key=k HTTP/1.1\r\n" + host + "\r\n"
                                 << "api" << true;
        // The state alone may be read by other sites' pages; commands stay with ours.
        QTest::newRow("state") << "GET /api/v1/state?key=k HTTP/1.1\r\n" + host + "\r\n"
                               << "api, any origin" << true;
        QTest::newRow("preflight of the state")
            << "OPTIONS /api/v1/state?timer=all HTTP/1.1\r\n" + host + "\r\n"
            << "preflight" << true;
        QTest::newRow("preflight of a command") << "OPTIONS /api/v1/start HTTP/1.1\r\n" + host + "\r\n"
                                                << "405" << true;
        QTest::newRow("preflight of a page") << "OPTIONS /show HTTP/1.1\r\n" + host + "\r\n"
                                             << "405" << true;
        // HTTP/1.0 without a Host header is still served, but it closes unless it asks for
        // keep-alive.
        QTest::newRow("1.0 closes") << QByteArray("GET /show HTTP/1.0\r\n\r\n") << "page" << false;
        QTest::newRow("1.0 kept alive")
            << QByteArray("GET /show HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << "page" << true;
        QTest::newRow("close asked") << "GET /show HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"
                                     << "page" << false;
        // An unknown version gets 505. An unknown method (BREW, PROPFIND) gets 501, while a known
        // one that is not allowed (POST) gets 405.
        QTest::newRow("unknown version") << QByteArray("GET /show HTTP/9.9\r\n\r\n") << "505" << true;
        QTest::newRow("post") << "POST /api/v1/start HTTP/1.1\r\n" + host + "\r\n"
                              << "405" << true;
        QTest::newRow("unknown method") << "BREW /show HTTP/1.1\r\n" + host + "\r\n"
                                        << "501" << true;
        QTest::newRow("webdav method") << "PROPFIND /show HTTP/1.1\r\n" + host + "\r\n"
                                       << "501" << true;
        // /ws needs the full upgrade. Plain or half-upgraded requests get 426, and an upgrade on
        // another path gets 404.
        QTest::newRow("not a websocket") << "GET /ws HTTP/1.1\r\n" + host + "\r\n"
                                         << "426" << true;
        QTest::newRow("lone upgrade header") << "GET /ws HTTP/1.1\r\n" + host + "Upgrade: websocket\r\n\r\n"
                                             << "426" << true;
        const QByteArray ws = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
                              "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        QTest::newRow("websocket") << "GET /ws HTTP/1.1\r\n" + host + ws << "ws" << true;
        QTest::newRow("websocket elsewhere") << "GET /x HTTP/1.1\r\n" + host + ws << "404" << true;
        QTest::newRow("head at the limit")
            << "GET / HTTP/1.1\r\nX: " + QByteArray(kMaxHead - 23, 'a') + "\r\n\r\n"
            << "404" << true;
        // One byte more than kMaxHead: 431.
        QTest::newRow("head over the limit")
            << "GET / HTTP/1.1\r\nX: " + QByteArray(kMaxHead - 22, 'a') + "\r\n\r\n"
            << "431" << true;
        // 20000 bytes with no line end. Fed in small pieces, the parser takes nothing, the whole
        // rest goes in at once, and the limit answers 431.
        QTest::newRow("endless head") << "GET / HTTP/1.1\r\n" + QByteArray(20000, 'a') << "431" << true;
        // Header names ignore case. A length over the body limit is 413. A negative length, two
        // lengths or chunked transfer are each 400.
        QTest::newRow("body over the limit")
            << QByteArray("POST / HTTP/1.1\r\ncontent-length: 65537\r\n\r\n") << "413" << true;
        QTest::newRow("negative length")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << "400" << true;
        QTest::newRow("two lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n") << "400"
            << true;
        QTest::newRow("chunked") << QByteArray("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << "400" << true;
    }
    void requests() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(bool, keepAlive);
        static const QStringList files{QStringLiteral("show.html"), QStringLiteral("control.html")};
        // Each request is fed one byte at a time, seven at a time, and all at once. The result
        // must be the same every way.
        for (qsizetype piece : {qsizetype(1), qsizetype(7), bytes.size()}) {
            RequestParser parser;
            limitParser(parser);
            // With eager off, put() stops at the end of the head instead of going on into a body.
            parser.eager(false);
            boost::system::error_code ec;
            std::size_t taken = 0;
            // Stops on an error, at the end of the bytes, or once the head is done.
            for (qsizetype i = 0; i < bytes.size() && !ec && !parser.is_header_done();) {
                // The parser takes what it can and leaves the rest for the next piece.
                const auto n = parser.put(boost::asio::buffer(bytes.constData() + i,
                                                              std::size_t(std::min(piece, bytes.size() - i))),
                                          ec);
                // need_more asks for more input and is no failure, so it is cleared and feeding
                // goes on.
                if (ec == http::error::need_more) {
                    ec = {};
                    // The whole rest was offered and none of it taken, so the head has no end in
                    // these bytes.
                    if (n == 0 && piece >= bytes.size() - i)
                        break; // all of it, and still no end of the head
                    // The parser takes a line only when all of it is there. A piece shorter than a
                    // line would never be taken, so the rest goes in as one piece.
                    if (n == 0)
                        piece = bytes.size(); // a piece too short for one line: give it all
                }
                i += qsizetype(n);
                // taken counts only the head's bytes. route() uses it with the limits.
                taken += n;
            }
            QString got;
            if (ec) {
                // statusOfParseError also gets the raw bytes to choose the status.
                got = QString::number(statusOfParseError(ec, bytes));
            } else if (!parser.is_header_done()) {
                got = QStringLiteral("incomplete"); // the head's deadline ends it
            } else {
                const Routing r = route(parser.get().base(), taken, files);
                switch (r.kind) {
                case Routing::Kind::Page:
                    got = QStringLiteral("page");
                    break;
                case Routing::Kind::Api:
                    got = r.anyOrigin ? QStringLiteral("api, any origin") : QStringLiteral("api");
                    break;
                case Routing::Kind::Preflight:
                    got = QStringLiteral("preflight");
                    break;
                case Routing::Kind::WebSocket:
                    got = QStringLiteral("ws");
                    break;
                case Routing::Kind::Refused:
                    got = QString::number(r.status);
                    // Every refusal carries a reason.
                    QVERIFY(!r.reason.isEmpty());
                    break;
                }
                // keep-alive is compared for everything routed and for 426, but not for other
                // refusals.
                if (r.kind != Routing::Kind::Refused || r.status == 426)
                    QCOMPARE(r.keepAlive, keepAlive);
            }
            QCOMPARE(got, expected);
        }
    }

    void origins_data() {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own address") << QByteArray("http://192.168.1.20:8470") << true;
        QTest::newRow("host name") << QByteArray("http://Stage-PC:8470") << true;
        QTest::newRow("host name in .local") << QByteArray("http://stage-pc.local:8470") << true;
        QTest::newRow("loopback") << QByteArray("http://127.0.0.3:8470") << true;
        QTest::newRow("IPv6 loopback") << QByteArray("http://[::1]:8470") << true;
        QTest::newRow("other port") << QByteArray("http://192.168.1.20:8471") << false;
        QTest::newRow("https") << QByteArray("https://192.168.1.20:8470") << false;
        QTest::newRow("another site") << QByteArray("http://evil.example:8470") << false;
        // An allowed name inside a longer domain, a user-info trick, https and "null" are all
        // refused.
        QTest::newRow("rebinding name") << QByteArray("http://stage-pc.evil.example:8470") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("user info") << QByteArray("http://stage-pc@evil.example:8470") << false;
    }
    void origins() {
        QFETCH(QByteArray, origin);
        QFETCH(bool, allowed);
        const QStringList hosts{QStringLiteral("localhost"), QStringLiteral("stage-pc"),
                                QStringLiteral("stage-pc.local"), QStringLiteral("192.168.1.20")};
        QCOMPARE(originAllowed(origin, hosts, 8470), allowed);
    }

    void wsMessages_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // "tag id" or "refused"
        // id may be a string or an integer, and prints empty when absent.
        QTest::newRow("hello") << QByteArray(R"({"tag":"hello","payload":{"protocol":1}})") << "hello ";
        QTest::newRow("string id") << QByteArray(R"({"tag":"start","id":"a1"})") << "start a1";
        QTest::newRow("number id") << QByteArray(R"({"tag":"start","id":7})") << "start 7";
        // A fractional or object id fails the whole message.
        QTest::newRow("fractional id") << QByteArray(R"({"tag":"start","id":7.5})") << "refused";
        QTest::newRow("object id") << QByteArray(R"({"tag":"start","id":{}})") << "refused";
        QTest::newRow("not json") << QByteArray("{tag:start}") << "refused";
        QTest::newRow("array") << QByteArray(R"(["start"])") << "refused";
        QTest::newRow("no tag") << QByteArray(R"({"payload":{}})") << "refused";
        QTest::newRow("number tag") << QByteArray(R"({"tag":5})") << "refused";
        QTest::newRow("payload array") << QByteArray(R"({"tag":"set","payload":[1]})") << "refused";
        // NaN is not JSON. 70000 bytes of text is refused as too large.
        QTest::newRow("NaN") << QByteArray(R"({"tag":"set","payload":{"time":NaN}})") << "refused";
        QTest::newRow("too large") << "{\"tag\":\"" + QByteArray(70000, 'a') + "\"}"
                                   << "refused";
    }
    void wsMessages() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const WsReading r = readWsMessage(text);
        // ok tells which part is filled: tag and id, or a refusal.
        QCOMPARE(r.ok ? r.message.tag + " " + r.message.id.toVariant().toString() : QString("refused"),
                 expected);
    }

    void wsCommands_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set text") << QByteArray(R"({"tag":"set","payload":{"time":"0:05"}})") << "set 5";
        // JSON numbers round like OSC floats: 90.4 becomes 90.
        QTest::newRow("set number") << QByteArray(R"({"tag":"set","payload":{"time":90.4}})") << "set 90";
        QTest::newRow("message flash true")
            << QByteArray(R"({"tag":"message","payload":{"text":"<b>hi</b>","flash":true}})")
            << "message [<b>hi</b>] +";
        // 09:00 is 9 × 3600 = 32400. "start": 1 sets the flag.
        QTest::newRow("set until start")
            << QByteArray(R"({"tag":"set","payload":{"until":"09:00","start":1}})") << "set until 32400 +";
        QTest::newRow("blackout false")
            << QByteArray(R"({"tag":"blackout","payload":{"on":false}})") << "blackout []";
        QTest::newRow("message object")
            << QByteArray(R"({"tag":"message","payload":{"text":{}}})") << "refused 400";
        // A boolean for time, or 1e308, is refused as the argument.
        QTest::newRow("set true") << QByteArray(R"({"tag":"set","payload":{"time":true}})") << "refused 400";
        QTest::newRow("set huge") << QByteArray(R"({"tag":"set","payload":{"time":1e308}})") << "refused 400";
        QTest::newRow("add") << QByteArray(R"({"tag":"add","payload":{"seconds":-60}})") << "add -60";
        QTest::newRow("level") << QByteArray(R"({"tag":"brightness","payload":{"level":"dim"}})")
                               << "brightness dim";
        QTest::newRow("timer number")
            << QByteArray(R"({"tag":"start","payload":{"timer":5}})") << "refused 400";
        QTest::newRow("unknown") << QByteArray(R"({"tag":"reboot"})") << "refused 404";
    }
    void wsCommands() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const WsReading r = readWsMessage(text);
        // Every row here is a well-formed message, so any refusal comes from readWsCommand.
        QVERIFY(r.ok);
        QCOMPARE(outcomeOf(readWsCommand(r.message)), expected);
    }

    void hello() {
        QString reason;
        const auto h = readHello(
            QJsonObject{{"protocol", 1}, {"key", "k"}, {"name", QString("stage\nphone") + QString(80, 'x')}},
            reason);
        QVERIFY(h);
        QCOMPARE(h->key, QByteArray("k"));
        QCOMPARE(h->name.size(), kMaxClientName - 1); // the line break goes
        // protocol must be a number and key a string.
        QVERIFY(!readHello(QJsonObject{{"protocol", "1"}}, reason));
        QVERIFY(!readHello(QJsonObject{{"protocol", 1}, {"key", 5}}, reason));
        // The timer to follow: a panel's name, or none for the current one.
        QCOMPARE(readHello(QJsonObject{{"protocol", 1}, {"timer", "TimerSixDigit1024"}}, reason)->timer,
                 "TimerSixDigit1024");
        // A null timer means the current timer and reads as empty.
        QCOMPARE(readHello(QJsonObject{{"protocol", 1}, {"timer", QJsonValue::Null}}, reason)->timer, "");
        // A number, "all", a path trick and a name longer than kMaxTimerName are each refused.
        for (const QJsonValue& bad : {QJsonValue(5), QJsonValue("all"), QJsonValue("Timer/../x"),
                                      QJsonValue(QString(kMaxTimerName + 1, 'a'))})
            QVERIFY2(!readHello(QJsonObject{{"protocol", 1}, {"timer", bad}}, reason),
                     qPrintable(bad.toVariant().toString()));
    }

    void oscMessages_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Value>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set string") << QByteArray("/quorvane/set") << Value(QString("00:05:00")) << "set 300";
        QTest::newRow("set int") << QByteArray("/quorvane/set") << Value(300LL) << "set 300";
        QTest::newRow("set float") << QByteArray("/quorvane/set") << Value(300.0) << "set 300";
        QTest::newRow("add") << QByteArray("/quorvane/add") << Value(-60LL) << "add -60";
        QTest::newRow("start with int") << QByteArray("/quorvane/start") << Value(1LL) << "start";
        // replyPort 0 means the sender's own port.
        QTest::newRow("subscribe") << QByteArray("/quorvane/subscribe") << Value() << "subscribe 0";
        // A port of 1024 to 65535 names where to send; a button's value or anything else means
        // the sender's own port.
        QTest::newRow("subscribe port")
            << QByteArray("/quorvane/subscribe") << Value(9000LL) << "subscribe 9000";
        QTest::newRow("subscribe port text")
            << QByteArray("/quorvane/subscribe") << Value(QString("9000")) << "subscribe 9000";
        QTest::newRow("subscribe highest")
            << QByteArray("/quorvane/subscribe") << Value(65535LL) << "subscribe 65535";
        // A button's 1 or 1.0, ports below 1024, ports above 65535 and words all fall back to 0.
        QTest::newRow("subscribe button 1")
            << QByteArray("/quorvane/subscribe") << Value(1LL) << "subscribe 0";
        QTest::newRow("subscribe button 1.0")
            << QByteArray("/quorvane/subscribe") << Value(1.0) << "subscribe 0";
        QTest::newRow("subscribe below 1024")
            << QByteArray("/quorvane/subscribe") << Value(1023LL) << "subscribe 0";
        QTest::newRow("subscribe over 65535")
            << QByteArray("/quorvane/subscribe") << Value(70000LL) << "subscribe 0";
        QTest::newRow("subscribe word")
            << QByteArray("/quorvane/subscribe") << Value(QString("on")) << "subscribe 0";
        QTest::newRow("unsubscribe port")
            << QByteArray("/quorvane/unsubscribe") << Value(9000LL) << "unsubscribe 9000";
        // Another program's prefix and unknown verbs give 404.
        QTest::newRow("other program") << QByteArray("/other/start") << Value() << "refused 404";
        QTest::newRow("unknown") << QByteArray("/quorvane/explode") << Value() << "refused 404";
        QTest::newRow("blob for set") << QByteArray("/quorvane/set") << Value() << "refused 400";
        // A middle part names the timer. ".." there is 400, while an empty part or an extra level
        // is 404.
        QTest::newRow("named timer") << QByteArray("/quorvane/TimerTwoDigit640/set") << Value(30LL)
                                     << "set 30 on TimerTwoDigit640";
        QTest::newRow("name trick") << QByteArray("/quorvane/../set") << Value(30LL) << "refused 400";
        QTest::newRow("empty name") << QByteArray("/quorvane//set") << Value(30LL) << "refused 404";
        QTest::newRow("too deep") << QByteArray("/quorvane/a/b/set") << Value(30LL) << "refused 404";
        // The crew's addresses with an int, a float and a string where they take one; rows named
        // "2 args y" add a second argument 1, "2 args n" a second argument that is no yes/no.
        QTest::newRow("message s") << QByteArray("/quorvane/message") << Value(QString("<i>5 min</i>"))
                                   << "message [<i>5 min</i>]";
        // message takes only a string, as int or float it is 400. With no argument it clears.
        QTest::newRow("message i") << QByteArray("/quorvane/message") << Value(5LL) << "refused 400";
        QTest::newRow("message f") << QByteArray("/quorvane/message") << Value(5.0) << "refused 400";
        QTest::newRow("message none clears") << QByteArray("/quorvane/message") << Value() << "message []";
        QTest::newRow("2 args y: message flash")
            << QByteArray("/quorvane/message") << Value(QString("Now")) << "message [Now] +";
        QTest::newRow("2 args n: message flash")
            << QByteArray("/quorvane/message") << Value(QString("Now")) << "refused 400";
        QTest::newRow("blackout i") << QByteArray("/quorvane/blackout") << Value(1LL) << "blackout [] +";
        QTest::newRow("blackout f") << QByteArray("/quorvane/blackout") << Value(0.0) << "blackout []";
        QTest::newRow("blackout s") << QByteArray("/quorvane/blackout") << Value(QString("on"))
                                    << "blackout [] +";
        // blackout with no argument is 400.
        QTest::newRow("blackout none") << QByteArray("/quorvane/blackout") << Value() << "refused 400";
        QTest::newRow("until s") << QByteArray("/quorvane/until") << Value(QString("14:30"))
                                 << "set until 52200";
        // until takes only an hh:mm string.
        QTest::newRow("until i") << QByteArray("/quorvane/until") << Value(1430LL) << "refused 400";
        QTest::newRow("until f") << QByteArray("/quorvane/until") << Value(14.5) << "refused 400";
        QTest::newRow("2 args y: until and start")
            << QByteArray("/quorvane/until") << Value(QString("09:00")) << "set until 32400 +";
        QTest::newRow("2 args y: set and start")
            << QByteArray("/quorvane/set") << Value(300.0) << "set 300 +";
        // go and toggle take any argument, even a string, and ignore it.
        QTest::newRow("go i") << QByteArray("/quorvane/go") << Value(1LL) << "go";
        QTest::newRow("go f") << QByteArray("/quorvane/go") << Value(1.0) << "go";
        QTest::newRow("go s") << QByteArray("/quorvane/go") << Value(QString("x")) << "go";
        QTest::newRow("toggle i") << QByteArray("/quorvane/toggle") << Value(1LL) << "toggle";
        QTest::newRow("named toggle")
            << QByteArray("/quorvane/TimerFourDigit800/toggle") << Value() << "toggle on TimerFourDigit800";
    }
    void oscMessages() {
        QFETCH(QByteArray, path);
        QFETCH(Value, argument);
        QFETCH(QString, expected);
        QList<Value> args;
        // An empty Value means the message carries no argument at all.
        if (!std::holds_alternative<std::monostate>(argument))
            args.append(argument);
        if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).startsWith("2 args"))
            args.append(QTest::currentDataTag()[7] == 'y' ? Value(1LL) : Value(QString("maybe")));
        const OscReading r = readOscMessage(path, args);
        QString seen;
        if (const auto* refusal = std::get_if<Refusal>(&r))
            seen = QString("refused %1").arg(refusal->status);
        else if (std::get<OscRequest>(r).kind == OscRequest::Kind::Subscribe)
            seen = QString("subscribe %1").arg(std::get<OscRequest>(r).replyPort);
        else if (std::get<OscRequest>(r).kind == OscRequest::Kind::Unsubscribe)
            seen = QString("unsubscribe %1").arg(std::get<OscRequest>(r).replyPort);
        else
            seen = outcomeOf(std::get<OscRequest>(r).command);
        // A named timer is added for every accepted request.
        if (const auto* request = std::get_if<OscRequest>(&r); request && !request->command.timer.isEmpty())
            seen += " on " + request->command.timer;
        QCOMPARE(seen, expected);
    }

    void keys() {
        const Keys k = Keys::generate();
        QVERIFY(k.valid());
        // Each generate() gives a fresh 32-character control key.
        QCOMPARE(k.control.size(), 32);
        QVERIFY(k.control != Keys::generate().control);
        QCOMPARE(k.roleOf(k.control), Role::Control);
        QCOMPARE(k.roleOf(k.view), Role::View);
        // Roles need the exact key. An empty key, 31 characters of it, or a change in its last
        // character all give None.
        QCOMPARE(k.roleOf(""), Role::None);
        QCOMPARE(k.roleOf(k.control.left(31)), Role::None);
        QByteArray near = k.control;
        // Puts 'a' in the last place, or 'b' if it already held 'a', so the key always differs.
        near[31] = near[31] == 'a' ? 'b' : 'a';
        QCOMPARE(k.roleOf(near), Role::None);
        // A pair with the same key for both roles is invalid. So is an upper-cased control key.
        QVERIFY(!(Keys{k.control, k.control}.valid()));
        QVERIFY(!(Keys{k.control.toUpper(), k.view}.valid()));
    }

    void failedKeysSlowDown() {
        FailedKeys f;
        const QString a = "192.0.2.7";
        std::chrono::milliseconds t{1000};
        // The first kFree - 1 wrong keys cost nothing.
        for (int i = 0; i < FailedKeys::kFree - 1; ++i)
            f.failed(a, t);
        QVERIFY(!f.blocked(a, t));
        f.failed(a, t); // the kFree-th: whatever comes next is refused
        QVERIFY(f.blocked(a, t));
        // The block is kept per address, so another address is free.
        QVERIFY(!f.blocked("192.0.2.8", t));
        // The first block is over after 1001 ms.
        QVERIFY(!f.blocked(a, t + 1001ms));
        f.failed(a, t + 1001ms); // twice as long now
        QVERIFY(f.blocked(a, t + 1001ms + 1999ms));
        // After the next failure the block lasts 2 s: still on at 1999 ms, over at 2001 ms.
        QVERIFY(!f.blocked(a, t + 1001ms + 2001ms));
        f.succeeded(a);
        // A success clears the address at once.
        QVERIFY(!f.blocked(a, t));
        // Slow failures, each a minute apart, never add up.
        for (int i = 0; i < 20; ++i)
            f.failed(a, t + std::chrono::minutes(2 * i));
        QVERIFY(!f.blocked(a, t + 40min));
    }

    // A flood of addresses neither grows the table without end nor frees a blocked address.
    void failedKeysStayBounded() {
        FailedKeys f;
        const std::chrono::milliseconds t{0};
        for (int i = 0; i <= FailedKeys::kFree; ++i)
            f.failed("guesser", t);
        for (int i = 0; i < FailedKeys::kMaxAddresses + 100; ++i) {
            f.failed(QString::number(i), t);
            // Each new address fails once. The table never grows past kMaxAddresses.
            QVERIFY(f.size() <= FailedKeys::kMaxAddresses);
        }
        // The guesser's block survives the flood.
        QVERIFY(f.blocked("guesser", t));
    }
};

QTEST_APPLESS_MAIN(TestRemoteWire)
#include "tst_remotewire.moc"
