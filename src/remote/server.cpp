// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/server.h"

#include "remote/apirequest.h"
#include "remote/httpframing.h"
#include "remote/state.h"
#include "remote/wsmessage.h"

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcRemote, "quorvane.remote")

using namespace std::chrono_literals;

namespace quorvane::remote {

namespace {

constexpr auto kHttpIdle = 30s;
constexpr auto kHeadTime = 10s;
constexpr auto kSweepEvery = 15s;
constexpr int kProtocol = 1;

// Close codes of our own (4000 .. 4999), beside the standard "try again later".
constexpr auto kCloseUnauthorised = QWebSocketProtocol::CloseCode(4401);
constexpr auto kCloseBadProtocol = QWebSocketProtocol::CloseCode(4400);
constexpr auto kCloseForbidden = QWebSocketProtocol::CloseCode(4403);
constexpr auto kCloseNotFound = QWebSocketProtocol::CloseCode(4404);
constexpr auto kCloseTooMany = QWebSocketProtocol::CloseCode(1013);
constexpr auto kCloseRateLimited = QWebSocketProtocol::CloseCode(4429);
constexpr auto kCloseIdle = QWebSocketProtocol::CloseCode(4408);
constexpr auto kCloseNewKeys = QWebSocketProtocol::CloseCode(4001);

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QHttpServerResponse jsonResponse(int status, const QJsonObject& body) {
    QHttpServerResponse r(QByteArrayLiteral("application/json"), json(body),
                          QHttpServerResponse::StatusCode(status));
    r.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    r.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    return r;
}

QHttpServerResponse errorResponse(int status, const QString& reason) {
    QHttpServerResponse r = jsonResponse(status, {{QStringLiteral("error"), reason}});
    if (status == 401)
        r.addHeader(QByteArrayLiteral("WWW-Authenticate"), QByteArrayLiteral("Bearer realm=\"Quorvane\""));
    if (status == 405)
        r.addHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("GET"));
    return r;
}

QString plainAddress(const QHostAddress& a) {
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : a.toString();
}

QByteArray statusLine(HttpFraming::Verdict v) {
    switch (v) {
    case HttpFraming::Verdict::HeadTooLarge:
        return "431 Request Header Fields Too Large";
    case HttpFraming::Verdict::BodyTooLarge:
        return "413 Content Too Large";
    default:
        return "400 Bad Request";
    }
}

QStringList webResources() {
    return QDir(QStringLiteral(":/web")).entryList(QDir::Files);
}

} // namespace

// Watches one connection's bytes ahead of Qt's parser (which sets no limits) and its idleness.
class HttpGuard final : public QObject {
public:
    HttpGuard(QTcpSocket* socket, std::chrono::milliseconds now)
        : QObject(socket), socket_(socket), last_(now) {
        connect(socket, &QTcpSocket::readyRead, this, &HttpGuard::onReadyRead);
    }

    std::chrono::milliseconds lastActivity() const { return last_; }
    bool upgraded() const { return upgraded_; }
    bool midRequest() const { return framing_.midRequest(); }
    QTcpSocket* socket() const { return socket_; }
    std::function<std::chrono::milliseconds()> clock;

private:
    void onReadyRead() {
        if (upgraded_ || !socket_->isOpen())
            return;
        if (clock)
            last_ = clock();
        const auto verdict = framing_.feed(socket_->peek(socket_->bytesAvailable()));
        if (verdict == HttpFraming::Verdict::Fine)
            return;
        if (verdict == HttpFraming::Verdict::Upgraded) {
            upgraded_ = true;
            disconnect(socket_, &QTcpSocket::readyRead, this, &HttpGuard::onReadyRead);
            return;
        }
        qCInfo(lcRemote, "refused a request from %s: %s", qPrintable(plainAddress(socket_->peerAddress())),
               statusLine(verdict).constData());
        // Nothing more of it reaches the parser; the answer goes out before the connection ends.
        socket_->readAll();
        const QByteArray body =
            json({{QStringLiteral("error"), QString::fromLatin1(statusLine(verdict).mid(4))}});
        socket_->write("HTTP/1.1 " + statusLine(verdict) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket_->disconnectFromHost();
        upgraded_ = true; // no longer watched
    }

    QTcpSocket* socket_;
    HttpFraming framing_;
    std::chrono::milliseconds last_;
    bool upgraded_ = false;
};

class GuardedTcpServer final : public QTcpServer {
public:
    GuardedTcpServer(std::function<std::chrono::milliseconds()> clock, std::function<void()> opened,
                     QObject* parent)
        : QTcpServer(parent), clock_(std::move(clock)), opened_(std::move(opened)) {}

    QList<QPointer<HttpGuard>> guards;
    int open = 0;

protected:
    void incomingConnection(qintptr handle) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        if (open >= RemoteServer::kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++open;
        connect(socket, &QObject::destroyed, this, [this] { --open; });
        auto* guard = new HttpGuard(socket, clock_());
        guard->clock = clock_;
        guards.erase(std::remove_if(guards.begin(), guards.end(), [](const auto& g) { return g.isNull(); }),
                     guards.end());
        guards.append(guard);
        addPendingConnection(socket);
        opened_();
    }

private:
    std::function<std::chrono::milliseconds()> clock_;
    std::function<void()> opened_;
};

class WsClient final : public QObject {
public:
    explicit WsClient(std::unique_ptr<QWebSocket> s) : socket(std::move(s)) {}
    ~WsClient() override {
        if (socket)
            socket->disconnect(this);
    }
    std::unique_ptr<QWebSocket> socket;
    QString name;
    QString address;
    Role role = Role::None;
    bool greeted = false;
    bool closing = false;
    int roundTripMs = -1;
    std::chrono::milliseconds since{};
    std::chrono::milliseconds lastSeen{};
};

RemoteServer::RemoteServer(Dispatcher& dispatcher, const Keys& keys, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), keys_(keys) {
    clock_.start();
    sweep_.setInterval(kSweepEvery);
    connect(&sweep_, &QTimer::timeout, this, &RemoteServer::sweep);
    connect(&dispatcher_, &Dispatcher::stateChanged, this,
            [this](const QJsonObject& changes) { broadcast(changes); });
}

RemoteServer::~RemoteServer() {
    close();
}

std::chrono::milliseconds RemoteServer::now() const {
    return std::chrono::milliseconds(clock_.elapsed());
}

bool RemoteServer::listen(quint16 port, QString* error) {
    close();
    http_ = std::make_unique<QHttpServer>();
    http_->route(QStringLiteral("/(?!ws$)<arg>"),
                 [this](const QUrl&, const QHttpServerRequest& request) { return answer(request); });
    // Qt 6.4 hands an upgrade on as a WebSocket when a route took it and answered nothing.
    http_->route(
        QStringLiteral("/ws"), [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                responder.write(
                    QJsonDocument(QJsonObject{{QStringLiteral("error"), QStringLiteral("a WebSocket only")}}),
                    QHttpServerResponder::StatusCode::UpgradeRequired);
        });
    connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, &RemoteServer::takeWebSockets);
    auto* tcp = new GuardedTcpServer([this] { return now(); }, [this] { armSweep(); }, nullptr);
    tcp->setMaxPendingConnections(kMaxConnections);
    if (!tcp->listen(QHostAddress::Any, port)) {
        if (error)
            *error = tcp->errorString();
        delete tcp;
        http_.reset();
        return false;
    }
    http_->bind(tcp);
    tcp_ = tcp;
    return true;
}

void RemoteServer::close() {
    const bool had = !clients_.isEmpty();
    for (WsClient* c : std::as_const(clients_)) {
        c->socket->abort();
        c->deleteLater();
    }
    clients_.clear();
    http_.reset(); // and with it the TCP server and its connections
    tcp_.clear();
    sweep_.stop();
    if (had)
        emit clientsChanged();
}

bool RemoteServer::isListening() const {
    return tcp_ && tcp_->isListening();
}

quint16 RemoteServer::port() const {
    return tcp_ ? tcp_->serverPort() : 0;
}

QList<ClientInfo> RemoteServer::clients() const {
    QList<ClientInfo> list;
    for (const WsClient* c : clients_)
        if (c->greeted)
            list.append({c->name, c->address, c->role, c->roundTripMs});
    return list;
}

void RemoteServer::dropClients() {
    for (WsClient* c : std::as_const(clients_))
        if (!c->closing) {
            c->closing = true;
            c->socket->close(kCloseNewKeys, QStringLiteral("new keys"));
        }
}

void RemoteServer::refusedLog(const QString& line) {
    // A flood of hostile input must not become a flood in the log.
    const auto minute = std::chrono::duration_cast<std::chrono::minutes>(now());
    if (minute != logMinute_) {
        logMinute_ = minute;
        logsThisMinute_ = 0;
    }
    if (++logsThisMinute_ <= 20)
        qCInfo(lcRemote, "%s", qPrintable(line));
    else if (logsThisMinute_ == 21)
        qCInfo(lcRemote, "more refused this minute; not logged");
}

// --- HTTP ------------------------------------------------------------------------------------

QHttpServerResponse RemoteServer::answer(const QHttpServerRequest& request) {
    const QString address = plainAddress(request.remoteAddress());
    QByteArrayView method;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        method = "GET";
        break;
    case QHttpServerRequest::Method::Head:
        method = "HEAD";
        break;
    default:
        method = "OTHER";
        break;
    }
    const QUrl url = request.url();
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    const ApiRequest api =
        readApiRequest(method, path, query, request.value("Authorization"), webResources());
    if (api.kind == ApiRequest::Kind::Refused) {
        refusedLog(QStringLiteral("%1 %2: %3").arg(address, QString::number(api.status), api.reason));
        return errorResponse(api.status, api.reason);
    }
    if (api.kind == ApiRequest::Kind::Page) {
        QFile file(api.resource);
        if (!file.open(QIODevice::ReadOnly))
            return errorResponse(404, QStringLiteral("no such file"));
        QHttpServerResponse r(api.contentType, file.readAll());
        r.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
        r.addHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
        r.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
        return r;
    }
    if (failedKeys_.blocked(address, now())) {
        refusedLog(QStringLiteral("%1 429: too many wrong keys").arg(address));
        return errorResponse(429, QStringLiteral("too many wrong keys; try later"));
    }
    const Role role = keys_.roleOf(api.key);
    if (role == Role::None) {
        failedKeys_.failed(address, now());
        refusedLog(
            QStringLiteral("%1 401: %2")
                .arg(address, api.key.isEmpty() ? QStringLiteral("no key") : QStringLiteral("wrong key")));
        return errorResponse(401, api.key.isEmpty() ? QStringLiteral("a key is needed")
                                                    : QStringLiteral("wrong key"));
    }
    failedKeys_.succeeded(address);
    const Reading reading = readCommand(api.command, api.argument, api.timer);
    if (const auto* refusal = std::get_if<Refusal>(&reading)) {
        refusedLog(
            QStringLiteral("%1 %2: %3").arg(address, QString::number(refusal->status), refusal->reason));
        return errorResponse(refusal->status, refusal->reason);
    }
    const Outcome outcome = dispatcher_.run(std::get<Command>(reading), role);
    if (!outcome.ok()) {
        refusedLog(
            QStringLiteral("%1 %2: %3").arg(address, QString::number(outcome.status), outcome.reason()));
        return errorResponse(outcome.status, outcome.reason());
    }
    return jsonResponse(200, outcome.body);
}

// --- WebSocket -------------------------------------------------------------------------------

void RemoteServer::takeWebSockets() {
    while (http_ && http_->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = http_->nextPendingWebSocketConnection();
        if (!socket)
            break;
        auto* client = new WsClient(std::move(socket));
        QWebSocket* ws = client->socket.get();
        client->address = plainAddress(ws->peerAddress());
        client->since = client->lastSeen = now();
        ws->setMaxAllowedIncomingMessageSize(kMaxMessage);
        ws->setMaxAllowedIncomingFrameSize(kMaxMessage);
        clients_.append(client);
        connect(ws, &QWebSocket::disconnected, this, [this, client] {
            const bool listed = client->greeted;
            clients_.removeOne(client);
            client->deleteLater();
            if (listed)
                emit clientsChanged();
        });
        const auto refuse = [&](QWebSocketProtocol::CloseCode code, const QString& why) {
            refusedLog(QStringLiteral("%1 WebSocket refused: %2").arg(client->address, why));
            client->closing = true;
            ws->close(code, why);
        };
        // A page from another site must not drive the count through a visitor's browser.
        const QString origin = ws->origin();
        const QUrl originUrl(origin);
        const QUrl hostUrl(QStringLiteral("http://") + QString::fromLatin1(ws->request().rawHeader("Host")));
        const bool sameSite = originUrl.scheme() == QLatin1String("http") && hostUrl.isValid() &&
                              originUrl.host().compare(hostUrl.host(), Qt::CaseInsensitive) == 0 &&
                              originUrl.port(80) == hostUrl.port(80);
        if (ws->requestUrl().path() != QLatin1String("/ws")) {
            refuse(kCloseNotFound, QStringLiteral("no such path"));
        } else if (!origin.isEmpty() && !sameSite) {
            refuse(kCloseForbidden, QStringLiteral("foreign origin"));
        } else if (clients_.size() > kMaxClients) {
            refuse(kCloseTooMany, QStringLiteral("too many clients"));
        } else if (failedKeys_.blocked(client->address, now())) {
            refuse(kCloseRateLimited, QStringLiteral("too many wrong keys; try later"));
        } else {
            connect(ws, &QWebSocket::textMessageReceived, this,
                    [this, client](const QString& text) { onMessage(client, text); });
            connect(ws, &QWebSocket::binaryMessageReceived, this, [this, client] {
                client->lastSeen = now();
                sendError(client, QStringLiteral("text messages only"));
            });
            connect(ws, &QWebSocket::pong, this, [this, client](quint64 elapsed) {
                client->lastSeen = now();
                client->roundTripMs = int(std::min<quint64>(elapsed, 1'000'000));
                emit clientsChanged();
            });
            QTimer::singleShot(kHelloTime, client, [this, client] {
                if (!client->greeted && !client->closing) {
                    refusedLog(QStringLiteral("%1 WebSocket closed: no hello").arg(client->address));
                    client->closing = true;
                    client->socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                          QStringLiteral("no hello"));
                }
            });
        }
        armSweep();
    }
}

void RemoteServer::send(WsClient* client, const QString& tag, const QJsonObject& payload,
                        const QJsonValue& id) {
    QJsonObject message{{QStringLiteral("tag"), tag}, {QStringLiteral("payload"), payload}};
    if (!id.isUndefined())
        message.insert(QStringLiteral("id"), id);
    client->socket->sendTextMessage(QString::fromUtf8(json(message)));
}

void RemoteServer::sendError(WsClient* client, const QString& reason, const QJsonValue& id) {
    send(client, QStringLiteral("error"), {{QStringLiteral("reason"), reason}}, id);
}

void RemoteServer::onMessage(WsClient* client, const QString& text) {
    if (client->closing)
        return;
    const double received = wallMs();
    client->lastSeen = now();
    const WsReading reading = readWsMessage(text.toUtf8());
    if (!reading.ok) {
        refusedLog(QStringLiteral("%1 WebSocket: %2").arg(client->address, reading.reason));
        sendError(client, reading.reason);
        return;
    }
    const WsMessage& m = reading.message;
    if (!client->greeted) {
        if (m.tag != QLatin1String("hello")) {
            sendError(client, QStringLiteral("hello first"), m.id);
            return;
        }
        onHello(client, m.payload, m.id);
        return;
    }
    if (m.tag == QLatin1String("ping")) {
        const auto t0 = readPing(m.payload);
        if (!t0) {
            sendError(client, QStringLiteral("t0: not a number"), m.id);
            return;
        }
        send(
            client, QStringLiteral("pong"),
            {{QStringLiteral("t0"), *t0}, {QStringLiteral("t1"), received}, {QStringLiteral("t2"), wallMs()}},
            m.id);
        return;
    }
    if (m.tag == QLatin1String("hello")) {
        sendError(client, QStringLiteral("hello only once"), m.id);
        return;
    }
    const Reading command = readWsCommand(m);
    if (const auto* refusal = std::get_if<Refusal>(&command)) {
        refusedLog(
            QStringLiteral("%1 WebSocket %2: %3").arg(client->address, m.tag.left(32), refusal->reason));
        sendError(client, refusal->reason, m.id);
        return;
    }
    const Outcome outcome = dispatcher_.run(std::get<Command>(command), client->role);
    if (!outcome.ok()) {
        sendError(client, outcome.reason(), m.id);
        return;
    }
    // A state command answers with the whole state; the others with an ack, the changes having
    // gone out to everyone already.
    if (std::get<Command>(command).verb == Verb::State)
        send(client, QStringLiteral("state"), outcome.body, m.id);
    send(client, QStringLiteral("ack"), {}, m.id);
}

void RemoteServer::onHello(WsClient* client, const QJsonObject& payload, const QJsonValue& id) {
    QString reason;
    const auto hello = readHello(payload, reason);
    if (!hello) {
        sendError(client, reason, id);
        client->closing = true;
        client->socket->close(kCloseBadProtocol, reason);
        return;
    }
    if (hello->protocol != kProtocol) {
        sendError(client, QStringLiteral("unsupported protocol"), id);
        client->closing = true;
        client->socket->close(kCloseBadProtocol, QStringLiteral("unsupported protocol"));
        return;
    }
    if (failedKeys_.blocked(client->address, now())) {
        sendError(client, QStringLiteral("rate-limited"), id);
        client->closing = true;
        client->socket->close(kCloseRateLimited, QStringLiteral("too many wrong keys; try later"));
        return;
    }
    const Role role = keys_.roleOf(hello->key);
    if (role == Role::None) {
        failedKeys_.failed(client->address, now());
        refusedLog(QStringLiteral("%1 WebSocket: wrong key").arg(client->address));
        sendError(client, QStringLiteral("unauthorised"), id);
        client->closing = true;
        client->socket->close(kCloseUnauthorised, QStringLiteral("unauthorised"));
        return;
    }
    failedKeys_.succeeded(client->address);
    client->role = role;
    client->name = hello->name;
    client->greeted = true;
    send(client, QStringLiteral("welcome"),
         {{QStringLiteral("role"), roleName(role)},
          {QStringLiteral("protocol"), kProtocol},
          {QStringLiteral("serverTime"), wallMs()},
          {QStringLiteral("state"), dispatcher_.state()}},
         id);
    client->socket->ping(); // a first round trip for the clients list
    emit clientsChanged();
}

void RemoteServer::broadcast(const QJsonObject& changes) {
    for (WsClient* c : std::as_const(clients_))
        if (c->greeted && !c->closing)
            send(c, QStringLiteral("state"), changes);
}

// --- Idleness --------------------------------------------------------------------------------

void RemoteServer::armSweep() {
    if (!sweep_.isActive())
        sweep_.start();
}

// Runs only while connections are open: WebSocket clients are pinged and dropped when nothing
// came back for a minute; HTTP connections idle too long, or slow to send a head, are closed.
void RemoteServer::sweep() {
    const auto t = now();
    for (WsClient* c : std::as_const(clients_)) {
        if (c->closing)
            continue;
        if (t - c->lastSeen > kIdleTime) {
            refusedLog(QStringLiteral("%1 WebSocket closed: idle").arg(c->address));
            c->closing = true;
            c->socket->close(kCloseIdle, QStringLiteral("idle"));
        } else {
            c->socket->ping();
        }
    }
    bool httpOpen = false;
    if (tcp_) {
        for (const QPointer<HttpGuard>& g : std::as_const(tcp_->guards)) {
            if (!g || g->upgraded())
                continue;
            httpOpen = true;
            if (t - g->lastActivity() > (g->midRequest() ? std::chrono::milliseconds(kHeadTime) : kHttpIdle))
                g->socket()->abort();
        }
    }
    if (clients_.isEmpty() && !httpOpen)
        sweep_.stop();
}

} // namespace quorvane::remote
