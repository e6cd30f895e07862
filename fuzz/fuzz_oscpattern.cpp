// SPDX-License-Identifier: GPL-3.0-or-later
// OSC address patterns against addresses: bounded time whatever the pattern (libFuzzer's timeout
// catches a blow-up), and the plain cases agree with plain comparison.
#include "fuzzing.h"
#include "remote/oscpattern.h"

using namespace quorvane;
using namespace quorvane::fuzz;
using namespace quorvane::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const std::string_view p = bytes.takeText(kMaxOscAddress + 8, '\n');
    const std::string_view a = bytes.rest();
    const QByteArrayView pattern(p.data(), qsizetype(p.size()));
    const QByteArrayView address(a.data(), qsizetype(a.size()));
    const bool matches = oscPatternMatches(pattern, address);
    if (pattern.size() > kMaxOscAddress || address.size() > kMaxOscAddress) {
        check(!matches, "an over-long pattern or address matched");
        return 0;
    }
    if (!isOscPattern(pattern))
        check(matches == (pattern == address), "a plain address matched another");
    // Every pattern character stays within one part of the address (sets and choices may hold a
    // slash of their own).
    if (matches && !pattern.contains('{') && !pattern.contains('['))
        check(pattern.count('/') == address.count('/'), "a match across a slash");
    if (!isOscPattern(address))
        check(oscPatternMatches(address, address), "an address does not match itself");
    return 0;
}
