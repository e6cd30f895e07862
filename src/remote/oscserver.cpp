// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscserver.h"

#include "remote/oscmessage.h"
#include "remote/state.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <lo/lo.h>

Q_DECLARE_LOGGING_CATEGORY(lcRemote)

namespace quorvane::remote {

namespace {

void onLoError(int number, const char* message, const char* where) {
    qCInfo(lcRemote, "OSC: %s (%d)%s%s", message ? message : "error", number, where ? " at " : "",
           where ? where : "");
}

int onLoMessage(const char* path, const char*, lo_arg**, int, lo_message message, void* self) {
    static_cast<OscServer*>(self)->onMessage(path, message);
    return 0;
}

} // namespace

OscServer::OscServer(Dispatcher& dispatcher, QObject* parent) : QObject(parent), dispatcher_(dispatcher) {
    connect(&dispatcher_, &Dispatcher::stateChanged, this,
            [this](const QJsonObject&, const QJsonObject& state) { broadcast(state); });
}

OscServer::~OscServer() {
    close();
}

bool OscServer::listen(quint16 port, QString* error) {
    close();
    const QByteArray service = port ? QByteArray::number(port) : QByteArray();
    lo_server s = lo_server_new_with_proto(port ? service.constData() : nullptr, LO_UDP, onLoError);
    if (!s) {
        if (error)
            *error = QStringLiteral("port %1 is not free").arg(port);
        return false;
    }
    server_ = s;
    port_ = quint16(lo_server_get_port(s));
    lo_server_add_method(s, nullptr, nullptr, onLoMessage, this);
    notifier_ = std::make_unique<QSocketNotifier>(lo_server_get_socket_fd(s), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &OscServer::readPending);
    return true;
}

void OscServer::close() {
    notifier_.reset();
    for (void* a : std::as_const(subscribers_))
        lo_address_free(a);
    subscribers_.clear();
    if (server_)
        lo_server_free(server_);
    server_ = nullptr;
    port_ = 0;
}

void OscServer::readPending() {
    // Every datagram waiting now, none waited for.
    for (int i = 0; i < 64 && server_ && lo_server_recv_noblock(server_, 0) > 0; ++i) {
    }
}

void OscServer::reply(void* address, const char* path, const QString& text) {
    lo_message m = lo_message_new();
    lo_message_add_string(m, text.toUtf8().constData());
    lo_send_message_from(address, server_, path, m);
    lo_message_free(m);
}

void OscServer::sendState(void* address, const QJsonObject& state) {
    if (state.value(QLatin1String("timer")).isNull()) {
        reply(address, "/quorvane/state", QStringLiteral("idle"));
        return;
    }
    reply(address, "/quorvane/time", state.value(QLatin1String("time")).toString());
    lo_message m = lo_message_new();
    const QJsonValue remaining = state.value(QLatin1String("remaining"));
    lo_message_add_int32(m, remaining.isDouble() ? remaining.toInt() : -1);
    lo_send_message_from(address, server_, "/quorvane/remaining", m);
    lo_message_free(m);
    reply(address, "/quorvane/state", state.value(QLatin1String("status")).toString());
}

void OscServer::broadcast(const QJsonObject& state) {
    for (void* a : std::as_const(subscribers_))
        sendState(a, state);
}

void OscServer::onMessage(const char* path, void* message) {
    const lo_address source = lo_message_get_source(message);
    const OscReading reading = readOscMessage(QByteArrayView(path), oscArguments(message));
    if (const auto* refusal = std::get_if<Refusal>(&reading)) {
        qCInfo(lcRemote, "OSC %s refused: %s", QByteArray(path).left(64).constData(),
               qPrintable(refusal->reason));
        if (source)
            reply(source, "/quorvane/error", refusal->reason);
        return;
    }
    const OscRequest& request = std::get<OscRequest>(reading);
    if (!source)
        return;
    const QByteArray replyPort =
        request.replyPort ? QByteArray::number(request.replyPort) : QByteArray(lo_address_get_port(source));
    const QByteArray host = lo_address_get_hostname(source);
    auto known = std::find_if(subscribers_.begin(), subscribers_.end(), [&](void* a) {
        return host == lo_address_get_hostname(a) && replyPort == lo_address_get_port(a);
    });
    switch (request.kind) {
    case OscRequest::Kind::Subscribe:
        if (known == subscribers_.end()) {
            if (subscribers_.size() >= kMaxSubscribers) {
                reply(source, "/quorvane/error", QStringLiteral("too many subscribers"));
                return;
            }
            subscribers_.append(lo_address_new(host.constData(), replyPort.constData()));
            known = subscribers_.end() - 1;
        }
        sendState(*known, dispatcher_.state());
        return;
    case OscRequest::Kind::Unsubscribe:
        if (known != subscribers_.end()) {
            lo_address_free(*known);
            subscribers_.erase(known);
        }
        return;
    case OscRequest::Kind::Command:
        break;
    }
    const Outcome outcome = dispatcher_.run(request.command, Role::Control);
    if (!outcome.ok()) {
        qCInfo(lcRemote, "OSC %s refused: %s", QByteArray(path).left(64).constData(),
               qPrintable(outcome.reason()));
        reply(source, "/quorvane/error", outcome.reason());
        return;
    }
    // A subscriber hears the change with everyone; anyone else asking for the state gets it.
    if (request.command.verb == Verb::State && known == subscribers_.end())
        sendState(source, outcome.body);
}

} // namespace quorvane::remote
