// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscserver.h"

#include "remote/oscmessage.h"
#include "remote/oscpattern.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcRemote)

namespace quorvane::remote {

namespace {

constexpr qsizetype kMaxErrorHosts = 256;

double wallMsNow() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The lease can be shortened for tests that watch it run out; never lengthened.
OscLeases::Clock leaseLength() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUORVANE_OSC_LEASE_MS", &ok);
    return ok ? std::clamp(OscLeases::Clock(ms), OscLeases::Clock(100), OscLeases::kLease)
              : OscLeases::kLease;
}

} // namespace

OscServer::OscServer(Dispatcher& dispatcher, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), leases_(leaseLength()), schedule_(wallMsNow) {
    connect(&dispatcher_, &Dispatcher::stateChanged, this,
            [this](const QJsonObject&, const QJsonObject& state) { broadcast(state); });
}

OscServer::~OscServer() {
    close();
}

std::chrono::milliseconds OscServer::now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

bool OscServer::listen(quint16 port, QString* error) {
    close();
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress::AnyIPv4, port)) {
        if (error)
            *error = QStringLiteral("port %1 is not free").arg(port);
        return false;
    }
    port_ = socket->localPort();
    socket_ = std::move(socket);
    connect(socket_.get(), &QUdpSocket::readyRead, this, &OscServer::readPending);
    return true;
}

void OscServer::close() {
    schedule_.clear();
    leases_.clear();
    lastError_.clear();
    socket_.reset();
    port_ = 0;
}

qsizetype OscServer::subscriberCount() {
    leases_.expire(now());
    return leases_.size();
}

void OscServer::readPending() {
    // Every datagram waiting now: the socket's buffer bounds them, and Qt tells of more only once
    // these are read.
    while (socket_ && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram(kMaxPacket + 4);
        if (!d.isValid())
            break;
        if (d.data().size() > kMaxPacket) {
            log(QStringLiteral("OSC packet from %1 refused: over %2 bytes")
                    .arg(d.senderAddress().toString())
                    .arg(kMaxPacket));
            continue;
        }
        onPacket(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void OscServer::onPacket(QByteArrayView packet, const QHostAddress& host, quint16 port) {
    QString why;
    const QList<OscTimed> timed = readOscPacket(packet, &why);
    if (timed.isEmpty()) {
        if (!why.isEmpty())
            log(QStringLiteral("OSC packet from %1 refused: %2").arg(host.toString(), why));
        return;
    }
    // Shared by the bundles of the packet, whenever each runs.
    const auto sender = std::make_shared<Sender>(Sender{host, port, kReplyFactor * packet.size()});
    for (qsizetype i = 0; i < timed.size();) {
        // The messages of one bundle run together, in order.
        QList<OscMessage> messages;
        const quint64 tag = timed[i].timeTag;
        for (; i < timed.size() && timed[i].timeTag == tag; ++i)
            messages.append(timed[i].message);
        if (tag == kOscNow) {
            runMessages(messages, *sender);
            continue;
        }
        switch (schedule_.schedule(oscTimeToEpochMs(tag),
                                   [this, sender, messages] { runMessages(messages, *sender); })) {
        case OscSchedule::Result::RunNow:
            runMessages(messages, *sender);
            break;
        case OscSchedule::Result::Queued:
            break;
        case OscSchedule::Result::TooFar:
            refuse(*sender, QStringLiteral("bundle: dated more than a minute ahead"));
            break;
        case OscSchedule::Result::Full:
            refuse(*sender, QStringLiteral("bundle: %1 waiting already").arg(OscSchedule::kMaxPending));
            break;
        }
    }
}

void OscServer::runMessages(const QList<OscMessage>& messages, Sender& sender) {
    for (const OscMessage& m : messages)
        runMessage(m, sender);
}

QList<QByteArray> OscServer::addresses() const {
    QList<QByteArray> out;
    const QByteArray prefix = kOscPrefix.toByteArray();
    for (const char* special : {"subscribe", "unsubscribe"})
        out.append(prefix + special);
    const QStringList timers = dispatcher_.openTimers();
    QList<QByteArray> verbs;
    for (const VerbRow& row : kVerbs)
        verbs.append(row.name.toLatin1());
    verbs.append("until");
    for (const QByteArray& verb : std::as_const(verbs)) {
        out.append(prefix + verb);
        for (const QString& timer : timers)
            out.append(prefix + timer.toLatin1() + '/' + verb);
    }
    return out;
}

void OscServer::runMessage(const OscMessage& message, Sender& sender) {
    const QByteArray& address = message.address;
    if (!isOscPattern(address)) {
        if (address.startsWith(kOscPrefix))
            runAddress(address, message.arguments, sender);
        else // another program's message on a shared surface: not ours to answer
            log(QStringLiteral("OSC %1 from %2 ignored: not a /quorvane/ address")
                    .arg(QLatin1String(RefusalLog::escaped(address)), sender.host.toString()));
        return;
    }
    // OSC 1.0: a pattern runs every method it matches.
    bool matched = false;
    for (const QByteArray& candidate : addresses()) {
        if (oscPatternMatches(address, candidate)) {
            matched = true;
            runAddress(candidate, message.arguments, sender);
        }
    }
    if (!matched)
        log(QStringLiteral("OSC %1 from %2 ignored: matches no address")
                .arg(QLatin1String(RefusalLog::escaped(address)), sender.host.toString()));
}

void OscServer::runAddress(QByteArrayView address, const QList<Value>& arguments, Sender& sender) {
    const OscReading reading = readOscMessage(address, arguments);
    if (const auto* refusal = std::get_if<Refusal>(&reading)) {
        refuse(sender, refusal->reason);
        return;
    }
    runRequest(std::get<OscRequest>(reading), sender);
}

void OscServer::runRequest(const OscRequest& request, Sender& sender) {
    const OscPeer peer{sender.host.toString(), request.replyPort ? request.replyPort : sender.port};
    switch (request.kind) {
    case OscRequest::Kind::Subscribe:
        if (leases_.subscribe(peer, now()) == OscLeases::Result::Full) {
            refuse(sender, QStringLiteral("too many subscribers"));
            return;
        }
        sendState(sender.host, peer.port, dispatcher_.state(), &sender);
        return;
    case OscRequest::Kind::Unsubscribe:
        leases_.unsubscribe(peer);
        return;
    case OscRequest::Kind::Command:
        break;
    }
    const Outcome outcome = dispatcher_.run(request.command, Role::Control);
    // With no timer open the state is "idle", an answer like any other.
    if (request.command.verb == Verb::State && request.command.timer.isEmpty()) {
        sendState(sender.host, sender.port, outcome.ok() ? outcome.body : dispatcher_.state(), &sender);
        return;
    }
    if (!outcome.ok()) {
        refuse(sender, outcome.reason());
        return;
    }
    if (request.command.verb == Verb::State)
        sendState(sender.host, sender.port, outcome.body, &sender);
}

void OscServer::sendState(const QHostAddress& host, quint16 port, const QJsonObject& state, Sender* sender) {
    QList<QByteArray> messages;
    if (state.value(QLatin1String("timer")).isNull()) {
        messages.append(writeOscMessage("/quorvane/state", {QStringLiteral("idle")}));
    } else {
        const QJsonValue remaining = state.value(QLatin1String("remaining"));
        messages = {
            writeOscMessage("/quorvane/time", {state.value(QLatin1String("time")).toString()}),
            writeOscMessage("/quorvane/remaining", {remaining.isDouble() ? remaining.toInteger() : -1LL}),
            writeOscMessage("/quorvane/overtime", {state.value(QLatin1String("overtime")).toInteger()}),
            writeOscMessage("/quorvane/message", {state.value(QLatin1String("message")).toString()}),
            // Last: a surface that reads up to the state has read the whole of it.
            writeOscMessage("/quorvane/state", {state.value(QLatin1String("status")).toString()}),
        };
    }
    qsizetype size = 0;
    for (const QByteArray& m : std::as_const(messages))
        size += m.size();
    if (sender) {
        if (size > sender->budget)
            return;
        sender->budget -= size;
    }
    for (const QByteArray& m : std::as_const(messages))
        socket_->writeDatagram(m, host, port);
}

void OscServer::refuse(Sender& sender, const QString& reason) {
    const QString host = sender.host.toString();
    log(QStringLiteral("OSC from %1 refused: %2").arg(host, reason));
    const auto t = now();
    if (const auto last = lastError_.constFind(host);
        last != lastError_.constEnd() && t - *last < kErrorInterval)
        return;
    if (!lastError_.contains(host) && lastError_.size() >= kMaxErrorHosts) {
        lastError_.removeIf([&](const auto& e) { return t - e.value() >= kErrorInterval; });
        if (lastError_.size() >= kMaxErrorHosts)
            return;
    }
    const QByteArray m = writeOscMessage("/quorvane/error", {reason.left(80)});
    if (m.size() > sender.budget)
        return;
    sender.budget -= m.size();
    lastError_.insert(host, t);
    socket_->writeDatagram(m, sender.host, sender.port);
}

void OscServer::log(const QString& text) {
    if (const auto line = log_.line(text, now()))
        qCInfo(lcRemote, "%s", qPrintable(*line));
}

void OscServer::broadcast(const QJsonObject& state) {
    if (!socket_)
        return;
    leases_.expire(now());
    for (const OscPeer& p : leases_.peers())
        sendState(QHostAddress(p.host), p.port, state, nullptr);
}

} // namespace quorvane::remote
