// SPDX-License-Identifier: GPL-3.0-or-later
// The pre-flash time reader against a regular expression: "h:m:s" with one or two ASCII digits a
// field and a valid time of day, nothing before or after.
#include "core/count.h"
#include "fuzzing.h"

#include <QRegularExpression>

#include <string>

using namespace quorvane;
using namespace quorvane::fuzz;

namespace {

std::optional<int> oracle(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2})\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int h = match.captured(1).toInt();
    const int m = match.captured(2).toInt();
    const int s = match.captured(3).toInt();
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600 + m * 60 + s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    // Two texts, split at the first '|'; read as UTF-16 when the first byte is odd, so that
    // digits of other scripts and lone surrogates come along too.
    const bool wide = (in.take<std::uint8_t>() & 1) != 0;
    auto text = [&](std::string_view bytes) {
        if (!wide)
            return latin1(bytes);
        std::u16string units(bytes.size() / 2, u'\0');
        std::memcpy(units.data(), bytes.data(), units.size() * 2);
        return QString::fromStdU16String(units);
    };
    const QString first = text(in.takeText(SIZE_MAX, '|'));
    const QString second = text(in.rest());

    const std::optional<int> read = readTimeOfDay(first);
    check(read == oracle(first), "h:m:s read as the pattern says", first);
    check(preFlashMatches(first, second) == (read && read == readTimeOfDay(second)),
          "pre-flash matches the same time of day", first + u'|' + second);
    return 0;
}
