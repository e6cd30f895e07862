// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's periodic timer. Enabling a timer that is already enabled leaves its pending tick
// where it is: the blink's two timers hand over to each other, and restarting one that is armed
// already would shift the phase it is about to paint.

#include <QObject>
#include <QTimer>
#include <chrono>

namespace quorvane {

class WindowTimer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowTimer)

public:
    explicit WindowTimer(std::chrono::milliseconds interval, QObject* parent,
                         Qt::TimerType type = Qt::PreciseTimer)
        : QObject(parent) {
        timer_.setInterval(interval);
        timer_.setTimerType(type);
        connect(&timer_, &QTimer::timeout, this, &WindowTimer::timeout);
    }

    void setEnabled(bool on) {
        if (on && !timer_.isActive())
            timer_.start();
        else if (!on)
            timer_.stop();
    }
    bool isEnabled() const { return timer_.isActive(); }
    void setInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
    std::chrono::milliseconds interval() const { return timer_.intervalAsDuration(); }

signals:
    void timeout();

private:
    QTimer timer_;
};

} // namespace quorvane
