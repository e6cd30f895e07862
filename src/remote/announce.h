// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service announced on the local network through Avahi's D-Bus API (_http._tcp for the pages
// and the API, _osc._udp for OSC), where avahi-daemon is on the bus; without it nothing happens
// and the links still work. Every call is asynchronous, and none starts the daemon.

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace quorvane::remote {

class Announcer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Announcer)

public:
    explicit Announcer(QDBusConnection bus, QObject* parent = nullptr);
    ~Announcer() override;

    // What is announced from now on (0: that one not); replaces the announcement before.
    void announce(quint16 httpPort, quint16 oscPort);
    void withdraw();

    static QString serviceName();

signals:
    // The daemon took the announcement (true), or refused or is absent (false).
    void announced(bool ok);

private:
    QDBusMessage callOn(const QString& path, const QString& interface, const QString& method);
    void addServices(const QString& group, quint64 generation, quint16 httpPort, quint16 oscPort);

    QDBusConnection bus_;
    QString group_;
    quint64 generation_ = 0;
};

} // namespace quorvane::remote
