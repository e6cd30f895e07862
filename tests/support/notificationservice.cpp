// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the desktop's notification server on the session bus, for tests: it prints
// every call as one line on stdout ("ready" first, once the name is ours) and answers Notify with
// increasing ids.
//
//   quorvane_notificationservice [--delay MS | --silent]
//     --delay MS  answer each Notify only after MS milliseconds
//     --silent    never answer Notify (a hung server)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

namespace {

void say(const QString& line) {
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

class NotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    NotificationServer(int delayMs, bool silent) : delayMs_(delayMs), silent_(silent) {}

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        const uint id = replacesId != 0 ? replacesId : ++lastId_;
        say(QStringLiteral("Notify id=%1 replaces=%2 app=%3 icon=%4 entry=%5 urgency=%6 expire=%7 actions=%8 "
                           "summary=%9 body=%10")
                .arg(id)
                .arg(replacesId)
                .arg(appName, appIcon, hints.value(QStringLiteral("desktop-entry")).toString())
                .arg(hints.value(QStringLiteral("urgency")).toInt())
                .arg(expireTimeout)
                .arg(actions.size())
                .arg(summary, body));
        if (silent_ || delayMs_ > 0) {
            setDelayedReply(true);
            if (!silent_)
                QTimer::singleShot(delayMs_, this, [reply = message().createReply(id)] {
                    QDBusConnection::sessionBus().send(reply);
                });
        }
        return id;
    }
    void CloseNotification(uint id) { say(QStringLiteral("CloseNotification id=%1").arg(id)); }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

private:
    int delayMs_;
    bool silent_;
    uint lastId_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype delayAt = args.indexOf(QStringLiteral("--delay"));
    NotificationServer server(delayAt > 0 ? args.value(delayAt + 1).toInt() : 0,
                              args.contains(QStringLiteral("--silent")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot take org.freedesktop.Notifications: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

#include "notificationservice.moc"
