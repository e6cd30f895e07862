// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// OSC subscribers, each for a lease: a surface that wants to go on hearing the state re-sends
// subscribe before its lease runs out (Companion and TouchOSC can, on a timer of their own). A
// surface gone quiet, or come back on another port, leaves its place free after one lease, so
// dead ports never hold the list for long.

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace quorvane::remote {

struct OscPeer {
    QString host;
    quint16 port = 0;
    bool operator==(const OscPeer&) const = default;
};

class OscLeases {
public:
    using Clock = std::chrono::milliseconds; // any steady time line; tests move it by hand
    static constexpr qsizetype kMaxPeers = 32;
    static constexpr Clock kLease{60'000};

    explicit OscLeases(Clock lease = kLease) : lease_(lease) {}

    enum class Result { Added, Renewed, Full };
    Result subscribe(const OscPeer& peer, Clock now);
    bool unsubscribe(const OscPeer& peer);
    // Forgets the peers whose lease ran out.
    void expire(Clock now);
    // When the next lease runs out; nullopt without peers.
    std::optional<Clock> nextExpiry() const;

    QList<OscPeer> peers() const;
    qsizetype size() const { return entries_.size(); }
    bool contains(const OscPeer& peer) const;
    Clock lease() const { return lease_; }
    void clear() { entries_.clear(); }

private:
    struct Entry {
        OscPeer peer;
        Clock until;
    };
    Clock lease_;
    QList<Entry> entries_;
};

} // namespace quorvane::remote
