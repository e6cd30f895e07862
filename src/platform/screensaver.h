// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a screen saver runs, as told by the desktop's org.freedesktop.ScreenSaver service
// (its ActiveChanged signal) and by the X server's own saver (its notify events); and keeping
// the screen awake through the same two, or through the desktop portal where that is all the
// session offers. On Wayland the compositor's own idle inhibition comes first where it has one:
// wlroots compositors offer nothing else.

#include "platform/platform.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

namespace quorvane {

class X11ScreenSaverEvents;
class WaylandIdleInhibit;

class SystemScreenSaverWatch final : public ScreenSaverWatch {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemScreenSaverWatch)

public:
    // busAddress: the session bus to listen on; nullopt for none (the X server alone).
    explicit SystemScreenSaverWatch(const std::optional<QString>& busAddress);
    ~SystemScreenSaverWatch() override;

    // A desktop's locker may run without the X server's own saver, and the reverse.
    bool isActive() const override { return desktopActive_ || xActive_; }

private slots:
    // Connected by name: a D-Bus signal has no member pointer to connect to.
    void onDesktopActiveChanged(bool active);

private:
    void askDesktop();
    void onServiceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);
    void update(bool& part, bool on);

    std::optional<QDBusConnection> bus_;
    QString connectionName_;
    std::unique_ptr<X11ScreenSaverEvents> xEvents_;
    QDBusPendingCallWatcher* pendingAsk_ = nullptr;
    bool desktopActive_ = false;
    bool xActive_ = false;
};

class SystemScreenAwake final : public QObject, public ScreenAwake {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemScreenAwake)

public:
    // busAddress: the session bus to ask; nullopt for none (the X server alone).
    explicit SystemScreenAwake(const std::optional<QString>& busAddress);
    ~SystemScreenAwake() override;

    void setHeld(bool held) override;

private:
    // Who holds the screen for us on the bus.
    enum class Holder { None, ScreenSaver, Portal };

    void inhibit(Holder via);
    void onInhibitReply(QDBusPendingCallWatcher* call, Holder via);
    void release();
    void releaseHold(Holder via, uint cookie, const QDBusObjectPath& request);
    void onServiceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

    std::unique_ptr<WaylandIdleInhibit> wayland_;
    std::optional<QDBusConnection> bus_;
    QString connectionName_;
    bool held_ = false;
    bool asking_ = false;   // an Inhibit call is on its way
    bool askAgain_ = false; // a service came or went while it was
    Holder holder_ = Holder::None;
    uint cookie_ = 0;
    QDBusObjectPath request_;
};

} // namespace quorvane
