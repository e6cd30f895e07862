// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Addresses that keep giving wrong keys are slowed down: after kFree failures within a minute an
// address is refused for a while, twice as long for each further failure (up to five minutes),
// right key or not. A success forgets the address. The table is bounded, so a flood of addresses
// cannot grow it without end.

#include <QHash>
#include <QString>
#include <chrono>

namespace quorvane::remote {

class FailedKeys {
public:
    using Clock = std::chrono::milliseconds; // any steady time line; tests move it by hand
    static constexpr int kFree = 8;
    static constexpr std::chrono::milliseconds kWindow{60'000};
    static constexpr std::chrono::milliseconds kLongest{300'000};
    static constexpr qsizetype kMaxAddresses = 4096;

    // Whether the address is refused now.
    bool blocked(const QString& address, Clock now) const;
    void failed(const QString& address, Clock now);
    void succeeded(const QString& address);
    qsizetype size() const { return table_.size(); }

private:
    struct Entry {
        int failures = 0;
        Clock first{};
        Clock blockedUntil{};
    };
    QHash<QString, Entry> table_;
};

} // namespace quorvane::remote
