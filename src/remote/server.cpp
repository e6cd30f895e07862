// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/server.h"

#include "remote/network.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkInterface>

// Declared again in oscserver.cpp, which logs under this same category.
Q_LOGGING_CATEGORY(lcRemote, "quorvane.remote")

namespace quorvane::remote {

namespace {

// Read anew at each listen(); only the top-level files are listed, keyed by bare name, and a file
// that fails to open is left out.
QHash<QString, QByteArray> webFiles() {
    QHash<QString, QByteArray> files;
    const QDir dir(QStringLiteral(":/web"));
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

} // namespace

QStringList ownHosts() {
    QStringList hosts{QStringLiteral("localhost")};
    const QString name = QHostInfo::localHostName().toLower();
    if (!name.isEmpty())
        hosts << name << name + QStringLiteral(".local");
    const auto addresses = QNetworkInterface::allAddresses();
    for (QHostAddress a : addresses) {
        // Clearing the scope drops a suffix such as %eth0, so an IPv6 link-local address matches
        // how an Origin writes it.
        a.setScopeId({});
        hosts << (a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + a.toString() + u']' : a.toString());
    }
    return hosts;
}

RemoteServer::RemoteServer(Dispatcher& dispatcher, const Keys& keys, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), keys_(keys) {
    connect(&dispatcher_, &Dispatcher::stateChanged, this, &RemoteServer::publish);
}

RemoteServer::~RemoteServer() {
    close();
}

// A new Network is built on each call, with the keys, host names, files and venue as they are at
// that moment.
bool RemoteServer::listen(quint16 port, QString* error) {
    close();
    NetworkSetup setup;
    setup.keys = keys_;
    setup.hosts = ownHosts();
    setup.files = webFiles();
    setup.venue = venueHub_;
    // The first snapshot carries the whole state with empty changes.
    setup.state = std::make_shared<const Snapshot>(Snapshot{dispatcher_.state(), {}});
    setup.run = [this](const Command& c, Role role) {
        return dispatcher_.run(c, role);
    };
    setup.clientsChanged = [this](const QList<ClientInfo>& list) {
        // The list is replaced as a whole each time the network reports it.
        clients_ = list;
        emit clientsChanged();
    };
    auto network = std::make_unique<Network>(std::move(setup));
    // On failure network_ stays empty: the previous network was already closed above.
    if (!network->listen(port, error))
        return false;
    network_ = std::move(network);
    return true;
}

void RemoteServer::close() {
    network_.reset();
    // clientsChanged is emitted only when there was a list to clear.
    if (!clients_.isEmpty()) {
        clients_.clear();
        emit clientsChanged();
    }
}

bool RemoteServer::isListening() const {
    return network_ != nullptr;
}

quint16 RemoteServer::port() const {
    return network_ ? network_->port() : 0;
}

void RemoteServer::dropClients() {
    // Hands the keys as they are now to the network.
    if (network_)
        network_->newKeys(keys_);
}

void RemoteServer::publish(const QJsonObject& changes, const QJsonObject& state) {
    if (network_)
        network_->publish(std::make_shared<const Snapshot>(Snapshot{state, changes}));
}

} // namespace quorvane::remote
