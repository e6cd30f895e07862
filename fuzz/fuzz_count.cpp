// SPDX-License-Identifier: GPL-3.0-or-later
// The count: entry numbers to a value, the value to its time text, one step of the tick, the end
// test, and the plan of a series of ticks.
#include "core/count.h"
#include "fuzzing.h"

#include <algorithm>

using namespace quorvane;
using namespace quorvane::fuzz;
using namespace std::chrono_literals;

namespace {

void checkTimeText(int value) {
    const QString text = timeTextOf(value);
    check(text.size() == 8 && text[2] == u':' && text[5] == u':', "hh:nn:ss", text);
    const std::optional<int> back = readTimeOfDay(text);
    check(back == value % 86400, "the text reads back as the value's time of day", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const EntryNumbers entry{in.take<std::int16_t>(), in.take<std::int16_t>(), in.take<std::int16_t>()};
    const int value = countValueOf(entry);
    const long long total = entry.hours * 3600LL + entry.minutes * 60LL + entry.seconds;
    check(value == std::max(0LL, total), "value is the seconds of the entry, never negative");
    checkTimeText(value);

    const std::uint8_t choice = in.take<std::uint8_t>();
    const DigitCount digits = choice % 3 == 0   ? DigitCount::Two
                              : choice % 3 == 1 ? DigitCount::Four
                                                : DigitCount::Six;
    const CountMode mode = (choice & 4) != 0 ? CountMode::Up : CountMode::Down;

    // A few ticks as the panel makes them: the end test on the value before the step, then one
    // second of the day forward or back on the text.
    int current = value;
    for (int tick = 0; tick < 4; ++tick) {
        const bool ended = countEnded(digits, current);
        const QString text = timeTextOf(current);
        check(ended == (digits == DigitCount::Six ? text == u"00:00:00" : text.mid(3) == u"00:00"),
              "ends exactly on a whole hour (two and four digits) or day (six)", text);
        if (ended && mode == CountMode::Down)
            break; // the panel stops here; the value never goes below zero
        const int next = stepCount(current, mode);
        check(next == current + (mode == CountMode::Up ? 1 : -1), "one second a step");
        checkTimeText(next);
        const int step = (*readTimeOfDay(timeTextOf(next)) - *readTimeOfDay(text) + 86400) % 86400;
        check(step == (mode == CountMode::Up ? 1 : 86399), "the text moves by one second");
        current = next;
    }

    // Ticks on a clock since boot (up to ~35 years of milliseconds), however late this one is.
    const auto start = std::chrono::milliseconds(in.take<std::uint64_t>() % (1ULL << 40));
    const auto now = start + std::chrono::milliseconds(in.take<std::uint64_t>() % (1ULL << 36));
    const std::int64_t elapsed = (now - start) / 1s;
    const std::int64_t done = std::min<std::int64_t>(in.take<std::uint32_t>(), elapsed + 1);
    const TickPlan plan = planTicks(start, now, done);
    check(plan.due >= 0 && done + plan.due >= elapsed, "every tick due by now is stepped");
    check(plan.due <= std::max<std::int64_t>(0, elapsed - done), "no tick ahead of its time");
    check(plan.wait >= 1ms && plan.wait <= 1000ms + (done > elapsed ? 1000ms : 0ms),
          "next tick within a second");
    check(now + plan.wait == start + std::chrono::seconds(done + plan.due + 1),
          "next tick on the series' clock");
    return 0;
}
