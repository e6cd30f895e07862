// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control's network thread: HTTP and WebSocket on one port (Boost.Beast on one
// io_context thread). Sockets, parsing, limits, timers, keys and the state pushes all live
// there. The program's thread is reached only by commands that passed every check, as queued
// calls onto the dispatcher, and it hands each new state over as an immutable Snapshot, so that
// viewers and `state` requests never wait on it. Private to RemoteServer.

#include "remote/dispatcher.h"
#include "remote/keys.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace quorvane::remote {

struct ClientInfo;
class VenueHub;

// A state as the program published it. Never changed once made.
struct Snapshot {
    QJsonObject state;   // every field
    QJsonObject changes; // what changed since the last one; empty for none
};

struct NetworkSetup {
    Keys keys;
    QStringList hosts;                // this host's names and addresses, for the Origin check
    QHash<QString, QByteArray> files; // the pages' files by name
    std::shared_ptr<const Snapshot> state;
    // Called on the program's thread (queued), never on the network's.
    std::function<Outcome(const Command&, Role)> run;
    std::function<void(const QList<ClientInfo>&)> clientsChanged;
    // The venue's rooms, for clients that ask for them in their hello (/venue); may be null.
    std::shared_ptr<VenueHub> venue;
};

class Network {
public:
    explicit Network(NetworkSetup setup);
    ~Network(); // stops the thread; every connection ends
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // On every address (IPv6 and IPv4); port 0 picks a free one. Starts the thread.
    bool listen(quint16 port, QString* error);
    quint16 port() const { return port_; }

    // From the program's thread.
    void publish(std::shared_ptr<const Snapshot> snapshot);
    void newKeys(const Keys& keys);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    quint16 port_ = 0;
};

} // namespace quorvane::remote
