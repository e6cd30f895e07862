// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// OSC 1.0 over UDP on the program's event loop. Packets are read by oscpacket.h, addresses may
// be patterns (matched against every command of every open timer), and bundles dated in the
// future wait in a bounded queue until their time. Subscribers hold a lease (oscleases.h) and get
// /quorvane/time, /quorvane/remaining and /quorvane/state on every change. OSC carries no key and
// its sources can be forged, so it reflects little: nothing to addresses that are not ours, at
// most one error a second per host, and never more bytes in answer to a packet than a small
// multiple of its own.

#include "remote/dispatcher.h"
#include "remote/oscleases.h"
#include "remote/oscpacket.h"
#include "remote/oscschedule.h"
#include "remote/refusallog.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <memory>

class QUdpSocket;

namespace quorvane::remote {

struct OscRequest;

class OscServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OscServer)

public:
    static constexpr int kMaxSubscribers = int(OscLeases::kMaxPeers);
    // The answers to one packet add up to at most this many times its size.
    static constexpr int kReplyFactor = 8;
    static constexpr qsizetype kMaxPacket = 8192;
    static constexpr std::chrono::milliseconds kErrorInterval{1000};

    explicit OscServer(Dispatcher& dispatcher, QObject* parent = nullptr);
    ~OscServer() override;

    // On every IPv4 address; port 0 picks a free one.
    bool listen(quint16 port, QString* error = nullptr);
    void close();
    bool isListening() const { return socket_ != nullptr; }
    quint16 port() const { return port_; }
    qsizetype subscriberCount();

private:
    // Who sent a packet, and what is left of the bytes its answers may take.
    struct Sender {
        QHostAddress host;
        quint16 port = 0;
        qsizetype budget = 0;
    };

    void readPending();
    void onPacket(QByteArrayView packet, const QHostAddress& host, quint16 port);
    void runMessages(const QList<OscMessage>& messages, Sender& sender);
    void runMessage(const OscMessage& message, Sender& sender);
    void runAddress(QByteArrayView address, const QList<Value>& arguments, Sender& sender);
    void runRequest(const OscRequest& request, Sender& sender);
    QList<QByteArray> addresses() const;
    void sendState(const QHostAddress& host, quint16 port, const QJsonObject& state, Sender* sender);
    void refuse(Sender& sender, const QString& reason);
    void log(const QString& text);
    void broadcast(const QJsonObject& state);
    static std::chrono::milliseconds now();

    Dispatcher& dispatcher_;
    std::unique_ptr<QUdpSocket> socket_;
    quint16 port_ = 0;
    OscLeases leases_;
    OscSchedule schedule_;
    RefusalLog log_;
    QHash<QString, std::chrono::milliseconds> lastError_; // by host
};

} // namespace quorvane::remote
