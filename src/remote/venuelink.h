// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The room's link to its venue's MQTT broker (docs/venue.md). libmosquitto runs on a thread of
// its own, driven by an io_context there: the broker's socket, the reconnections, the ids seen,
// the rate limit and the pings all live on that thread. The program's thread gets only commands
// that passed every check, as queued calls, and hands over each new state as an immutable object.
//
// VenueHub is what the remote's server (network.h) sees of it, from its own thread: the table of
// rooms for the /venue page and a way to send a command to a room.

#include "remote/dispatcher.h"
#include "remote/venuewire.h"

#include <QJsonArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvane::remote {

struct VenueSetup {
    VenueAddress address;
    QString room;
    QString user;
    QByteArray password; // never logged, never on a command line
};

class VenueNet;

// Safe to call from any thread.
class VenueHub {
public:
    // Called on the venue's thread with the rooms that changed, at most about ten times a second.
    using RoomsHandler = std::function<void(const QJsonArray& rooms)>;
    // nullopt: sent (the broker took it); else the reason it was not.
    using Done = std::function<void(std::optional<QString> refusal)>;

    // {"name": VENUE, "host": ROOM, "rooms": [...]}, or null while the venue is off.
    QJsonValue welcome() const;
    // One handler at a time (the server's); an empty one stops the calls, and returns only once
    // no call is under way.
    void setRoomsHandler(RoomsHandler handler);
    bool watched() const;
    // Whether a /venue page is open on this room's server: only then does the room follow the
    // other rooms. From any thread.
    void setWatched(bool on);
    // room: a room's name, or "*" for every room. `done` runs on the venue's thread, or at once.
    void command(const QString& room, const QString& command, const QJsonObject& args, Done done);

    // The venue's side.
    void attach(VenueNet* net, const QString& venue, const QString& room);
    void detach();
    void setRooms(QJsonArray all, const QJsonArray& changed);

private:
    mutable std::mutex mutex_;
    VenueNet* net_ = nullptr;
    QString venue_;
    QString room_;
    QJsonArray rooms_;
    RoomsHandler handler_;
    bool watched_ = false;
};

class VenueLink final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VenueLink)

public:
    explicit VenueLink(Dispatcher& dispatcher, QObject* parent = nullptr);
    ~VenueLink() override;

    // Connects, and keeps connecting, to the broker; replaces any link before.
    void start(VenueSetup setup);
    void stop();
    bool isOn() const { return net_ != nullptr; }
    // "connecting", "connected", or why it is not ("" while off).
    QString status() const { return status_; }
    // Whether this room follows the others for a /venue page (while its HTTP server is on).
    void setHosting(bool on);
    const std::shared_ptr<VenueHub>& hub() const { return hub_; }
    // A start waiting for its instant, in ms since the epoch.
    std::optional<double> startAt() const { return startAt_; }

signals:
    void statusChanged(const QString& status);

private:
    QString run(const VenueCommand& command);
    void armStart();
    void cancelStart(const QString& why);
    void publish(const QJsonObject& state);

    Dispatcher& dispatcher_;
    std::shared_ptr<VenueHub> hub_ = std::make_shared<VenueHub>();
    std::unique_ptr<VenueNet> net_;
    QString status_;
    bool hosting_ = false;
    std::optional<double> startAt_;
    QTimer startTimer_;
};

} // namespace quorvane::remote
