// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/service.h"

#include "core/timercount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSettings>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::remote {

namespace {

// An INI file in the user's scope, under the names Quorvane and remote.
std::unique_ptr<QSettings> openSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                                       QStringLiteral("remote"));
}

// The keys are the user's alone, from the file's first byte: it is made empty with mode 0600
// before anything is written, and QSettings's atomic save keeps the mode of the file it
// replaces. A file left by an older version gets the mode too.
void makePrivate(const QString& fileName) {
    // The directory is made first, since the file is opened before QSettings writes anything.
    QDir().mkpath(QFileInfo(fileName).path());
    const QByteArray path = QFile::encodeName(fileName);
    // O_CREAT without O_TRUNC keeps an existing file's content, and O_NOFOLLOW refuses a symbolic
    // link at the path. The 0600 of open() applies only when the file is created, hence the fchmod
    // for an existing file; if the open fails, the file is left as it is.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

} // namespace

RemoteService::RemoteService(TimerLookup& timers, QObject* parent)
    : QObject(parent), timers_(timers), dispatcher_(timers), server_(dispatcher_, keys_), osc_(dispatcher_),
      announcer_(QDBusConnection::systemBus()), venue_(dispatcher_) {
    // The hub is set before any listen(), since the server reads it only when it starts.
    server_.setVenueHub(venue_.hub());
    connect(&venue_, &VenueLink::statusChanged, this, &RemoteService::changed);
    connect(&server_, &RemoteServer::clientsChanged, this, &RemoteService::changed);
    // A panel opened later gets the choices as it becomes the current one.
    connect(&timers_, &TimerLookup::currentChanged, this, &RemoteService::applyDisplayExtras);
}

// Saved and applied at once to every open timer; a panel opened later gets the choices through
// currentChanged.
void RemoteService::setDisplayExtras(bool overtime, bool message) {
    choices_.displayOvertime = overtime;
    choices_.displayMessage = message;
    save();
    applyDisplayExtras();
    emit changed();
}

void RemoteService::applyDisplayExtras() {
    for (const QString& name : timers_.openNames())
        if (const TimerRef ref = timers_.named(name))
            ref.count->setDisplayExtras(choices_.displayOvertime, choices_.displayMessage);
}

RemoteService::~RemoteService() = default;

void RemoteService::load() {
    // The display choices are applied before the keys are read.
    choices_ = savedChoices();
    const auto s = openSettings();
    applyDisplayExtras();
    keys_.control = s->value(QStringLiteral("keys/control")).toByteArray();
    keys_.view = s->value(QStringLiteral("keys/view")).toByteArray();
    // With no keys stored, or keys that are not valid, new ones are generated and saved at once.
    if (!keys_.valid()) {
        keys_ = Keys::generate();
        save();
    }
}

void RemoteService::save() {
    auto s = openSettings();
    // Runs before any value is set, so the file has its mode before keys are written.
    makePrivate(s->fileName());
    s->setValue(QStringLiteral("http/on"), choices_.httpOn);
    s->setValue(QStringLiteral("http/port"), choices_.httpPort);
    s->setValue(QStringLiteral("osc/on"), choices_.oscOn);
    s->setValue(QStringLiteral("osc/port"), choices_.oscPort);
    s->setValue(QStringLiteral("display/overtime"), choices_.displayOvertime);
    s->setValue(QStringLiteral("display/message"), choices_.displayMessage);
    s->setValue(QStringLiteral("venue/on"), choices_.venue.on);
    s->setValue(QStringLiteral("venue/url"), choices_.venue.url);
    s->setValue(QStringLiteral("venue/room"), choices_.venue.room);
    s->setValue(QStringLiteral("venue/user"), choices_.venue.user);
    s->setValue(QStringLiteral("venue/password"), choices_.venue.password);
    s->setValue(QStringLiteral("keys/control"), QString::fromLatin1(keys_.control));
    s->setValue(QStringLiteral("keys/view"), QString::fromLatin1(keys_.view));
    // Written to disk here rather than at some later point.
    s->sync();
}

namespace {

// Open, move or close one transport; port 0 keeps the port it has.
template <typename Transport>
bool switchTransport(Transport& transport, bool on, quint16 port, QString* error) {
    // Closing always succeeds.
    if (!on) {
        transport.close();
        return true;
    }
    // Listening on port 8080 with port 0 or 8080 asked for keeps things as they are; asking for
    // 9000 calls listen(9000), which closes first, so a failed move leaves the transport closed.
    if (transport.isListening() && (port == 0 || port == transport.port()))
        return true;
    return transport.listen(port, error);
}

} // namespace

bool RemoteService::setHttp(bool on, quint16 port, bool remember, QString* error) {
    return settle(switchTransport(server_, on, port, error), on, port, remember, choices_.httpOn,
                  choices_.httpPort);
}

bool RemoteService::setOsc(bool on, quint16 port, bool remember, QString* error) {
    return settle(switchTransport(osc_, on, port, error), on, port, remember, choices_.oscOn,
                  choices_.oscPort);
}

bool RemoteService::setVenue(const VenueChoice& choice, bool remember, QString* error) {
    // The address and room are checked before anything starts, so a bad choice leaves the venue
    // link and the saved choices as they were.
    if (choice.on) {
        const auto address = readVenueAddress(choice.url);
        if (const auto* problem = std::get_if<QString>(&address)) {
            if (error)
                *error = *problem;
            return false;
        }
        // An empty room takes the host's name, which is then checked like any other.
        const QString room = choice.room.isEmpty() ? QHostInfo::localHostName() : choice.room;
        if (const auto problem = nameProblem(room, u"room")) {
            if (error)
                *error = *problem;
            return false;
        }
        venue_.start({std::get<VenueAddress>(address), room, choice.user, choice.password.toUtf8()});
    } else {
        venue_.stop();
    }
    // The whole choice is saved, the password included.
    if (remember) {
        choices_.venue = choice;
        save();
    }
    emit changed();
    return true;
}

bool RemoteService::settle(bool ok, bool on, quint16 port, bool remember, bool& savedOn, quint16& savedPort) {
    // Runs even when switching failed, since a failed listen() has already closed the transport.
    announce();
    // A room whose pages are served follows the others for its /venue page.
    venue_.setHosting(server_.isListening());
    // The saved switch changes only on success, and the saved port only when one was named: port 0
    // keeps the port remembered before.
    if (ok && remember) {
        savedOn = on;
        if (port)
            savedPort = port;
        save();
    }
    emit changed();
    return ok;
}

void RemoteService::announce() {
    // A closed transport is announced with port 0.
    announcer_.announce(server_.isListening() ? server_.port() : 0, osc_.isListening() ? osc_.port() : 0);
}

void RemoteService::newKeys() {
    keys_ = Keys::generate();
    save();
    // The keys are saved before the network gets them.
    server_.dropClients();
    emit changed();
}

QList<LinkPair> RemoteService::links() const {
    QList<LinkPair> links;
    // No links while the HTTP server is closed.
    if (!server_.isListening())
        return links;
    QStringList addresses = lanAddresses();
    // Without a LAN address, the loopback address is offered so that at least this machine gets a
    // link.
    if (addresses.isEmpty())
        addresses.append(QStringLiteral("127.0.0.1"));
    for (const QString& a : std::as_const(addresses)) {
        const QString base = QStringLiteral("http://%1:%2").arg(a).arg(server_.port());
        // The key goes in the fragment, which browsers do not send to the server in requests.
        links.append({a, base + QStringLiteral("/control#key=") + QString::fromLatin1(keys_.control),
                      base + QStringLiteral("/show#key=") + QString::fromLatin1(keys_.view)});
    }
    return links;
}

QStringList lanAddresses() {
    QStringList found;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        // Only interfaces that are up and running and not loopback; of their addresses, IPv4 only.
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                found.append(e.ip().toString());
    }
    return found;
}

} // namespace quorvane::remote
