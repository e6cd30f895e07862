// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// OSC over UDP with liblo, on the program's event loop: liblo's socket is watched by a
// QSocketNotifier and read without blocking, never on a thread of liblo's own. Subscribers get
// /quorvane/time, /quorvane/remaining and /quorvane/state on every change. OSC carries no key.

#include "remote/dispatcher.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSocketNotifier>
#include <memory>

namespace quorvane::remote {

class OscServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OscServer)

public:
    static constexpr int kMaxSubscribers = 32;

    explicit OscServer(Dispatcher& dispatcher, QObject* parent = nullptr);
    ~OscServer() override;

    // On every IPv4 address; port 0 picks a free one.
    bool listen(quint16 port, QString* error = nullptr);
    void close();
    bool isListening() const { return server_ != nullptr; }
    quint16 port() const { return port_; }
    qsizetype subscriberCount() const { return subscribers_.size(); }

    // liblo's message handler; public for its C callback.
    void onMessage(const char* path, void* message);

private:
    void readPending();
    void sendState(void* address, const QJsonObject& state);
    void broadcast(const QJsonObject& state);
    void reply(void* address, const char* path, const QString& text);

    Dispatcher& dispatcher_;
    void* server_ = nullptr;
    quint16 port_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QList<void*> subscribers_; // lo_address
};

} // namespace quorvane::remote
