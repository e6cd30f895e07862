// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every command read from any transport must hold, whatever bytes it came from.

#include "fuzzing.h"
#include "remote/command.h"

#include <QList>

namespace quorvane::fuzz {

// Applies every rule to the one command; the name, text and control-character rules hold for any
// verb.
inline void checkCommand(const remote::Command& c) {
    using remote::Verb;
    if (c.verb == Verb::Set && !c.until)
        check(c.seconds >= 0 && c.seconds <= remote::kMaxSeconds, "set out of range");
    // An until is a time of day in seconds, so 23:59:59 is 86399, the largest allowed; only Set
    // may carry one.
    if (c.until)
        check(c.verb == Verb::Set && *c.until >= 0 && *c.until < 86400, "until out of the day");
    // Add may take time away, so its range is symmetric about zero.
    if (c.verb == Verb::Add)
        check(c.seconds >= -remote::kMaxSeconds && c.seconds <= remote::kMaxSeconds, "add out of range");
    check(c.timer.size() <= remote::kMaxTimerName, "a long timer name");
    check(c.verb == Verb::Message || c.text.isEmpty(), "text on a command that takes none");
    // Length counts code points, so a surrogate pair counts once.
    check(c.text.toUcs4().size() <= remote::kMaxMessageText, "a message over its length", c.text);
    check(c.text == c.text.trimmed(), "a message with space at its ends");
    for (uint p : c.text.toUcs4())
        check(QChar::category(char32_t(p)) != QChar::Other_Control, "a control character in a message");
}

} // namespace quorvane::fuzz
