// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who may hold a connection, counted by what the connection is: an HTTP connection from accept
// to close, a WebSocket client from its upgrade to its end. Each is a Slot that gives back what
// it took when it ends, whichever way it ends, so the counts cannot drift. One address holds at
// most kPerAddress of them; the last kReserved places of each kind are kept for addresses that
// have shown a right key lately, so that keyless guests cannot take the crew's places. Free of
// sockets and clocks: the server and the tests pass the time in.

#include <QHash>
#include <QString>
#include <chrono>
#include <optional>

namespace quorvane::remote {

class Admission {
    Q_DISABLE_COPY_MOVE(Admission)

public:
    using Clock = std::chrono::milliseconds;
    static constexpr int kPerAddress = 16;
    static constexpr int kMaxHttp = 64;
    static constexpr int kMaxClients = 64;
    static constexpr int kReserved = 16;
    // How long an address that showed a right key keeps the reserved places.
    static constexpr Clock kKnownFor{3'600'000};
    static constexpr qsizetype kMaxKnown = 1024;

    enum class Kind { Http, Client };

    // What one connection holds. Move-only; gives its place back when destroyed or released.
    class Slot {
    public:
        Slot() = default;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { release(); }

        void release();
        bool held() const { return owner_ != nullptr; }
        Kind kind() const { return kind_; }
        const QString& address() const { return address_; }

    private:
        friend class Admission;
        Slot(Admission* owner, Kind kind, QString address);
        Admission* owner_ = nullptr;
        Kind kind_ = Kind::Http;
        QString address_;
    };

    Admission() = default;
    ~Admission();

    // A new TCP connection: an HTTP slot, or nothing when the address or the server is full.
    std::optional<Slot> open(const QString& address, Clock now);
    // The connection becomes a WebSocket client: its HTTP slot turns into a client's. False when
    // the clients are full (the slot stays an HTTP one then).
    bool upgrade(Slot& slot, Clock now);

    // The address showed a right key: it may use the reserved places for a while.
    void knownNow(const QString& address, Clock now);
    bool known(const QString& address, Clock now) const;

    int http() const { return http_; }
    int clients() const { return clients_; }
    int of(const QString& address) const { return perAddress_.value(address); }

private:
    void give(Kind kind, const QString& address);

    int http_ = 0;
    int clients_ = 0;
    QHash<QString, int> perAddress_;
    QHash<QString, Clock> known_;
};

} // namespace quorvane::remote
