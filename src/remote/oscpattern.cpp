// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscpattern.h"

#include <vector>

namespace quorvane::remote {

namespace {

// A match of pattern[p..] against address[n..], each pair (p, n) tried once: `*` and `{…}`
// cannot make it exponential.
class Matcher {
public:
    Matcher(QByteArrayView pattern, QByteArrayView address)
        : pattern_(pattern), address_(address),
          seen_(std::size_t((pattern.size() + 1) * (address.size() + 1)), kUnknown) {}

    bool match(qsizetype p, qsizetype n) {
        // Cells are laid out row by row: the pattern position selects the row and the address
        // position the column.
        auto& known = seen_[std::size_t(p * (address_.size() + 1) + n)];
        if (known == kUnknown)
            known = compute(p, n) ? kYes : kNo;
        return known == kYes;
    }

private:
    static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

    // This checks for one address character that is not '/', which is what each wildcard consumes.
    bool single(qsizetype n) const { return n < address_.size() && address_[n] != '/'; }

    bool compute(qsizetype p, qsizetype n) {
        const qsizetype P = pattern_.size();
        // The end of the pattern matches only the end of the address.
        if (p == P)
            return n == address_.size();
        switch (pattern_[p]) {
        case '*':
            // A star either matches nothing more here, or takes one non-slash character and stays
            // on the star.
            return match(p + 1, n) || (single(n) && match(p, n + 1));
        case '?':
            return single(n) && match(p + 1, n + 1);
        case '[': {
            qsizetype q = p + 1;
            const bool negated = q < P && pattern_[q] == '!';
            if (negated)
                ++q;
            const qsizetype close = pattern_.indexOf(']', q);
            if (close < 0 || !single(n))
                return false;
            const char c = address_[n];
            bool in = false;
            for (qsizetype i = q; i < close; ++i) {
                // A range needs a character on each side of '-' before the ']'. In "[a-]" the '-'
                // is last, so 'a' and '-' are matched literally.
                if (i + 2 < close && pattern_[i + 1] == '-') {
                    in = in || (c >= pattern_[i] && c <= pattern_[i + 2]);
                    i += 2;
                } else {
                    in = in || c == pattern_[i];
                }
            }
            // A negated set matches when the character is not in the set.
            return in != negated && match(close + 1, n + 1);
        }
        case '{': {
            const qsizetype close = pattern_.indexOf('}', p + 1);
            if (close < 0)
                return false;
            // Choices run from comma to comma up to the '}'. An empty choice, as in "{,x}",
            // matches the empty string.
            for (qsizetype start = p + 1; start <= close;) {
                qsizetype end = pattern_.indexOf(',', start);
                if (end < 0 || end > close)
                    end = close;
                const QByteArrayView choice = pattern_.sliced(start, end - start);
                if (address_.sliced(n).startsWith(choice) && match(close + 1, n + choice.size()))
                    return true;
                start = end + 1;
            }
            return false;
        }
        default:
            return n < address_.size() && address_[n] == pattern_[p] && match(p + 1, n + 1);
        }
    }

    QByteArrayView pattern_;
    QByteArrayView address_;
    std::vector<char> seen_;
};

} // namespace

bool isOscPattern(QByteArrayView address) {
    for (char c : address)
        if (c == '?' || c == '*' || c == '[' || c == ']' || c == '{' || c == '}')
            return true;
    return false;
}

bool oscPatternMatches(QByteArrayView pattern, QByteArrayView address) {
    // Over-long input is refused before the table is allocated.
    if (pattern.size() > kMaxOscAddress || address.size() > kMaxOscAddress)
        return false;
    return Matcher(pattern, address).match(0, 0);
}

} // namespace quorvane::remote
