// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bundles dated in the future, run at their time on the OSC server's io_context (its network
// thread). The queue is bounded: a bundle dated more than a minute ahead is refused, and so is
// one more than kMaxPending waiting. Its timer is armed only while something waits.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <map>

namespace quorvane::remote {

class OscSchedule {
public:
    static constexpr int kMaxPending = 32;
    static constexpr double kMaxAheadMs = 60'000;

    // The wall clock in ms since the Unix epoch, the time line of OSC's time tags; tests pass
    // their own.
    using WallClock = std::function<double()>;

    OscSchedule(boost::asio::io_context& io, WallClock clock);
    OscSchedule(const OscSchedule&) = delete;
    OscSchedule& operator=(const OscSchedule&) = delete;

    enum class Result { RunNow, Queued, TooFar, Full };
    // What to do with a bundle due at `dueMs`; Queued: `run` is called at that time.
    Result schedule(double dueMs, std::function<void()> run);
    int pending() const { return int(queue_.size()); }
    bool timerActive() const { return armed_; }
    void clear();

    // Runs whatever is due now, and arms the timer for what is left.
    void runDue();

private:
    void arm();

    WallClock clock_;
    std::multimap<double, std::function<void()>> queue_;
    boost::asio::steady_timer timer_;
    bool armed_ = false;
};

} // namespace quorvane::remote
