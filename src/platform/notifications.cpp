// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifications.h"
#include "platform/sessionbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace quorvane {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = kService;
// An answer later than this no longer matters: the alarm it was about is long known.
constexpr int kCallTimeoutMs = 5000;
constexpr uchar kUrgencyCritical = 2;
} // namespace

DesktopNotifications::DesktopNotifications(const std::optional<QString>& busAddress, QObject* parent)
    : QObject(parent),
      connectionName_(QStringLiteral("quorvane-notifications-%1").arg(reinterpret_cast<quintptr>(this))),
      bus_(connectToBus(busAddress, connectionName_)) {}

DesktopNotifications::~DesktopNotifications() {
    if (bus_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

void DesktopNotifications::notify(const QString& key, const QString& summary, const QString& body) {
    if (!bus_)
        return;
    Shown& shown = shown_[key];
    shown.call = ++calls_;
    const QString appId = QGuiApplication::desktopFileName();
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // A critical notification stays until it is withdrawn, as the alarm sounds until it is stopped;
    // the alarm is our own sound, so the server adds none.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), appId},
                            {QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical)},
                            {QStringLiteral("suppress-sound"), true}};
    message << QCoreApplication::applicationName() << shown.id << appId << summary << body << QStringList()
            << hints << 0;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(message, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, call = shown.call](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                const QDBusPendingReply<uint> reply = *answered;
                if (reply.isValid())
                    onAnswer(key, call, reply.value());
            });
}

void DesktopNotifications::onAnswer(const QString& key, quint64 call, uint id) {
    const auto shown = shown_.find(key);
    if (shown == shown_.end() || shown->call != call) {
        // Withdrawn or replaced while the server was answering: its notification is not wanted.
        if (shown == shown_.end() || shown->id != id)
            close(id);
        return;
    }
    shown->id = id;
}

void DesktopNotifications::withdraw(const QString& key) {
    const auto shown = shown_.find(key);
    if (shown == shown_.end())
        return;
    if (shown->id != 0)
        close(shown->id);
    shown_.erase(shown); // an answer still on its way is closed when it comes
}

void DesktopNotifications::close(uint id) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    message << id;
    bus_->send(message);
}

} // namespace quorvane
