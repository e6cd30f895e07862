// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/network.h"

#include "remote/admission.h"
#include "remote/failedkeys.h"
#include "remote/httprequest.h"
#include "remote/server.h"
#include "remote/state.h"
#include "remote/venuelink.h"
#include "remote/wsmessage.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcRemote)

namespace quorvane::remote {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using Clock = std::chrono::milliseconds;

namespace {

// Time limits of a connection that is not an established WebSocket.
constexpr auto kHttpIdle = 30s;  // between requests
// kHeadTime is set in readHead, when the first byte of a request has arrived, not when the
// connection opens.
constexpr auto kHeadTime = 10s;  // the whole head, from its first byte
constexpr auto kWriteTime = 30s; // an answer, to a client that does not read
// These two bound linger(): it reads for at most a second, or until 64 KiB has been discarded,
// whichever comes first.
constexpr auto kLingerTime = 1s; // reading what a refused client still sends before closing
constexpr std::size_t kLingerBytes = 64 * 1024;
// WebSocket clients.
constexpr auto kHelloTime = 5s;
constexpr auto kCloseTime = 5s;   // the close handshake, then the socket goes
constexpr auto kSweepEvery = 15s; // pings, and the idle and stalled found
constexpr auto kIdleTime = 60s;
constexpr auto kStallTime = 30s;                 // a write that does not move
// Between the two limits a client's reads pause. write() resumes them once unsent falls to half of
// kMaxUnsent.
constexpr std::size_t kMaxUnsent = 256 * 1024;   // stop reading from a client above this
constexpr std::size_t kDropUnsent = 1024 * 1024; // and drop it above this
// A token bucket: 20 messages a second sustained, bursts of up to 40. A client quiet for two
// seconds goes from 0 tokens back to 40 and may then send 40 at once.
constexpr double kMessagesPerSecond = 20;
constexpr double kMessageBurst = 40;
// beforeHello is incremented before the comparison, so the fifth non-hello message before the
// hello closes the client.
constexpr int kBeforeHello = 4;      // messages other than hello a client may send before it
// Used only when async_accept fails for a reason other than cancellation.
constexpr auto kAcceptPause = 100ms; // after the process ran out of file descriptors
constexpr int kProtocol = 1;
constexpr int kLogsPerMinute = 20;

// Close codes of our own (4000 .. 4999), beside the standard ones.
enum CloseCode : std::uint16_t {
    // Each of these goes out through close(), so it reaches the client after anything already
    // queued.
    kCloseNewKeys = 4001,
    kCloseBadProtocol = 4400,
    kCloseUnauthorised = 4401,
    kCloseForbidden = 4403,
    kCloseIdle = 4408,
    kCloseRateLimited = 4429,
};

// Compact JSON with no whitespace, used for HTTP bodies and WebSocket messages alike.
QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Every WebSocket message has this envelope. "id" is added only when the client's message had one,
// so replies echo the client's id and pushed updates carry none.
std::string message(const QString& tag, const QJsonObject& payload, const QJsonValue& id) {
    QJsonObject m{{QStringLiteral("tag"), tag}, {QStringLiteral("payload"), payload}};
    if (!id.isUndefined())
        m.insert(QStringLiteral("id"), id);
    return json(m).toStdString();
}

// IPv4 clients on the dual-stack socket appear as ::ffff:a.b.c.d. They are turned back into
// a.b.c.d so that admission, failed keys and the log see one address per client.
QString plainAddress(const asio::ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return QString::fromStdString(asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string());
    return QString::fromStdString(a.to_string());
}

// The host as an Origin would name it: IPv6 in brackets.
QString urlHost(const asio::ip::address& a) {
    const QString plain = plainAddress(a);
    return plain.contains(u':') ? u'[' + plain + u']' : plain;
}

// obsolete_reason gives the standard phrase for a status, such as "Not Found" for 404.
QString reasonPhrase(int status) {
    const auto r = http::obsolete_reason(http::int_to_status(unsigned(status)));
    return QString::fromLatin1(r.data(), qsizetype(r.size()));
}

} // namespace

// --- What lives on the network thread -------------------------------------------------------

class HttpSession;

// The network thread, which runs io, does the work here. From the program's thread,
// Network::publish writes latest under stateMutex and reads listeners, and newKeys posts to io
// rather than writing the keys itself.
struct Network::Impl {
    // files holds the page file names, passed to route() so that it can tell which paths are
    // pages.
    explicit Impl(NetworkSetup s) : setup(std::move(s)), files(setup.files.keys()) {}

    NetworkSetup setup;
    const QStringList files;
    Admission admission;
    FailedKeys failedKeys;
    // The latest state, swapped in by the program's thread without waking this one; it posts
    // the changes only while someone listens to them.
    mutable std::mutex stateMutex;
    // Snapshots are immutable and shared: a reader keeps its pointer while publish swaps in a
    // newer one.
    std::shared_ptr<const Snapshot> latest;
    // Counts greeted WebSocket clients: hello increments it and ~Client decrements it. While it is
    // zero, Network::publish still stores latest but posts nothing.
    std::atomic<int> listeners{0};
    std::shared_ptr<const Snapshot> state() const {
        const std::lock_guard lock(stateMutex);
        return latest;
    }
    // epoch makes now() a millisecond count since the server started, on the steady clock that
    // FailedKeys and Admission are given.
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    quint16 port = 0;
    int logsThisMinute = 0;
    Clock logMinute{};
    bool stopping = false;
    // Queued calls to the program's thread go through this object: when it goes, so do they.
    std::unique_ptr<QObject> gui = std::make_unique<QObject>();
    // The way back here for the venue's answers, which may come after this server is gone.
    struct Door {
        std::mutex mutex;
        asio::io_context* io = nullptr;
    };
    // Venue callbacks hold a weak reference to this. Through it they can still reach io, or find
    // io null once the destructor has cleared it under the mutex.
    std::shared_ptr<Door> door = std::make_shared<Door>();

    struct Client;
    // The entries are weak: a client lives as long as its pending operations do. Expired entries
    // are pruned in sweep.
    std::vector<std::weak_ptr<Client>> clients; // every WebSocket client, greeted or not
    // HTTP connections that have waited for a next request at some time: an address at its cap
    // may end one of its own idle ones to make room (a browser keeps several open per host).
    std::vector<std::weak_ptr<HttpSession>> keptAlive;
    bool endIdleOf(const QString& address);
    // True while a batch of the clients list is waiting on listTimer.
    bool listPending = false;

    // Declared last: gone first, taking every connection with it while the above still stand.
    std::optional<asio::io_context> io{std::in_place, 1};
    // listen() keeps at most one acceptor: the dual-stack IPv6 one, or the IPv4 one where IPv6 is
    // unavailable.
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
    std::unique_ptr<asio::steady_timer> sweepTimer;
    std::unique_ptr<asio::steady_timer> listTimer;
    // Runs io->run(). listen() starts it and the destructor joins it.
    std::thread thread;

    Clock now() const { return std::chrono::duration_cast<Clock>(std::chrono::steady_clock::now() - epoch); }

    // A flood of hostile input must not become a flood in the log.
    void refusedLog(const QString& line) {
        // The counter resets whenever the minute number changes. For example, 25 refusals within
        // one minute log 20 lines plus one "more refused" note.
        const auto minute = std::chrono::duration_cast<std::chrono::minutes>(now());
        if (minute != logMinute) {
            logMinute = minute;
            logsThisMinute = 0;
        }
        if (++logsThisMinute <= kLogsPerMinute)
            qCInfo(lcRemote, "%s", qPrintable(line));
        else if (logsThisMinute == kLogsPerMinute + 1)
            qCInfo(lcRemote, "more refused this minute; not logged");
    }

    // The role a key grants, counting wrong ones against the address. Only the control key
    // forgets the address's failures: the view key is given out too widely to vouch for anyone.
    Role checkKey(const QString& address, QByteArrayView key) {
        // An empty key also comes back as None here, so a request without a key counts as a
        // failure too.
        const Role role = setup.keys.roleOf(key);
        if (role == Role::None) {
            failedKeys.failed(address, now());
            return role;
        }
        if (role == Role::Control)
            failedKeys.succeeded(address);
        // A key of either role marks the address as known to Admission at this moment.
        admission.knownNow(address, now());
        return role;
    }

    // `state` is answered from the snapshot for the current timer, any open one and all of them;
    // nullopt: the program answers (a timer of that name is not open).
    std::optional<QJsonObject> fromSnapshot(const Command& c) const {
        // Only the state can be answered without going to the program's thread.
        if (c.verb != Verb::State)
            return std::nullopt;
        const auto s = state();
        // An empty name means the current timer, and kAllTimers gives {"timers": [...]}, one entry
        // per open timer.
        if (c.timer.isEmpty())
            return s->state;
        if (c.timer == kAllTimers) {
            QJsonArray list;
            for (const QJsonObject& t : std::as_const(s->timers))
                list.append(t);
            return QJsonObject{{QStringLiteral("timers"), list}};
        }
        if (const auto it = s->timers.constFind(c.timer); it != s->timers.constEnd())
            return *it;
        return std::nullopt;
    }

    // Runs a checked command on the program's thread; `done` runs back here with its outcome.
    template <typename Done>
    void dispatch(const Command& command, Role role, Done done) {
        // This takes two hops. A queued call on gui runs setup.run on the program's thread, then
        // the outcome is posted back to io, so done always runs on the network thread.
        QMetaObject::invokeMethod(
            gui.get(),
            [this, command, role, done = std::move(done)]() mutable {
                Outcome outcome = setup.run(command, role);
                asio::post(
                    *io, [done = std::move(done), outcome = std::move(outcome)]() mutable { done(outcome); });
            },
            Qt::QueuedConnection);
    }

    void accept(tcp::acceptor& acceptor);
    void publish(std::shared_ptr<const Snapshot> snapshot);
    void venueRooms(const QJsonArray& rooms);
    // A /venue page came or went.
    void venuePages(int change) {
        // setWatched is called only when the count crosses between zero and one or more. A second
        // page joining changes nothing.
        const bool before = pagesOnVenue > 0;
        pagesOnVenue += change;
        if ((pagesOnVenue > 0) != before && setup.venue)
            setup.venue->setWatched(pagesOnVenue > 0);
    }
    int pagesOnVenue = 0;
    void sweep();
    void armSweep();
    void listChanged();
    void dropClients();
    bool originAllowed(QByteArrayView origin, const asio::ip::address& local) const;
};

// --- HTTP -----------------------------------------------------------------------------------

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // The session holds its Admission slot for its whole life; upgrade() passes the slot on to the
    // WebSocket client.
    HttpSession(Network::Impl& net, tcp::socket socket, Admission::Slot slot)
        : net_(net), stream_(std::move(socket)), slot_(std::move(slot)), address_(slot_.address()) {}

    void start() { readNext(); }

    // Ends this connection if it is from the address and waits for a next request; its place is
    // free at once.
    bool endIfIdle(const QString& address) {
        // Only a session waiting for the first byte of its next request qualifies. Closing the
        // socket fails that pending read, and the session ends.
        if (!idle_ || address_ != address)
            return false;
        idle_ = false;
        // The slot is given back now rather than when the session is destroyed, so the caller's
        // retry of admission.open can succeed at once.
        slot_.release();
        beast::error_code ignored;
        stream_.socket().close(ignored);
        return true;
    }

private:
    using Response = http::response<http::string_body>;

    // Idle until the first byte of the next request; then the whole head has kHeadTime.
    void readNext() {
        // Bytes left from an earlier read, such as a pipelined request, skip the idle wait and go
        // straight to the head.
        if (buffer_.size() > 0)
            return readHead();
        stream_.expires_after(kHttpIdle);
        idle_ = true;
        // listed_ puts each session into keptAlive only once. Expired entries are pruned only when
        // the list reaches twice Admission::kMaxHttp, which bounds it without pruning on every
        // request.
        if (!listed_) {
            listed_ = true;
            if (net_.keptAlive.size() >= 2 * std::size_t(Admission::kMaxHttp))
                std::erase_if(net_.keptAlive,
                              [](const std::weak_ptr<HttpSession>& s) { return s.expired(); });
            net_.keptAlive.push_back(weak_from_this());
        }
        // This read only waits for the first byte. Whatever it brings stays in buffer_, and the
        // head read that follows starts from it.
        stream_.async_read_some(buffer_.prepare(kMaxHead),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->idle_ = false;
                                    if (ec)
                                        return; // closed, reset or idle: the session ends here
                                    self->buffer_.commit(n);
                                    self->readHead();
                                });
    }

    void readHead() {
        // A Beast parser reads a single message, so each request gets a fresh one, with the limits
        // set before reading.
        parser_.emplace();
        limitParser(*parser_);
        stream_.expires_after(kHeadTime);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->onHead(ec, n); });
    }

    void onHead(beast::error_code ec, std::size_t headBytes) {
        // A slow head is logged and the session just ends, with no answer written.
        if (ec == beast::error::timeout) {
            net_.refusedLog(QStringLiteral("%1: request head too slow").arg(address_));
            return;
        }
        // Each of these means the client left or the stream ended, so there is no one to answer.
        if (ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset ||
            ec == http::error::partial_message)
            return;
        if (ec) {
            // At most the first 256 buffered bytes are passed on, enough for the request line that
            // statusOfParseError examines.
            const auto start = buffer_.cdata();
            const int status =
                statusOfParseError(ec, QByteArrayView(static_cast<const char*>(start.data()),
                                                      qsizetype(std::min<std::size_t>(start.size(), 256))));
            net_.refusedLog(QStringLiteral("%1 %2: %3")
                                .arg(address_)
                                .arg(status)
                                .arg(QString::fromStdString(ec.message())));
            // A parse error always closes the connection, because the start of the next request
            // cannot be found after a broken head. HTTP/1.1 is used since the client's version may
            // be unreadable.
            return answer(error(status, reasonPhrase(status), 11, false), true);
        }
        const auto& head = parser_->get();
        Routing r = route(head.base(), headBytes, net_.files);
        // A 1.0 request is answered in 1.0; any other version is answered in 1.1.
        const unsigned version = head.version() == 10 ? 10 : 11;
        // We take no bodies: what is left of one is never read, and the connection ends.
        const bool body = parser_->content_length().value_or(0) > 0;
        // For example, a keep-alive GET with Content-Length: 5 is answered and then the connection
        // closes, since those 5 bytes were never read.
        const bool close = !r.keepAlive || r.closeAfter || body;
        switch (r.kind) {
        case Routing::Kind::Refused:
            net_.refusedLog(QStringLiteral("%1 %2: %3").arg(address_).arg(r.status).arg(r.reason));
            return answer(error(r.status, r.reason, version, !close), close, r.headOnly);
        case Routing::Kind::Page:
            return answer(page(r.api, version, !close), close, r.headOnly);
        case Routing::Kind::Api:
            return command(r, version, close);
        case Routing::Kind::Preflight:
            return answer(preflight(version, !close), close);
        case Routing::Kind::WebSocket:
            // An upgrade that carries a body is refused, and the connection closes.
            if (body)
                return answer(error(400, QStringLiteral("a body with an upgrade"), version, false), true);
            return upgrade(r);
        }
    }

    // Any origin may then send a GET with an Authorization header, and the browser may cache this
    // answer for 600 seconds. The answer is 204 with no body.
    Response preflight(unsigned version, bool keepAlive) const {
        Response res{http::status::no_content, version};
        common(res, version, keepAlive);
        res.set(http::field::access_control_allow_origin, "*");
        res.set(http::field::access_control_allow_methods, "GET");
        res.set(http::field::access_control_allow_headers, "Authorization");
        res.set(http::field::access_control_max_age, "600");
        return res;
    }

    void command(const Routing& r, unsigned version, bool close) {
        // Stored on the session and consumed by answer(), so it applies whether the answer is
        // written now or after dispatch.
        anyOrigin_ = r.anyOrigin;
        // A blocked address is refused before its key is looked at. A right key is refused as well
        // while the block lasts, and these attempts add nothing to the count.
        if (net_.failedKeys.blocked(address_, net_.now())) {
            net_.refusedLog(QStringLiteral("%1 429: too many wrong keys").arg(address_));
            return answer(error(429, QStringLiteral("too many wrong keys; try later"), version, !close),
                          close, r.headOnly);
        }
        const Role role = net_.checkKey(address_, r.api.key);
        if (role == Role::None) {
            const bool none = r.api.key.isEmpty();
            net_.refusedLog(
                QStringLiteral("%1 401: %2")
                    .arg(address_, none ? QStringLiteral("no key") : QStringLiteral("wrong key")));
            return answer(error(401, none ? QStringLiteral("a key is needed") : QStringLiteral("wrong key"),
                                version, !close),
                          close, r.headOnly);
        }
        // The command is read only after the key has passed.
        const Reading reading = readCommand(r.api.command, r.api.arguments, r.api.timer);
        if (const auto* refusal = std::get_if<Refusal>(&reading)) {
            net_.refusedLog(
                QStringLiteral("%1 %2: %3").arg(address_).arg(refusal->status).arg(refusal->reason));
            return answer(error(refusal->status, refusal->reason, version, !close), close, r.headOnly);
        }
        const Command& c = std::get<Command>(reading);
        if (role == Role::View && c.verb != Verb::State)
            return answer(error(401, QStringLiteral("the view key allows only the state"), version, !close),
                          close, r.headOnly);
        // The state comes from the snapshot here, without waiting on the program's thread.
        if (const auto known = net_.fromSnapshot(c))
            return answer(jsonAnswer(200, *known, version, !close), close, r.headOnly);
        // Nothing more is read from this connection until the answer is written.
        const bool headOnly = r.headOnly;
        // The handler keeps the session alive until the program answers. No read is pending
        // meanwhile, so a pipelined request waits in buffer_.
        net_.dispatch(c, role, [self = shared_from_this(), version, close, headOnly](const Outcome& o) {
            self->answer(o.ok() ? self->jsonAnswer(200, o.body, version, !close)
                                : self->error(o.status, o.reason(), version, !close),
                         close, headOnly);
        });
    }

    // Every answer carries these, whatever it is.
    static void common(Response& res, unsigned version, bool keepAlive) {
        res.version(version);
        res.set("X-Content-Type-Options", "nosniff");
        res.set("Referrer-Policy", "no-referrer");
        res.keep_alive(keepAlive);
    }

    // no-store keeps key-guarded answers out of every cache.
    Response jsonAnswer(int status, const QJsonObject& body, unsigned version, bool keepAlive) const {
        Response res{http::int_to_status(unsigned(status)), version};
        common(res, version, keepAlive);
        res.set(http::field::content_type, "application/json");
        res.set(http::field::cache_control, "no-store");
        res.body() = json(body).toStdString();
        return res;
    }

    // Every error has the JSON body {"error": reason}. Some statuses also get the header that
    // normally comes with them.
    Response error(int status, const QString& reason, unsigned version, bool keepAlive) const {
        Response res = jsonAnswer(status, {{QStringLiteral("error"), reason}}, version, keepAlive);
        switch (status) {
        case 401:
            res.set(http::field::www_authenticate, "Bearer realm=\"Quorvane\"");
            break;
        case 405:
            res.set(http::field::allow, "GET, HEAD");
            break;
        case 426:
            res.set(http::field::upgrade, "websocket");
            // With keep-alive the Connection header names only Upgrade; otherwise it also says
            // close.
            res.set(http::field::connection, keepAlive ? "Upgrade" : "Upgrade, close");
            break;
        case 429:
            res.set(http::field::retry_after, "1");
            break;
        default:
            break;
        }
        return res;
    }

    Response page(const ApiRequest& api, unsigned version, bool keepAlive) const {
        // api.resource has the form ":/web/NAME". The part after those six characters is the key
        // into setup.files, so ":/web/app.js" gives "app.js".
        const QString name = api.resource.mid(QStringLiteral(":/web/").size());
        Response res{http::status::ok, version};
        common(res, version, keepAlive);
        res.set(http::field::content_type, api.contentType.toStdString());
        res.set(http::field::cache_control, "no-cache");
        const QByteArray& bytes = net_.setup.files[name];
        res.body().assign(bytes.constData(), std::size_t(bytes.size()));
        return res;
    }

    // Every response passes through here. The CORS header is added when anyOrigin_ was set, and
    // the flag is cleared so it cannot carry over to the next answer. Content-Length is taken from
    // the full body before a HEAD drops it.
    void answer(Response res, bool close, bool headOnly = false) {
        if (std::exchange(anyOrigin_, false))
            res.set(http::field::access_control_allow_origin, "*");
        res.content_length(res.body().size());
        if (headOnly)
            res.body().clear(); // the length stays that of GET's body
        // response_ keeps the message alive for the asynchronous write, which reads it in place.
        response_ = std::make_unique<Response>(std::move(res));
        stream_.expires_after(kWriteTime);
        http::async_write(stream_, *response_,
                          [self = shared_from_this(), close](beast::error_code ec, std::size_t) {
                              self->response_.reset();
                              if (ec)
                                  return;
                              // Closing goes through linger; otherwise the session waits for the
                              // next request.
                              if (close)
                                  return self->linger();
                              self->readNext();
                          });
    }

    // The answer is out; whatever the client still sends is read and dropped for a moment, so
    // that closing with unread bytes does not reset the connection under the answer.
    void linger() {
        beast::error_code ignored;
        // The half-close sends FIN, which tells the client the answer is complete while its
        // further bytes can still be read and dropped.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        buffer_.clear();
        stream_.expires_after(kLingerTime);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->lingered_ += n;
                                    // The loop stops on an error, timeout or end of stream, or
                                    // after kLingerBytes. The session then has nothing pending and
                                    // ends with its socket.
                                    if (!ec && self->lingered_ < kLingerBytes)
                                        self->linger();
                                });
    }

    void upgrade(const Routing& r);

    Network::Impl& net_;
    beast::tcp_stream stream_;
    // Its maximum size is twice kMaxHead. Filling it fails the read with buffer_overflow, which
    // statusOfParseError answers with 413.
    beast::flat_buffer buffer_{2 * kMaxHead};
    std::optional<RequestParser> parser_;
    std::unique_ptr<Response> response_;
    bool anyOrigin_ = false; // the answer being made is the state's: readable by any site
    Admission::Slot slot_;
    // idle_ is true only from readNext arming its read until the first byte arrives.
    bool idle_ = false;
    bool listed_ = false;
    QString address_;
    std::size_t lingered_ = 0;
};

// --- WebSocket ------------------------------------------------------------------------------

struct Network::Impl::Client : public std::enable_shared_from_this<Client> {
    // Built from the socket that an HttpSession gave up in upgrade(), together with that session's
    // slot.
    Client(Network::Impl& n, tcp::socket socket, Admission::Slot s, QString a)
        : net(n), ws(beast::tcp_stream(std::move(socket))), timer(*n.io), slot(std::move(s)),
          address(std::move(a)) {}

    // Undoes what the venue flag and hello added. While the server is stopping, no clients list is
    // sent.
    ~Client() {
        if (venue)
            net.venuePages(-1);
        if (greeted)
            --net.listeners;
        if (greeted && !net.stopping)
            net.listChanged();
    }

    Network::Impl& net;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer in;
    // The queued texts are shared: publish hands one string to every client that follows the same
    // timer. unsent counts the bytes of all of them, including the one being written.
    std::deque<std::shared_ptr<const std::string>> out;
    std::size_t unsent = 0;
    bool writing = false;
    bool closing = false;
    bool reading = false;
    bool busy = false; // a command is on the program's thread
    bool pinging = false;
    // Set by close(); write() sends the close frame once the queue is empty.
    std::optional<websocket::close_reason> closeAfter; // once what is queued went out
    asio::steady_timer timer;                          // the hello's time, then the close handshake's
    Admission::Slot slot;
    QString address;
    QString name;
    QString follows; // the timer named in the hello; empty: the current one
    Role role = Role::None;
    bool greeted = false;
    bool venue = false; // follows the venue's rooms
    int roundTripMs = -1;
    int beforeHello = 0;
    // The bucket starts full, so a new client may send a burst at once.
    double tokens = kMessageBurst;
    Clock lastSeen{};
    Clock lastRefill{};
    Clock writeSince{};
    Clock pingSent{};

    void start(const http::request<http::string_body>& request, std::uint16_t refusal, const QString& why) {
        // The handshake gets kHeadTime. There is no idle timeout and Beast sends no pings of its
        // own; sweep handles idleness and pinging.
        ws.set_option(websocket::stream_base::timeout{
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(kHeadTime),
            websocket::stream_base::none(), false});
        // A message longer than kMaxMessage fails the read.
        ws.read_message_max(std::size_t(kMaxMessage));
        // Each message goes out as one frame.
        ws.auto_fragment(false);
        // Any control frame counts as a sign of life. A pong to our own ping gives the round trip,
        // capped at a million milliseconds.
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            lastSeen = net.now();
            if (kind == websocket::frame_type::pong && pinging) {
                pinging = false;
                roundTripMs = int(std::min<qint64>((lastSeen - pingSent).count(), 1'000'000));
                if (greeted)
                    net.listChanged();
            }
        });
        lastSeen = lastRefill = net.now();
        // The TCP timer is switched off; from here the WebSocket timeout and the sweep govern the
        // connection.
        beast::get_lowest_layer(ws).expires_never();
        // Even a refused client gets a complete handshake, so that it can be sent the close code
        // and reason.
        ws.async_accept(request, [self = shared_from_this(), refusal, why](beast::error_code ec) {
            if (ec)
                return; // a handshake cut half way
            if (refusal) {
                self->net.refusedLog(QStringLiteral("%1 WebSocket refused: %2").arg(self->address, why));
                return self->close(refusal, why);
            }
            // Only accepted clients enter net.clients and arm the sweep.
            self->net.clients.push_back(self);
            self->net.armSweep();
            self->timer.expires_after(kHelloTime);
            // The handler holds a weak pointer, so the timer does not keep the client alive.
            self->timer.async_wait([weak = self->weak_from_this()](beast::error_code e) {
                const auto c = weak.lock();
                if (e || !c || c->greeted || c->closing)
                    return;
                c->net.refusedLog(QStringLiteral("%1 WebSocket closed: no hello").arg(c->address));
                c->close(std::uint16_t(websocket::close_code::policy_error), QStringLiteral("no hello"));
            });
            self->read();
        });
    }

    void read() {
        // Only one read is pending at a time. There is none while a command is away (which keeps
        // messages in order), while closing, or while too much output is waiting.
        if (reading || busy || closing || unsent > kMaxUnsent)
            return;
        reading = true;
        ws.async_read(in, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->reading = false;
            if (ec) {
                // Beast closed it already where it should (1009 for a message too big, 1002 for
                // an unmasked frame); the timer makes sure the socket goes.
                self->closing = true;
                self->timer.expires_after(kCloseTime);
                self->timer.async_wait([weak = self->weak_from_this()](beast::error_code e) {
                    if (const auto c = weak.lock(); c && !e)
                        c->teardown();
                });
                return;
            }
            // The message is copied out and the buffer emptied before handling, so in is ready for
            // the next read.
            const std::string text = beast::buffers_to_string(self->in.data());
            self->in.consume(self->in.size());
            self->onMessage(text, self->ws.got_text());
            // If onMessage set busy or closing, this read does nothing. Reading then resumes from
            // the dispatch handler or write().
            self->read();
        });
    }

    // A bucket of messages, refilled kMessagesPerSecond; empty, the client goes.
    bool withinRate() {
        // For example, with 0.5 tokens and 30 ms since the last refill: 0.5 + 30 × 20 / 1000 =
        // 1.1, so the message passes and 0.1 is left.
        const Clock t = net.now();
        tokens =
            std::min(kMessageBurst, tokens + double((t - lastRefill).count()) * kMessagesPerSecond / 1000.0);
        lastRefill = t;
        if (tokens < 1)
            return false;
        tokens -= 1;
        return true;
    }

    void onMessage(const std::string& text, bool isText) {
        if (closing)
            return;
        // The receive time is taken first, so the pong's t1 is as close to arrival as the handler
        // allows.
        const double received = wallMs();
        lastSeen = net.now();
        // The rate is checked before anything else, so binary and malformed messages count too.
        if (!withinRate()) {
            net.refusedLog(QStringLiteral("%1 WebSocket closed: too many messages").arg(address));
            return close(std::uint16_t(websocket::close_code::policy_error),
                         QStringLiteral("too many messages"));
        }
        // A binary message gets an error reply but does not close the connection.
        if (!isText)
            return sendError(QStringLiteral("text messages only"));
        const WsReading reading = readWsMessage(QByteArray::fromStdString(text));
        if (!reading.ok) {
            net.refusedLog(QStringLiteral("%1 WebSocket: %2").arg(address, reading.reason));
            return sendError(reading.reason);
        }
        const WsMessage& m = reading.message;
        if (!greeted) {
            if (m.tag == QLatin1String("hello"))
                return hello(m.payload, m.id);
            if (++beforeHello > kBeforeHello)
                return close(std::uint16_t(websocket::close_code::policy_error),
                             QStringLiteral("hello first"));
            return sendError(QStringLiteral("hello first"), m.id);
        }
        if (m.tag == QLatin1String("ping")) {
            const auto t0 = readPing(m.payload);
            if (!t0)
                return sendError(QStringLiteral("t0: not a number"), m.id);
            // The client's t0 is echoed back with the server's wall-clock time of receipt (t1) and
            // of sending (t2).
            return send(QStringLiteral("pong"),
                        {{QStringLiteral("t0"), *t0},
                         {QStringLiteral("t1"), received},
                         {QStringLiteral("t2"), wallMs()}},
                        m.id);
        }
        if (m.tag == QLatin1String("hello"))
            return sendError(QStringLiteral("hello only once"), m.id);
        if (m.tag == QLatin1String("venue"))
            return venueCommand(m);
        const Reading command = readWsCommand(m);
        if (const auto* refusal = std::get_if<Refusal>(&command)) {
            net.refusedLog(
                QStringLiteral("%1 WebSocket %2: %3").arg(address, m.tag.left(32), refusal->reason));
            return sendError(refusal->reason, m.id);
        }
        Command c = std::get<Command>(command);
        if (role == Role::View && c.verb != Verb::State)
            return sendError(QStringLiteral("the view key allows only the state"), m.id);
        // A client that follows a timer commands that one unless it names another.
        if (c.timer.isEmpty())
            c.timer = follows;
        // A state answered from the snapshot sends a "state" message and then an "ack", both with
        // the client's id.
        if (const auto known = net.fromSnapshot(c)) {
            send(QStringLiteral("state"), *known, m.id);
            return send(QStringLiteral("ack"), {}, m.id);
        }
        // The next message waits for this one's answer, which keeps the order and lets one
        // client have one command at a time on the program's thread.
        busy = true;
        // When the program answers, only the state verb gets a "state" message before the ack.
        // Every other verb gets just the ack, or an error.
        const bool state = c.verb == Verb::State;
        net.dispatch(c, role, [self = shared_from_this(), id = m.id, state](const Outcome& o) {
            self->busy = false;
            if (!o.ok())
                self->sendError(o.reason(), id);
            else {
                if (state)
                    self->send(QStringLiteral("state"), o.body, id);
                self->send(QStringLiteral("ack"), {}, id);
            }
            self->read();
        });
    }

    void hello(const QJsonObject& payload, const QJsonValue& id) {
        QString reason;
        // Checks run in order: payload shape, protocol, block, key. Each failure sends an error
        // with the id and then closes with its own code.
        const auto h = readHello(payload, reason);
        if (!h) {
            sendError(reason, id);
            return close(kCloseBadProtocol, reason);
        }
        if (h->protocol != kProtocol) {
            sendError(QStringLiteral("unsupported protocol"), id);
            return close(kCloseBadProtocol, QStringLiteral("unsupported protocol"));
        }
        // As with HTTP, a blocked address is refused before its key is checked.
        if (net.failedKeys.blocked(address, net.now())) {
            sendError(QStringLiteral("rate-limited"), id);
            return close(kCloseRateLimited, QStringLiteral("too many wrong keys; try later"));
        }
        role = net.checkKey(address, h->key);
        if (role == Role::None) {
            net.refusedLog(QStringLiteral("%1 WebSocket: wrong key").arg(address));
            sendError(QStringLiteral("unauthorised"), id);
            return close(kCloseUnauthorised, QStringLiteral("unauthorised"));
        }
        name = h->name;
        follows = h->timer;
        greeted = true;
        ++net.listeners; // before the state is read, so that no change falls between
        // Stops the hello timer. Its handler would also return early, since greeted is now set.
        timer.cancel();
        QJsonObject welcome{
            {QStringLiteral("role"), roleName(role)},
            {QStringLiteral("protocol"), kProtocol},
            {QStringLiteral("serverTime"), wallMs()},
            {QStringLiteral("state"), follows.isEmpty() ? net.state()->state : net.state()->of(follows)}};
        // A hello with "venue": true subscribes the client to room updates. The welcome carries
        // the venue's own welcome, or null while the venue is off.
        if (payload.value(QLatin1String("venue")).toBool()) {
            venue = true;
            net.venuePages(+1);
            welcome.insert(QStringLiteral("venue"),
                           net.setup.venue ? net.setup.venue->welcome() : QJsonValue());
        }
        send(QStringLiteral("welcome"), welcome, id);
        ping(); // a first round trip for the clients list
        net.listChanged();
    }

    // {"room": ROOM or "*", "command": …, "args": {…}}: published on the room's cmd topic, acked
    // once the broker took it.
    void venueCommand(const WsMessage& m) {
        // Venue commands need the control key.
        if (role != Role::Control)
            return sendError(QStringLiteral("the view key allows only the state"), m.id);
        const QJsonValue room = m.payload.value(QLatin1String("room"));
        const QJsonValue command = m.payload.value(QLatin1String("command"));
        const QJsonValue args = m.payload.value(QLatin1String("args"));
        if (!room.isString() || !command.isString() || (!args.isUndefined() && !args.isObject()))
            return sendError(QStringLiteral("venue: room and command strings, args an object"), m.id);
        if (!net.setup.venue)
            return sendError(QStringLiteral("the venue is off"), m.id);
        // The callback may run on another thread after this client, or the whole server, is gone.
        // It checks door and its io under the mutex before posting, then checks the client and
        // closing back on the network thread.
        net.setup.venue->command(room.toString(), command.toString(), args.toObject(),
                                 [weak = weak_from_this(), door = std::weak_ptr(net.door),
                                  id = m.id](std::optional<QString> refusal) {
                                     const auto open = door.lock();
                                     if (!open)
                                         return;
                                     const std::lock_guard lock(open->mutex);
                                     if (!open->io)
                                         return;
                                     asio::post(*open->io, [weak, id, refusal] {
                                         if (const auto c = weak.lock(); c && !c->closing) {
                                             if (refusal)
                                                 c->sendError(*refusal, id);
                                             else
                                                 c->send(QStringLiteral("ack"), {}, id);
                                         }
                                     });
                                 });
    }

    void send(const QString& tag, const QJsonObject& payload,
              const QJsonValue& id = QJsonValue(QJsonValue::Undefined)) {
        queue(std::make_shared<const std::string>(message(tag, payload, id)));
    }

    void sendError(const QString& reason, const QJsonValue& id = QJsonValue(QJsonValue::Undefined)) {
        send(QStringLiteral("error"), {{QStringLiteral("reason"), reason}}, id);
    }

    void queue(std::shared_ptr<const std::string> text) {
        // Once closing, nothing more is queued.
        if (closing)
            return;
        unsent += text->size();
        // For example, a client that stops reading while state pushes pile up is torn down without
        // a close handshake as soon as its queue passes 1 MiB.
        if (unsent > kDropUnsent) {
            net.refusedLog(QStringLiteral("%1 WebSocket dropped: does not read").arg(address));
            return teardown();
        }
        out.push_back(std::move(text));
        write();
    }

    void write() {
        if (writing || out.empty())
            return;
        writing = true;
        writeSince = net.now();
        ws.text(true);
        // Only the front message is in flight. It stays in out until written, so unsent still
        // counts it.
        ws.async_write(asio::buffer(*out.front()),
                       [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           self->writing = false;
                           if (ec)
                               return self->teardown();
                           self->unsent -= self->out.front()->size();
                           self->out.pop_front();
                           // The close frame goes out only after every queued message, so a final
                           // error reaches the client before the close.
                           if (self->out.empty() && self->closeAfter)
                               return self->closeNow();
                           self->write();
                           // Reads resume only once unsent is at or below 128 KiB, half of the 256
                           // KiB at which they stopped.
                           if (self->unsent <= kMaxUnsent / 2)
                               self->read();
                       });
    }

    void ping() {
        // One ping at a time: the pong handled in control_callback clears pinging.
        if (pinging || closing)
            return;
        pinging = true;
        pingSent = net.now();
        ws.async_ping({}, [self = shared_from_this()](beast::error_code ec) {
            if (ec)
                self->teardown();
        });
    }

    // The close handshake after what is queued; the socket goes after kCloseTime whatever the
    // client does.
    void close(std::uint16_t code, const QString& why) {
        if (closing)
            return;
        closing = true;
        closeAfter.emplace(websocket::close_code(code), why.left(100).toStdString());
        // While a write is under way, its completion handler sends the close once the queue is
        // empty.
        if (!writing)
            closeNow();
        // The timer now serves the close, replacing any wait for the hello.
        timer.expires_after(kCloseTime);
        timer.async_wait([weak = weak_from_this()](beast::error_code e) {
            if (const auto c = weak.lock(); c && !e)
                c->teardown();
        });
    }

    void closeNow() {
        // The result is not needed, because the kCloseTime timer ends the socket either way.
        ws.async_close(*closeAfter, [self = shared_from_this()](beast::error_code) {});
    }

    // Ends the connection at once; pending operations fail and let go of the client.
    void teardown() {
        // Setting closing stops queue and read. Closing the socket fails every pending operation,
        // and each handler then lets go of its pointer to the client.
        closing = true;
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().close(ignored);
        timer.cancel();
    }
};

// The first check that fails gives the refusal, in order: origin, admission, block. The client is
// created and completes the handshake in every case, and closes straight away when refused.
void HttpSession::upgrade(const Routing& r) {
    const Clock t = net_.now();
    beast::error_code ec;
    const auto local = stream_.socket().local_endpoint(ec);
    std::uint16_t refusal = 0;
    QString why;
    // A page from another site must not drive the count through a visitor's browser.
    if (!r.origin.isEmpty() && (ec || !net_.originAllowed(r.origin, local.address()))) {
        refusal = kCloseForbidden;
        why = QStringLiteral("foreign origin");
    } else if (!net_.admission.upgrade(slot_, t)) {
        refusal = std::uint16_t(websocket::close_code::try_again_later);
        why = QStringLiteral("too many clients");
    } else if (net_.failedKeys.blocked(address_, t)) {
        refusal = kCloseRateLimited;
        why = QStringLiteral("too many wrong keys; try later");
    }
    // The stream's timer is turned off before the socket is released to the client.
    stream_.expires_never();
    auto client =
        std::make_shared<Network::Impl::Client>(net_, stream_.release_socket(), std::move(slot_), address_);
    client->start(parser_->get(), refusal, why);
}

// --- The server -----------------------------------------------------------------------------

void Network::Impl::accept(tcp::acceptor& acceptor) {
    // Every outcome except cancellation arms the next accept.
    acceptor.async_accept([this, &acceptor](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of file descriptors, most likely: give the others time to end.
            auto pause = std::make_shared<asio::steady_timer>(*io, kAcceptPause);
            pause->async_wait([this, &acceptor, pause](beast::error_code) { accept(acceptor); });
            return;
        }
        beast::error_code e;
        const auto peer = socket.remote_endpoint(e);
        if (!e) {
            const QString address = plainAddress(peer.address());
            auto slot = admission.open(address, now());
            // When the address is at its own cap, one of its idle kept-alive connections is ended
            // and admission is tried once more. Other addresses' connections are never touched.
            if (!slot && admission.of(address) >= Admission::kPerAddress && endIdleOf(address))
                slot = admission.open(address, now());
            if (slot) {
                // Small answers go out at once, without Nagle's delay.
                socket.set_option(tcp::no_delay(true), e);
                std::make_shared<HttpSession>(*this, std::move(socket), std::move(*slot))->start();
            } else {
                // The refused socket closes when it goes out of scope.
                refusedLog(QStringLiteral("%1: too many connections").arg(address));
            }
        }
        accept(acceptor);
    });
}

bool Network::Impl::endIdleOf(const QString& address) {
    std::erase_if(keptAlive, [](const std::weak_ptr<HttpSession>& s) { return s.expired(); });
    for (const std::weak_ptr<HttpSession>& weak : keptAlive)
        if (const auto session = weak.lock(); session && session->endIfIdle(address))
            return true;
    return false;
}

bool Network::Impl::originAllowed(QByteArrayView origin, const asio::ip::address& local) const {
    // The allowed hosts plus the address the client connected to, so a page loaded from that
    // address may open a socket.
    QStringList hosts = setup.hosts;
    hosts.append(urlHost(local));
    return quorvane::remote::originAllowed(origin, hosts, port);
}

void Network::Impl::publish(std::shared_ptr<const Snapshot> snapshot) {
    // One text for every client that follows the same timer.
    QHash<QString, std::shared_ptr<const std::string>> texts;
    // Texts are cached per followed timer, including a null when there are no changes. Fifty
    // clients following two timers therefore build at most two texts.
    const auto textFor = [&](const QString& timer) -> std::shared_ptr<const std::string> {
        if (const auto it = texts.constFind(timer); it != texts.constEnd())
            return *it;
        // value() gives an empty object for a timer with no entry, and an empty object means
        // nothing is sent.
        const QJsonObject changes = timer.isEmpty() ? snapshot->changes : snapshot->timerChanges.value(timer);
        auto text = changes.isEmpty()
                        ? nullptr
                        : std::make_shared<const std::string>(
                              message(QStringLiteral("state"), changes, QJsonValue(QJsonValue::Undefined)));
        texts.insert(timer, text);
        return text;
    };
    for (const auto& weak : clients)
        if (const auto c = weak.lock(); c && c->greeted && !c->closing)
            if (auto text = textFor(c->follows))
                c->queue(std::move(text));
}

void Network::Impl::venueRooms(const QJsonArray& rooms) {
    const auto text = std::make_shared<const std::string>(message(
        QStringLiteral("rooms"), {{QStringLiteral("rooms"), rooms}}, QJsonValue(QJsonValue::Undefined)));
    for (const auto& weak : clients)
        if (const auto c = weak.lock(); c && c->greeted && c->venue && !c->closing)
            c->queue(text);
}

void Network::Impl::armSweep() {
    // An expiry still in the future means a sweep is already pending; one in the past means none
    // is.
    if (sweepTimer->expiry() > std::chrono::steady_clock::now())
        return;
    sweepTimer->expires_after(kSweepEvery);
    sweepTimer->async_wait([this](beast::error_code ec) {
        if (!ec)
            sweep();
    });
}

// Runs only while clients are connected: they are pinged, and dropped when nothing came back
// for a while or their writes do not move.
void Network::Impl::sweep() {
    const Clock t = now();
    std::erase_if(clients, [](const std::weak_ptr<Client>& c) { return c.expired(); });
    for (const auto& weak : clients) {
        const auto c = weak.lock();
        if (!c || c->closing)
            continue;
        // A stalled write is torn down at once, and an idle client gets a close handshake.
        // Otherwise only greeted clients are pinged, since ungreeted ones are under the hello
        // timer.
        if (c->writing && t - c->writeSince > kStallTime) {
            refusedLog(QStringLiteral("%1 WebSocket dropped: does not read").arg(c->address));
            c->teardown();
        } else if (t - c->lastSeen > kIdleTime) {
            refusedLog(QStringLiteral("%1 WebSocket closed: idle").arg(c->address));
            c->close(kCloseIdle, QStringLiteral("idle"));
        } else if (c->greeted) {
            c->ping();
        }
    }
    // The sweep re-arms only while clients remain; the next accepted client arms it again.
    if (!clients.empty())
        armSweep();
}

// The program's list of clients follows, at most ten times a second.
void Network::Impl::listChanged() {
    // All changes within 100 ms are sent as one list.
    if (listPending)
        return;
    listPending = true;
    listTimer->expires_after(100ms);
    listTimer->async_wait([this](beast::error_code ec) {
        listPending = false;
        if (ec)
            return;
        QList<ClientInfo> list;
        for (const auto& weak : clients)
            if (const auto c = weak.lock(); c && c->greeted && !c->closing)
                list.append({c->name, c->address, c->role, c->roundTripMs});
        QMetaObject::invokeMethod(
            gui.get(), [this, list] { setup.clientsChanged(list); }, Qt::QueuedConnection);
    });
}

void Network::Impl::dropClients() {
    // Every client gets the close, greeted or not. newKeys has already replaced the keys before
    // calling this.
    for (const auto& weak : clients)
        if (const auto c = weak.lock())
            c->close(kCloseNewKeys, QStringLiteral("new keys"));
}

// --- The program's side ---------------------------------------------------------------------

Network::Network(NetworkSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {
    // latest starts from the setup's state, so a client greeted before the first publish still
    // gets a state.
    impl_->latest = impl_->setup.state;
    impl_->sweepTimer = std::make_unique<asio::steady_timer>(*impl_->io);
    impl_->listTimer = std::make_unique<asio::steady_timer>(*impl_->io);
    impl_->door->io = &*impl_->io;
    if (const auto& venue = impl_->setup.venue)
        venue->setRoomsHandler([n = impl_.get()](const QJsonArray& rooms) {
            // Rooms arrive from the venue's side and are posted to io before any client is
            // touched.
            asio::post(*n->io, [n, rooms] { n->venueRooms(rooms); });
        });
}

Network::~Network() {
    Impl& n = *impl_;
    if (n.setup.venue)
        n.setup.venue->setRoomsHandler({}); // returns once no call is under way
    {
        const std::lock_guard lock(n.door->mutex);
        // From here on, venue callbacks find io null and drop their answers.
        n.door->io = nullptr;
    }
    // After stop and join, no handler runs any more, and the rest of the teardown happens on this
    // thread alone.
    n.io->stop();
    if (n.thread.joinable())
        n.thread.join();
    // stopping keeps each ~Client from calling listChanged while the clients die along with io.
    n.stopping = true;
    n.gui.reset(); // and the calls queued to the program's thread, with what they hold
    n.acceptors.clear();
    n.sweepTimer.reset();
    n.listTimer.reset();
    n.io.reset(); // and with it every connection, giving back its slot
}

// Tries IPv6 first, with v6_only off so IPv4 clients arrive as mapped addresses. It falls back to
// IPv4 only when the family or address is unavailable; any other error, such as a port in use,
// stops at once.
bool Network::listen(quint16 port, QString* error) {
    Impl& n = *impl_;
    beast::error_code ec;
    // One socket for IPv6 and IPv4 where the system has IPv6, else IPv4 alone.
    for (const tcp& protocol : {tcp::v6(), tcp::v4()}) {
        auto acceptor = std::make_unique<tcp::acceptor>(*n.io);
        ec = {};
        acceptor->open(protocol, ec);
        if (ec)
            continue;
        acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (protocol == tcp::v6())
            acceptor->set_option(asio::ip::v6_only(false), ec);
        // Errors from set_option are ignored; only bind and listen decide.
        ec = {};
        acceptor->bind({protocol == tcp::v6() ? asio::ip::address(asio::ip::address_v6::any())
                                              : asio::ip::address(asio::ip::address_v4::any()),
                        port},
                       ec);
        if (!ec)
            acceptor->listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            if (ec == asio::error::address_family_not_supported ||
                ec == boost::system::errc::address_not_available)
                continue;
            break;
        }
        // A port of 0 asks the system for any free port, and the one actually bound is read back.
        port_ = n.port = acceptor->local_endpoint().port();
        n.acceptors.push_back(std::move(acceptor));
        break;
    }
    if (n.acceptors.empty()) {
        if (error)
            *error = QString::fromStdString(ec.message());
        return false;
    }
    for (auto& a : n.acceptors)
        n.accept(*a);
    // The thread starts last, after the acceptors are armed.
    n.thread = std::thread([&n] { n.io->run(); });
    return true;
}

void Network::publish(std::shared_ptr<const Snapshot> snapshot) {
    {
        const std::lock_guard lock(impl_->stateMutex);
        impl_->latest = snapshot;
    }
    // latest is always replaced. The post to io happens only while a greeted client is listening.
    if (impl_->listeners == 0)
        return;
    asio::post(*impl_->io, [n = impl_.get(), snapshot = std::move(snapshot)]() mutable {
        n->publish(std::move(snapshot));
    });
}

void Network::newKeys(const Keys& keys) {
    // The keys are replaced on the network thread and then every client is closed. HTTP requests
    // after this are checked against the new keys.
    asio::post(*impl_->io, [n = impl_.get(), keys] {
        n->setup.keys = keys;
        n->dropClients();
    });
}

} // namespace quorvane::remote
