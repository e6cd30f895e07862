// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// OSC 1.0 over UDP on a network thread of its own (a Boost.Asio io_context), so that a flood of
// packets costs CPU there and never the digits' second. Packets are read by oscpacket.h,
// addresses may be patterns (matched against every command of every open timer), and bundles
// dated in the future wait in a bounded queue until their time. Subscribers hold a lease
// (oscleases.h) and get /quorvane/time, /quorvane/remaining, /quorvane/overtime,
// /quorvane/message and /quorvane/state on every change. The program's thread is reached only by
// commands that were read whole, as queued calls onto the dispatcher; the open timers and the
// state for feedback come from the dispatcher's published snapshot. OSC carries no key and its
// sources can be forged, so it reflects little: nothing to addresses that are not ours, at most
// one error a second per host, and never more bytes in answer to a packet than a small multiple
// of its own.

#include "remote/dispatcher.h"
#include "remote/oscleases.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace quorvane::remote {

class OscServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OscServer)

public:
    static constexpr int kMaxSubscribers = int(OscLeases::kMaxPeers);
    // The answers to one packet add up to at most this many times its size.
    static constexpr int kReplyFactor = 8;
    static constexpr qsizetype kMaxPacket = 8192;
    static constexpr std::chrono::milliseconds kErrorInterval{1000};
    // Commands on their way to the program; more are refused until they are answered.
    static constexpr int kMaxInFlight = 64;

    explicit OscServer(Dispatcher& dispatcher, QObject* parent = nullptr);
    ~OscServer() override;

    // On every IPv4 address; port 0 picks a free one. Starts the thread.
    bool listen(quint16 port, QString* error = nullptr);
    // Stops the thread; subscribers and waiting bundles are forgotten.
    void close();
    bool isListening() const { return impl_ != nullptr; }
    quint16 port() const { return port_; }

    struct Impl;

private:
    void publish(std::shared_ptr<const Snapshot> snapshot);

    Dispatcher& dispatcher_;
    std::unique_ptr<Impl> impl_;
    quint16 port_ = 0;
};

} // namespace quorvane::remote
