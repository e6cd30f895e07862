// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscschedule.h"

#include <cmath>

namespace quorvane::remote {

namespace {
// A bundle within this of its time runs now: the event loop cannot do better.
constexpr double kSlackMs = 0.5;
} // namespace

OscSchedule::OscSchedule(WallClock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &OscSchedule::runDue);
}

OscSchedule::Result OscSchedule::schedule(double dueMs, std::function<void()> run) {
    const double now = clock_();
    if (!(dueMs > now + kSlackMs))
        return Result::RunNow;
    if (dueMs > now + kMaxAheadMs)
        return Result::TooFar;
    if (int(queue_.size()) >= kMaxPending)
        return Result::Full;
    // Equal times keep their order of arrival.
    queue_.emplace(dueMs, std::move(run));
    arm();
    return Result::Queued;
}

void OscSchedule::clear() {
    queue_.clear();
    timer_.stop();
}

void OscSchedule::runDue() {
    while (!queue_.empty() && queue_.begin()->first <= clock_() + kSlackMs) {
        auto run = std::move(queue_.begin()->second);
        queue_.erase(queue_.begin());
        run();
    }
    arm();
}

void OscSchedule::arm() {
    if (queue_.empty()) {
        timer_.stop();
        return;
    }
    const double wait = queue_.begin()->first - clock_();
    timer_.start(std::max(0, int(std::ceil(wait))));
}

} // namespace quorvane::remote
