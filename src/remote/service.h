// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control as the program sees it: the keys, the dispatcher, the HTTP/WebSocket server
// and the OSC server, the user's choices and keys kept in the config folder
// ($XDG_CONFIG_HOME/Quorvane/remote.ini, readable by the user alone), and the links to give out.

#include "remote/announce.h"
#include "remote/dispatcher.h"
#include "remote/keys.h"
#include "remote/module.h"
#include "remote/oscserver.h"
#include "remote/server.h"
#include "remote/venuelink.h"

#include <QObject>
#include <QString>

namespace quorvane::remote {

class RemoteService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteService)

public:
    explicit RemoteService(TimerLookup& timers, QObject* parent = nullptr);
    ~RemoteService() override;

    // The choices and keys last saved; fresh keys (saved at once) when there are none.
    void load();
    const SavedChoices& choices() const { return choices_; }
    const Keys& keys() const { return keys_; }

    // Turn a transport on or off; `remember` saves the choice. False with a reason when the port
    // cannot be had.
    bool setHttp(bool on, quint16 port, bool remember, QString* error = nullptr);
    bool setOsc(bool on, quint16 port, bool remember, QString* error = nullptr);
    bool setVenue(const VenueChoice& venue, bool remember, QString* error = nullptr);
    // Fresh keys: every client is sent away and the old links stop working.
    void newKeys();
    // Whether the display windows show the overtime and the message; saved.
    void setDisplayExtras(bool overtime, bool message);

    // One pair of links for each address of this machine on a network (loopback when none).
    QList<LinkPair> links() const;
    RemoteServer& server() { return server_; }
    OscServer& osc() { return osc_; }
    VenueLink& venue() { return venue_; }
    Dispatcher& dispatcher() { return dispatcher_; }

signals:
    void changed();

private:
    void save();
    void announce();
    void applyDisplayExtras();
    // What follows a transport's switch: the announcement, the saved choice, the signal.
    bool settle(bool ok, bool on, quint16 port, bool remember, bool& savedOn, quint16& savedPort);

    TimerLookup& timers_;
    Keys keys_;
    SavedChoices choices_;
    Dispatcher dispatcher_;
    RemoteServer server_;
    OscServer osc_;
    Announcer announcer_;
    VenueLink venue_;
};

// The addresses of this machine that others on the network can reach (IPv4, interfaces up and
// running, loopback left out).
QStringList lanAddresses();

} // namespace quorvane::remote
