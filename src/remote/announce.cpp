// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/announce.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSysInfo>

namespace quorvane::remote {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Avahi");
const QString kServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kGroup = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
constexpr qint32 kAnyInterface = -1;
constexpr qint32 kAnyProtocol = -1;
} // namespace

Announcer::Announcer(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    // TXT records travel as "aay", which Qt does not marshal unless told.
    qDBusRegisterMetaType<QList<QByteArray>>();
}

Announcer::~Announcer() {
    withdraw();
}

QString Announcer::serviceName() {
    return QStringLiteral("Quorvane on %1").arg(QSysInfo::machineHostName()).left(63);
}

QDBusMessage Announcer::callOn(const QString& path, const QString& interface, const QString& method) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, method);
    // Where the daemon is not running it stays so.
    m.setAutoStartService(false);
    return m;
}

void Announcer::withdraw() {
    // Bumping the generation makes every callback still pending from an earlier announce() see
    // that it is stale and stop.
    ++generation_;
    // Free is sent without waiting for its answer, and group_ is cleared at once, so a second
    // withdraw sends nothing.
    if (!group_.isEmpty() && bus_.isConnected())
        bus_.asyncCall(callOn(group_, kGroup, QStringLiteral("Free")));
    group_.clear();
}

void Announcer::announce(quint16 httpPort, quint16 oscPort) {
    withdraw();
    // With both ports zero this is just a withdraw.
    if (!bus_.isConnected() || (httpPort == 0 && oscPort == 0))
        return;
    const quint64 generation = generation_;
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(callOn(QStringLiteral("/"), kServer, QStringLiteral("EntryGroupNew"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, httpPort, oscPort] {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                if (reply.isError()) {
                    emit announced(false);
                    return;
                }
                const QString group = reply.value().path();
                if (generation != generation_) { // withdrawn meanwhile
                    // A group made after a withdraw is freed at once, since group_ was never set
                    // to its path and nothing else would free it.
                    bus_.asyncCall(callOn(group, kGroup, QStringLiteral("Free")));
                    return;
                }
                // group_ is set only once the group exists, so a withdraw before this point relies
                // on the generation check above instead.
                group_ = group;
                addServices(group, generation, httpPort, oscPort);
            });
}

void Announcer::addServices(const QString& group, quint64 generation, quint16 httpPort, quint16 oscPort) {
    struct Entry {
        QString type;
        quint16 port;
        QList<QByteArray> txt;
    };
    QList<Entry> entries;
    if (httpPort)
        entries.append({QStringLiteral("_http._tcp"), httpPort, {"path=/show", "protocol=1"}});
    if (oscPort)
        entries.append({QStringLiteral("_osc._udp"), oscPort, {"prefix=/quorvane"}});
    // The counter and flag are shared by every AddService callback. Commit goes out once, after
    // the last answer, and only if none failed. Example: both ports give two entries; the first
    // answer leaves 1 and returns, the second reaches 0 and decides.
    auto pending = std::make_shared<int>(int(entries.size()));
    auto failed = std::make_shared<bool>(false);
    for (const Entry& e : std::as_const(entries)) {
        QDBusMessage m = callOn(group, kGroup, QStringLiteral("AddService"));
        m << kAnyInterface << kAnyProtocol << quint32(0) << serviceName() << e.type << QString() << QString()
          << QVariant::fromValue(e.port) << QVariant::fromValue(e.txt);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [=, this] {
            watcher->deleteLater();
            if (watcher->isError())
                *failed = true;
            // A stale generation drops the outcome without emitting, because withdraw() has
            // already freed the group.
            if (--*pending > 0 || generation != generation_)
                return;
            if (*failed) {
                emit announced(false);
                return;
            }
            // Commit publishes the group, and announced(true) comes only once the daemon accepts
            // it.
            auto* commit = new QDBusPendingCallWatcher(
                bus_.asyncCall(callOn(group, kGroup, QStringLiteral("Commit"))), this);
            connect(commit, &QDBusPendingCallWatcher::finished, this, [this, commit] {
                commit->deleteLater();
                emit announced(!commit->isError());
            });
        });
    }
}

} // namespace quorvane::remote
