// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HTTP and WebSocket on one port (Qt HttpServer): the GET API, the pages and their files, and
// WebSocket clients at /ws. Everything runs on the program's event loop. Limits: heads 8 KiB,
// bodies and WebSocket messages 64 KiB, kMaxClients WebSocket clients, idle connections closed,
// repeated wrong keys from one address refused for a while.

#include "remote/dispatcher.h"
#include "remote/failedkeys.h"
#include "remote/keys.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;
class QTcpSocket;
class QWebSocket;

namespace quorvane::remote {

class GuardedTcpServer;
class WsClient;

struct ClientInfo {
    QString name;
    QString address;
    Role role = Role::None;
    int roundTripMs = -1; // -1 until measured
};

class RemoteServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteServer)

public:
    static constexpr int kMaxClients = 64;
    static constexpr int kMaxConnections = 96; // the clients and HTTP requests beside them
    static constexpr std::chrono::milliseconds kHelloTime{5000};
    static constexpr std::chrono::milliseconds kIdleTime{60000};

    RemoteServer(Dispatcher& dispatcher, const Keys& keys, QObject* parent = nullptr);
    ~RemoteServer() override;

    // On every address; port 0 picks a free one. False with a reason when the port is taken.
    bool listen(quint16 port, QString* error = nullptr);
    void close();
    bool isListening() const;
    quint16 port() const;

    QList<ClientInfo> clients() const;
    // Everyone goes: the keys changed.
    void dropClients();
    // Keys as they are now (the server keeps a reference).

signals:
    void clientsChanged();

private:
    QHttpServerResponse answer(const QHttpServerRequest& request);
    void takeWebSockets();
    void onMessage(WsClient* client, const QString& text);
    void onHello(WsClient* client, const QJsonObject& payload, const QJsonValue& id);
    void send(WsClient* client, const QString& tag, const QJsonObject& payload,
              const QJsonValue& id = QJsonValue(QJsonValue::Undefined));
    void sendError(WsClient* client, const QString& reason,
                   const QJsonValue& id = QJsonValue(QJsonValue::Undefined));
    void broadcast(const QJsonObject& changes);
    void sweep();
    void armSweep();
    void refusedLog(const QString& line);
    std::chrono::milliseconds now() const;

    Dispatcher& dispatcher_;
    const Keys& keys_;
    std::unique_ptr<QHttpServer> http_;
    QPointer<GuardedTcpServer> tcp_;
    QList<WsClient*> clients_;
    FailedKeys failedKeys_;
    QElapsedTimer clock_;
    QTimer sweep_;
    int logsThisMinute_ = 0;
    std::chrono::milliseconds logMinute_{};
};

} // namespace quorvane::remote
