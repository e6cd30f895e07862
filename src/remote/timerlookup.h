// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the remote control finds its timers without knowing any window: the program (src/app)
// knows which panels are open and which was opened last, and answers through this.

#include <QObject>
#include <QString>
#include <QStringList>

namespace quorvane {
class TimerCount;
}

namespace quorvane::remote {

struct TimerRef {
    QString name; // the panel's name, e.g. TimerSixDigit1024
    TimerCount* count = nullptr;
    explicit operator bool() const { return count != nullptr; }
};

class TimerLookup : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // The timer whose panel was opened last, while that panel is open.
    virtual TimerRef current() const = 0;
    // The timer of the open panel of that name.
    virtual TimerRef named(const QString& name) const = 0;
    // The names of every open panel.
    virtual QStringList openNames() const {
        const TimerRef c = current();
        return c ? QStringList{c.name} : QStringList{};
    }

signals:
    void currentChanged();
    // A panel opened or closed.
    void openChanged();
};

} // namespace quorvane::remote
