// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/admission.h"

#include <algorithm>

namespace quorvane::remote {

Admission::Slot::Slot(Admission* owner, Kind kind, QString address)
    : owner_(owner), kind_(kind), address_(std::move(address)) {}

// The moved-from slot's owner becomes null, so its destructor gives nothing back and each place is
// counted by one slot only.
Admission::Slot::Slot(Slot&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), kind_(other.kind_), address_(std::move(other.address_)) {}

Admission::Slot& Admission::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        // A slot that already held a place gives it back before taking over the other's.
        release();
        owner_ = std::exchange(other.owner_, nullptr);
        kind_ = other.kind_;
        address_ = std::move(other.address_);
    }
    return *this;
}

void Admission::Slot::release() {
    // The owner is cleared before giving, so a second release or the later destructor gives
    // nothing back twice.
    if (Admission* owner = std::exchange(owner_, nullptr))
        owner->give(kind_, address_);
}

Admission::~Admission() {
    // Slots must not outlive the table they count in.
    Q_ASSERT(http_ == 0 && clients_ == 0);
}

std::optional<Admission::Slot> Admission::open(const QString& address, Clock now) {
    // Example: with 48 HTTP slots open, an unknown address is refused (limit 64 − 16 = 48) while a
    // known one still gets in, up to 64.
    const int limit = known(address, now) ? kMaxHttp : kMaxHttp - kReserved;
    if (http_ >= limit || of(address) >= kPerAddress)
        return std::nullopt;
    ++http_;
    ++perAddress_[address];
    return Slot(this, Kind::Http, address);
}

// The per-address count stays as it is across the upgrade; only the kind changes.
bool Admission::upgrade(Slot& slot, Clock now) {
    if (slot.owner_ != this || slot.kind_ != Kind::Http)
        return false;
    const int limit = known(slot.address_, now) ? kMaxClients : kMaxClients - kReserved;
    if (clients_ >= limit)
        return false;
    --http_;
    ++clients_;
    slot.kind_ = Kind::Client;
    return true;
}

void Admission::give(Kind kind, const QString& address) {
    (kind == Kind::Http ? http_ : clients_) -= 1;
    const auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --*it <= 0)
        perAddress_.erase(it);
}

void Admission::knownNow(const QString& address, Clock now) {
    // A new address into a full table first evicts every expired entry; if none had expired, the
    // one seen longest ago is dropped, so the table stays within kMaxKnown.
    if (!known_.contains(address) && known_.size() >= kMaxKnown) {
        for (auto it = known_.begin(); it != known_.end();)
            it = now - *it > kKnownFor ? known_.erase(it) : std::next(it);
        if (known_.size() >= kMaxKnown)
            known_.erase(std::min_element(known_.begin(), known_.end()));
    }
    // For an address already present this only refreshes its time.
    known_.insert(address, now);
}

bool Admission::known(const QString& address, Clock now) const {
    const auto it = known_.constFind(address);
    return it != known_.constEnd() && now - *it <= kKnownFor;
}

} // namespace quorvane::remote
