// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bundles dated in the future, run at their time on the program's event loop. The queue is
// bounded: a bundle dated more than a minute ahead is refused, and so is one more than
// kMaxPending waiting. Its timer runs only while something waits.

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

namespace quorvane::remote {

class OscSchedule final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OscSchedule)

public:
    static constexpr int kMaxPending = 32;
    static constexpr double kMaxAheadMs = 60'000;

    // The wall clock in ms since the Unix epoch, the time line of OSC's time tags; tests pass
    // their own.
    using WallClock = std::function<double()>;

    explicit OscSchedule(WallClock clock, QObject* parent = nullptr);

    enum class Result { RunNow, Queued, TooFar, Full };
    // What to do with a bundle due at `dueMs`; Queued: `run` is called at that time.
    Result schedule(double dueMs, std::function<void()> run);
    int pending() const { return int(queue_.size()); }
    bool timerActive() const { return timer_.isActive(); }
    void clear();

    // Runs whatever is due now, and arms the timer for what is left.
    void runDue();

private:
    void arm();

    WallClock clock_;
    std::multimap<double, std::function<void()>> queue_;
    QTimer timer_;
};

} // namespace quorvane::remote
