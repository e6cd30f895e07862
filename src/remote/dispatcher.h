// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one dispatcher behind every transport: runs a command on its timer, as the panel's own
// buttons and fields would (through the count's requests), refuses what the timer's limits do
// not allow (400) and what the panel cannot do in its present state (409), and publishes the state of the
// current timer whenever it changes.

#include "remote/command.h"
#include "remote/keys.h"
#include "remote/timerlookup.h"

#include <QHash>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace quorvane::remote {

struct Outcome {
    int status = 200; // 200, 400, 401, 409
    QJsonObject body; // the state, or {"error": reason}
    bool ok() const { return status == 200; }
    QString reason() const;
};

class Dispatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dispatcher)

public:
    explicit Dispatcher(TimerLookup& timers, QObject* parent = nullptr);

    Outcome run(const Command& command, Role role);
    // The current timer's state as last published ({"timer": null} without one).
    const QJsonObject& state() const { return published_; }
    // The panels' names, for OSC's address patterns.
    QStringList openTimers() const { return timers_.openNames(); }
    // The wall clock's time of day in seconds after midnight, for set?until; tests give their own.
    void setTimeOfDay(std::function<int()> clock) { timeOfDay_ = std::move(clock); }

signals:
    // changes: the fields that changed (all of them when the timer changed); state: all fields.
    void stateChanged(const QJsonObject& changes, const QJsonObject& state);
    // A command reached an open timer, from any transport (before its checks).
    void commandTaken(quorvane::remote::Verb verb);

private:
    void follow();
    void watch(TimerCount* count);
    void publishSoon();
    void publish();
    QJsonObject stateNow(const TimerRef& ref);
    std::optional<QString> refuse(const Command& command, const TimerCount& count) const;
    std::optional<QString> restart(TimerCount& count, std::optional<int> seconds);
    QJsonObject allStates();
    int timeOfDay() const;

    TimerLookup& timers_;
    QPointer<TimerCount> followed_;
    QList<QMetaObject::Connection> connections_;
    QHash<const TimerCount*, double> blinkSince_;
    QJsonObject published_;
    QTimer publishTimer_;
    std::function<int()> timeOfDay_;
};

} // namespace quorvane::remote
