// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/failedkeys.h"

#include <algorithm>

namespace quorvane::remote {

bool FailedKeys::blocked(const QString& address, Clock now) const {
    const auto it = table_.constFind(address);
    return it != table_.constEnd() && now < it->blockedUntil;
}

void FailedKeys::failed(const QString& address, Clock now) {
    if (!table_.contains(address) && table_.size() >= kMaxAddresses) {
        // Forget those no longer blocked first; if every one is, the oldest.
        for (auto it = table_.begin(); it != table_.end();)
            it = it->blockedUntil <= now ? table_.erase(it) : std::next(it);
        if (table_.size() >= kMaxAddresses) {
            auto oldest = std::min_element(table_.begin(), table_.end(),
                                           [](const Entry& a, const Entry& b) { return a.first < b.first; });
            table_.erase(oldest);
        }
    }
    Entry& e = table_[address];
    if (e.failures > 0 && now - e.first > kWindow && now >= e.blockedUntil)
        e = Entry{};
    if (e.failures == 0)
        e.first = now;
    ++e.failures;
    // The kFree-th wrong key is the last one heard: the next request is refused.
    if (e.failures >= kFree) {
        const int doublings = std::min(e.failures - kFree, 16);
        const auto wait = std::min(kLongest, std::chrono::milliseconds(1000LL << doublings));
        e.blockedUntil = now + wait;
    }
}

void FailedKeys::succeeded(const QString& address) {
    table_.remove(address);
}

} // namespace quorvane::remote
