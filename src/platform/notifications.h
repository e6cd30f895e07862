// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Desktop notifications through the session bus's org.freedesktop.Notifications service. Calls
// go out asynchronously: a notification server that is slow, hung or absent never holds up the
// window that asked.

#include "platform/platform.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace quorvane {

class DesktopNotifications final : public QObject, public Notifications {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotifications)

public:
    // busAddress: the session bus to use; nullopt for none (then nothing is ever shown).
    explicit DesktopNotifications(const std::optional<QString>& busAddress, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    void notify(const QString& key, const QString& summary, const QString& body) override;
    void withdraw(const QString& key) override;

private:
    struct Shown {
        uint id = 0;      // the server's number for it; 0 until the server has answered
        quint64 call = 0; // the Notify call whose answer counts
    };
    void onAnswer(const QString& key, quint64 call, uint id);
    void close(uint id);

    QString connectionName_;
    std::optional<QDBusConnection> bus_;
    quint64 calls_ = 0;
    QHash<QString, Shown> shown_;
};

} // namespace quorvane
