// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// OSC 1.0 address patterns: `?` one character, `*` any run of characters, `[abc]`, `[a-z]` and
// `[!a-z]` one character of (or not of) a set, `{start,stop}` one of the strings. None of them
// matches a `/`; every other character matches itself. Time and memory are bounded by the
// product of both lengths, whatever the pattern.

#include <QByteArrayView>

namespace quorvane::remote {

// Longer patterns or addresses match nothing.
inline constexpr qsizetype kMaxOscAddress = 256;

// Whether the address holds any of the pattern characters.
bool isOscPattern(QByteArrayView address);

// Whether the pattern matches the whole address. A malformed pattern (an unclosed `[` or `{`)
// matches nothing.
bool oscPatternMatches(QByteArrayView pattern, QByteArrayView address);

} // namespace quorvane::remote
