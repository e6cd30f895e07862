// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HTTP and WebSocket on one port: the GET API, the pages and their files, and WebSocket clients
// at /ws. The connections live on a network thread of their own (network.h); this is the
// program's side of it: it hands over each new state, runs the commands that come back through
// the dispatcher, and keeps the list of clients for the Remote window. Limits: heads 8 KiB,
// bodies and WebSocket messages 64 KiB, connections per address and in all (admission.h),
// deadlines and idle times, wrong keys from one address refused for a while.

#include "remote/dispatcher.h"
#include "remote/keys.h"

#include <QList>
#include <QObject>
#include <memory>

namespace quorvane::remote {

class Network;
class VenueHub;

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
    // The server keeps a reference to the keys and reads them again at listen() and
    // dropClients().
    RemoteServer(Dispatcher& dispatcher, const Keys& keys, QObject* parent = nullptr);
    ~RemoteServer() override;

    // On every address; port 0 picks a free one. False with a reason when the port is taken.
    bool listen(quint16 port, QString* error = nullptr);
    void close();
    bool isListening() const;
    quint16 port() const;

    // The clients that said hello, as last reported by the network thread.
    QList<ClientInfo> clients() const { return clients_; }
    // Everyone goes: the keys changed.
    void dropClients();
    // The venue's rooms for the /venue page, from the next listen() on.
    void setVenueHub(std::shared_ptr<VenueHub> hub) { venueHub_ = std::move(hub); }

signals:
    void clientsChanged();

private:
    void publish(const QJsonObject& changes, const QJsonObject& state);

    Dispatcher& dispatcher_;
    const Keys& keys_;
    std::unique_ptr<Network> network_;
    std::shared_ptr<VenueHub> venueHub_;
    QList<ClientInfo> clients_;
};

// This host's names and addresses as an Origin may name them: its host name, that name in
// .local, localhost and the addresses of its interfaces (IPv6 in brackets).
QStringList ownHosts();

} // namespace quorvane::remote
