// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscleases.h"

#include <algorithm>

namespace quorvane::remote {

// Expired leases are dropped first, so a lapsed one frees its place before the Full check. A peer
// already listed only has its lease pushed out from now, so each peer appears at most once. For
// example, with a lease of 60000 and now at 10000, until becomes 70000.
OscLeases::Result OscLeases::subscribe(const OscPeer& peer, Clock now) {
    expire(now);
    for (Entry& e : entries_) {
        if (e.peer == peer) {
            e.until = now + lease_;
            return Result::Renewed;
        }
    }
    if (entries_.size() >= kMaxPeers)
        return Result::Full;
    entries_.append({peer, now + lease_});
    return Result::Added;
}

// Because subscribe keeps peers unique, at most one entry is removed, and the result tells whether
// there was one.
bool OscLeases::unsubscribe(const OscPeer& peer) {
    return entries_.removeIf([&](const Entry& e) { return e.peer == peer; }) > 0;
}

void OscLeases::expire(Clock now) {
    // A lease ending exactly at now counts as run out.
    entries_.removeIf([&](const Entry& e) { return e.until <= now; });
}

std::optional<OscLeases::Clock> OscLeases::nextExpiry() const {
    if (entries_.isEmpty())
        return std::nullopt;
    // Entries stay in order of arrival, not of expiry, so the earliest until is found by a scan
    // over all of them.
    return std::min_element(entries_.begin(), entries_.end(),
                            [](const Entry& a, const Entry& b) { return a.until < b.until; })
        ->until;
}

QList<OscPeer> OscLeases::peers() const {
    QList<OscPeer> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.append(e.peer);
    return out;
}

bool OscLeases::contains(const OscPeer& peer) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.peer == peer; });
}

} // namespace quorvane::remote
