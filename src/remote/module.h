// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program sees of the remote control. Its server, OSC, announcement and QR codes live in
// a module (libquorvane_remote.so, remote/moduleentry.cpp) that the program opens only when the
// user turns the remote control, OSC or the venue on: a program whose remote is off maps none of the network
// libraries, and starts and stays as small as one without a remote. Only plain types cross.

#include <QImage>
#include <QList>
#include <QSettings>
#include <QString>
#include <functional>

namespace quorvane::remote {

class TimerLookup;

// The venue: rooms that meet at an MQTT broker (docs/venue.md).
struct VenueChoice {
    bool on = false;
    QString url;      // mqtt://HOST[:PORT]/VENUE or mqtts://…
    QString room;     // empty: this host's name
    QString user;     // empty: none
    QString password; // kept in the settings file, which is the user's alone
};

inline constexpr quint16 kOfferedHttpPort = 8470;
inline constexpr quint16 kOfferedOscPort = 8471;

struct SavedChoices {
    bool httpOn = false;
    quint16 httpPort = kOfferedHttpPort;
    bool oscOn = false;
    quint16 oscPort = kOfferedOscPort;
    // What the display windows show of the remote's additions (off unless the user turns them on).
    bool displayOvertime = false;
    bool displayMessage = false;
    VenueChoice venue;
};

struct LinkPair {
    QString address; // as written in the links
    QString control; // http://address:port/control#key=…
    QString view;    // http://address:port/show#key=…
};

struct ClientRow {
    QString name;
    QString address;
    QString role;
    int roundTripMs = -1; // -1 until measured
};

struct Listening {
    bool on = false;
    quint16 port = 0;
};

class RemoteModule {
public:
    RemoteModule() = default;
    RemoteModule(const RemoteModule&) = delete;
    RemoteModule& operator=(const RemoteModule&) = delete;
    virtual ~RemoteModule() = default;

    // The choices and keys last saved; fresh keys (saved at once) when there are none.
    virtual void load() = 0;
    virtual SavedChoices choices() const = 0;
    // A transport on or off; `remember` saves the choice. False with a reason when the port
    // cannot be had.
    virtual bool setHttp(bool on, quint16 port, bool remember, QString* error) = 0;
    virtual bool setOsc(bool on, quint16 port, bool remember, QString* error) = 0;
    // The venue link on (it keeps connecting) or off; false with a reason when the address or the
    // room's name cannot be one.
    virtual bool setVenue(const VenueChoice& venue, bool remember, QString* error) = 0;
    // "connecting", "connected", the reason it is not, or empty while off.
    virtual QString venueStatus() const = 0;
    // Every client is sent away and the old links stop working.
    virtual void newKeys() = 0;
    // Whether the display windows count the overtime and show the message (saved at once).
    virtual void setDisplayExtras(bool overtime, bool message) = 0;

    virtual Listening http() const = 0;
    virtual Listening osc() const = 0;
    // One pair for each address of this machine on a network (loopback when none).
    virtual QList<LinkPair> links() const = 0;
    virtual QList<ClientRow> clients() const = 0;
    // A QR code of the text, each module `scale` pixels, with the standard quiet zone; a null
    // image when the text does not fit in one.
    virtual QImage qrCode(const QString& text, int scale) const = 0;
    // Called after each change of the transports, keys or clients.
    virtual void setChangedHandler(std::function<void()> changed) = 0;
};

// The module's one exported function: the program's version in, and nullptr when the module was
// built for another version (its classes would not match the program's).
using ModuleEntry = RemoteModule* (*)(const char* version, TimerLookup* timers);
inline constexpr char kModuleEntryName[] = "quorvaneRemoteModule";
inline constexpr char kModuleFileName[] = "libquorvane_remote.so";

// The choices as the module last saved them, read by the module as it loads and by the program
// without it: whether the remote starts with the program, and the ports the Remote window offers
// before anything is on.
inline SavedChoices savedChoices() {
    const QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                      QStringLiteral("remote"));
    const auto port = [&s](const QString& key, quint16 fallback) {
        bool ok = false;
        const int p = s.value(key).toInt(&ok);
        return ok && p > 0 && p < 65536 ? quint16(p) : fallback;
    };
    SavedChoices c;
    c.httpOn = s.value(QStringLiteral("http/on"), false).toBool();
    c.httpPort = port(QStringLiteral("http/port"), c.httpPort);
    c.oscOn = s.value(QStringLiteral("osc/on"), false).toBool();
    c.oscPort = port(QStringLiteral("osc/port"), c.oscPort);
    c.displayOvertime = s.value(QStringLiteral("display/overtime"), false).toBool();
    c.displayMessage = s.value(QStringLiteral("display/message"), false).toBool();
    c.venue.on = s.value(QStringLiteral("venue/on"), false).toBool();
    c.venue.url = s.value(QStringLiteral("venue/url")).toString();
    c.venue.room = s.value(QStringLiteral("venue/room")).toString();
    c.venue.user = s.value(QStringLiteral("venue/user")).toString();
    c.venue.password = s.value(QStringLiteral("venue/password")).toString();
    return c;
}

} // namespace quorvane::remote
