// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscschedule.h"

#include <cmath>
#include <cstdint>

namespace quorvane::remote {

namespace {
// A bundle within this of its time runs now: the event loop cannot do better.
constexpr double kSlackMs = 0.5;
} // namespace

OscSchedule::OscSchedule(boost::asio::io_context& io, WallClock clock)
    : clock_(std::move(clock)), timer_(io) {}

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
    timer_.cancel();
    armed_ = false;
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
        timer_.cancel();
        armed_ = false;
        return;
    }
    const double wait = std::max(0.0, queue_.begin()->first - clock_());
    // Microseconds: the timer wakes no earlier than asked, so a bundle is never early.
    timer_.expires_after(std::chrono::microseconds(std::int64_t(std::ceil(wait * 1000))));
    armed_ = true;
    timer_.async_wait([this](const boost::system::error_code& ec) {
        if (ec)
            return; // cancelled, or moved by a new arm()
        armed_ = false;
        runDue();
    });
}

} // namespace quorvane::remote
