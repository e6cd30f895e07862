// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screensaver.h"

#include "platform/sessionbus.h"
#include "platform/waylandidle.h"
#include "platform/x11screensaver.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QVariantMap>

namespace quorvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr uint kPortalInhibitIdle = 8;
// Replies come in the background; a hung service only delays its answer, then counts as none.
constexpr int kCallTimeoutMs = 5000;

QString connectionName(const char* what, const void* owner) {
    return QStringLiteral("quorvane-%1-%2").arg(QLatin1String(what)).arg(reinterpret_cast<quintptr>(owner));
}

QString reason() {
    return QStringLiteral("Timer running");
}

} // namespace

SystemScreenSaverWatch::SystemScreenSaverWatch(const std::optional<QString>& busAddress)
    : connectionName_(connectionName("screensaver", this)) {
    // Listening first, then asking once, so that no change falls between the two.
    xEvents_ = X11ScreenSaverEvents::listen([this](bool on) { update(xActive_, on); });
    xActive_ = xEvents_ && x11ScreenSaverOn();

    bus_ = connectToBus(busAddress, connectionName_);
    if (!bus_)
        return;
    // From any sender and path: the service's name is not looked up, which would wait for the bus.
    bus_->connect(QString(), QString(), kInterface, QStringLiteral("ActiveChanged"), this,
                  SLOT(onDesktopActiveChanged(bool)));
    auto* services = new QDBusServiceWatcher(kService, *bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(services, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &SystemScreenSaverWatch::onServiceOwnerChanged);
    askDesktop();
}

SystemScreenSaverWatch::~SystemScreenSaverWatch() {
    if (bus_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

void SystemScreenSaverWatch::askDesktop() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetActive"));
    auto* reply = new QDBusPendingCallWatcher(bus_->asyncCall(call, kCallTimeoutMs), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusMessage message = answered->reply();
        if (message.type() == QDBusMessage::ReplyMessage && !message.arguments().isEmpty())
            update(desktopActive_, message.arguments().constFirst().toBool());
    });
}

void SystemScreenSaverWatch::onDesktopActiveChanged(bool active) {
    update(desktopActive_, active);
}

void SystemScreenSaverWatch::onServiceOwnerChanged(const QString& /*service*/, const QString& /*oldOwner*/,
                                                   const QString& newOwner) {
    if (newOwner.isEmpty())
        update(desktopActive_, false); // a locker that went away shows nothing
    else
        askDesktop();
}

void SystemScreenSaverWatch::update(bool& part, bool on) {
    const bool before = isActive();
    part = on;
    if (isActive() != before)
        emit activeChanged(isActive());
}

SystemScreenAwake::SystemScreenAwake(const std::optional<QString>& busAddress)
    : wayland_(WaylandIdleInhibit::create()), connectionName_(connectionName("awake", this)) {
    if (wayland_)
        return;
    bus_ = connectToBus(busAddress, connectionName_);
    if (!bus_)
        return;
    auto* services = new QDBusServiceWatcher(this);
    services->setConnection(*bus_);
    services->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    services->setWatchedServices({kService, kPortalService});
    connect(services, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &SystemScreenAwake::onServiceOwnerChanged);
}

SystemScreenAwake::~SystemScreenAwake() {
    // After the application has gone there is no connection left to talk through; the bus and
    // the X server drop what we held when the process ends.
    if (!QCoreApplication::instance())
        return;
    setHeld(false);
    if (bus_)
        QDBusConnection::disconnectFromBus(connectionName_);
}

void SystemScreenAwake::setHeld(bool held) {
    if (held == held_)
        return;
    held_ = held;
    if (wayland_) {
        wayland_->setHeld(held);
        return;
    }
    x11SuspendScreenSaver(held);
    if (held && !asking_ && holder_ == Holder::None)
        inhibit(Holder::ScreenSaver);
    else if (!held && holder_ != Holder::None)
        release();
    // An answer still on its way is kept or given back when it comes.
}

void SystemScreenAwake::inhibit(Holder via) {
    if (!bus_)
        return;
    QDBusMessage call;
    if (via == Holder::ScreenSaver) {
        call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << reason();
    } else {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface,
                                              QStringLiteral("Inhibit"));
        call << QString() << kPortalInhibitIdle << QVariantMap{{QStringLiteral("reason"), reason()}};
    }
    asking_ = true;
    if (via == Holder::ScreenSaver)
        askAgain_ = false;
    auto* reply = new QDBusPendingCallWatcher(bus_->asyncCall(call, kCallTimeoutMs), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this,
            [this, via](QDBusPendingCallWatcher* answered) { onInhibitReply(answered, via); });
}

void SystemScreenAwake::onInhibitReply(QDBusPendingCallWatcher* call, Holder via) {
    call->deleteLater();
    asking_ = false;
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // No screen-saver service (a sandbox, a bare desktop): the portal may hold it instead;
        // and when neither could, one that has come since may.
        if (held_ && via == Holder::ScreenSaver)
            inhibit(Holder::Portal);
        else if (held_ && askAgain_)
            inhibit(Holder::ScreenSaver);
        return;
    }
    uint cookie = 0;
    QDBusObjectPath request;
    if (via == Holder::ScreenSaver)
        cookie = reply.arguments().constFirst().toUInt();
    else
        request = qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst());
    if (!held_) {
        releaseHold(via, cookie, request); // let go while the call was on its way
        return;
    }
    holder_ = via;
    cookie_ = cookie;
    request_ = request;
}

void SystemScreenAwake::release() {
    releaseHold(holder_, cookie_, request_);
    holder_ = Holder::None;
    cookie_ = 0;
    request_ = QDBusObjectPath();
}

void SystemScreenAwake::releaseHold(Holder via, uint cookie, const QDBusObjectPath& request) {
    QDBusMessage call;
    if (via == Holder::ScreenSaver) {
        call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
        call << cookie;
    } else if (via == Holder::Portal) {
        call = QDBusMessage::createMethodCall(kPortalService, request.path(), kPortalRequestInterface,
                                              QStringLiteral("Close"));
    } else {
        return;
    }
    bus_->send(call); // no answer to wait for
}

void SystemScreenAwake::onServiceOwnerChanged(const QString& service, const QString& /*oldOwner*/,
                                              const QString& newOwner) {
    const Holder gone = service == kService ? Holder::ScreenSaver : Holder::Portal;
    if (newOwner.isEmpty() && holder_ == gone) {
        holder_ = Holder::None; // what it held went with it
        cookie_ = 0;
        request_ = QDBusObjectPath();
    }
    // A service that came (a desktop started after us) or one that is left may hold it now.
    if (asking_)
        askAgain_ = true;
    else if (held_ && holder_ == Holder::None)
        inhibit(Holder::ScreenSaver);
}

} // namespace quorvane
