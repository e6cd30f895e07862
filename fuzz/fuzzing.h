// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the fuzz targets: reading typed values off the fuzzer's bytes, and failing loudly.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace quorvane::fuzz {

// A broken invariant is a finding: libFuzzer saves the input that led here.
[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail));
    std::abort();
}

inline void check(bool holds, const char* what, const QString& detail = {}) {
    if (!holds)
        fail(what, detail);
}

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        const std::size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    // Up to `max` bytes, or up to the next `stop` byte (which is consumed).
    std::string_view takeText(std::size_t max = SIZE_MAX, int stop = -1) {
        std::size_t n = 0;
        while (n < size_ && n < max && (stop < 0 || data_[n] != stop))
            ++n;
        const std::string_view text(reinterpret_cast<const char*>(data_), n);
        const std::size_t used = n < size_ && stop >= 0 && data_[n] == stop ? n + 1 : n;
        data_ += used;
        size_ -= used;
        return text;
    }

    std::string_view rest() { return takeText(); }
    bool empty() const { return size_ == 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

inline QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace quorvane::fuzz
