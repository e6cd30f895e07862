// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/oscpacket.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace quorvane::remote {

namespace {

// Seconds from the NTP epoch (1900) to the Unix epoch (1970); OSC time tags count from the former.
constexpr double kNtpToUnixSeconds = 2208988800.0;
// Only this many bytes of a string argument are decoded; the rest is skipped.
constexpr qsizetype kMaxStringArgument = 256;

// A cursor over the packet's bytes. Each read checks what is left and returns nullopt rather than
// read past the end, and string and take leave the cursor on a four-byte boundary.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ >= bytes_.size(); }
    qsizetype left() const { return bytes_.size() - at_; }

    // A NUL-terminated string padded to four bytes.
    std::optional<QByteArrayView> string() {
        const qsizetype end = bytes_.indexOf('\0', at_);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView s = bytes_.sliced(at_, end - at_);
        // This skips the NUL and rounds up to four bytes. "/ab" ends at 3, giving (3+4)&~3 = 4,
        // while "/abc" ends at 4 and gives 8, because four characters need a NUL and therefore a
        // whole padding word.
        at_ = (end + 4) & ~qsizetype(3);
        // Padding that runs past the end means the packet was cut short.
        if (at_ > bytes_.size())
            return std::nullopt;
        return s;
    }

    template <typename T>
    std::optional<T> big() {
        if (left() < qsizetype(sizeof(T)))
            return std::nullopt;
        T value;
        // Copying with memcpy reads the raw bytes at any alignment before they are converted from
        // big-endian.
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += qsizetype(sizeof value);
        return qFromBigEndian(value);
    }

    std::optional<QByteArrayView> take(qsizetype n) {
        // A negative size, such as a blob's declared length, is refused here.
        if (n < 0 || n > left())
            return std::nullopt;
        const QByteArrayView v = bytes_.sliced(at_, n);
        // The cursor advances by the length rounded up to four, so 5 bytes move it 8.
        at_ += (n + 3) & ~qsizetype(3);
        if (at_ > bytes_.size())
            return std::nullopt;
        return v;
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// This reinterprets an integer's bits as a float or double of the same size, which the
// static_assert requires.
template <typename T>
T fromBits(auto bits) {
    static_assert(sizeof bits == sizeof(T));
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::optional<OscMessage> readMessage(QByteArrayView bytes, QString& why) {
    Reader r(bytes);
    const auto address = r.string();
    // The address must be a non-empty string that starts with '/'.
    if (!address || address->isEmpty() || address->front() != '/') {
        why = QStringLiteral("no address");
        return std::nullopt;
    }
    OscMessage m;
    m.address = address->toByteArray();
    // Without a type-tag string the bytes after the address cannot be read: no arguments.
    if (r.atEnd() || bytes[(address->size() + 4) & ~qsizetype(3)] != ',')
        return m;
    const auto tags = r.string();
    if (!tags) {
        why = QStringLiteral("type tags without end");
        return std::nullopt;
    }
    // The leading comma is not counted. Array brackets are counted, though they yield no argument.
    if (tags->size() - 1 > kMaxOscArguments) {
        why = QStringLiteral("too many arguments");
        return std::nullopt;
    }
    // Each tag reads its own bytes in turn; a tag whose bytes are missing leaves v empty.
    for (char tag : tags->sliced(1)) {
        std::optional<Value> v;
        switch (tag) {
        case 'i':
            if (const auto x = r.big<qint32>())
                v = static_cast<long long>(*x);
            break;
        case 'h':
            if (const auto x = r.big<qint64>())
                v = static_cast<long long>(*x);
            break;
        case 'f':
            if (const auto x = r.big<quint32>())
                v = static_cast<double>(fromBits<float>(*x));
            break;
        case 'd':
            if (const auto x = r.big<quint64>())
                v = fromBits<double>(*x);
            break;
        case 'c':
            if (const auto x = r.big<quint32>())
                v = QString(QChar(char16_t(*x < 128 ? *x : u'?')));
            break;
        case 's':
        case 'S':
            if (const auto s = r.string())
                v = QString::fromUtf8(s->first(std::min(s->size(), kMaxStringArgument)));
            break;
        case 'b':
            // A blob is a size and then that many bytes, padded; its contents are skipped and it
            // counts as a monostate argument.
            if (const auto size = r.big<qint32>(); size && r.take(*size))
                v = std::monostate{};
            break;
        case 't':
            if (r.big<quint64>())
                v = std::monostate{};
            break;
        case 'r':
        case 'm':
            if (r.big<quint32>())
                v = std::monostate{};
            break;
        case 'T':
            v = 1LL;
            break;
        case 'F':
            v = 0LL;
            break;
        case 'N':
        case 'I':
            v = std::monostate{};
            break;
        case '[':
        case ']':
            continue; // an array's brackets take no bytes; its members count one by one
        default:
            why = QStringLiteral("unknown type tag");
            return std::nullopt;
        }
        // An empty v means the reader ran out of bytes for this tag.
        if (!v) {
            why = QStringLiteral("arguments cut short");
            return std::nullopt;
        }
        m.arguments.append(*v);
    }
    return m;
}

// Anything not starting with "#bundle" is read as one message stamped with the enclosing time tag.
// Bundles recurse with depth + 1, and kMaxOscDepth bounds how deep they may nest.
bool readElement(QByteArrayView bytes, quint64 timeTag, int depth, QList<OscTimed>& out, QString& why) {
    if (!bytes.startsWith("#bundle")) {
        auto m = readMessage(bytes, why);
        if (!m)
            return false;
        // The count is checked after the message is read, so a 65th message fails the whole
        // packet.
        if (out.size() >= kMaxOscMessages) {
            why = QStringLiteral("too many messages");
            return false;
        }
        out.append({timeTag, std::move(*m)});
        return true;
    }
    if (depth >= kMaxOscDepth) {
        why = QStringLiteral("bundles nested too deep");
        return false;
    }
    Reader r(bytes);
    const auto head = r.string();
    const auto tag = r.big<quint64>();
    if (!head || *head != "#bundle" || !tag) {
        why = QStringLiteral("bundle without time tag");
        return false;
    }
    // A bundle inside another is due no earlier than the outer one.
    const quint64 due = *tag == kOscNow ? timeTag : std::max(*tag, timeTag);
    while (!r.atEnd()) {
        const auto size = r.big<qint32>();
        // Each element carries a big-endian size that must be positive and a multiple of four,
        // matching the padding of its contents.
        if (!size || *size <= 0 || *size % 4 != 0) {
            why = QStringLiteral("bundle element of a bad size");
            return false;
        }
        const auto element = r.take(*size);
        if (!element) {
            why = QStringLiteral("bundle element cut short");
            return false;
        }
        // The first failure stops the whole walk; out may hold earlier messages, which
        // readOscPacket then discards.
        if (!readElement(*element, due, depth + 1, out, why))
            return false;
    }
    return true;
}

// This always adds one to four NULs, so the terminating NUL is included: a size of 3 gets 1, and a
// size of 4 gets 4.
void appendPadded(QByteArray& out, QByteArrayView s) {
    out.append(s);
    out.append(4 - s.size() % 4, '\0');
}

} // namespace

// The outermost level starts at kOscNow. A malformed packet returns an empty list and, if why is
// given, the reason.
QList<OscTimed> readOscPacket(QByteArrayView packet, QString* why) {
    QList<OscTimed> out;
    QString reason;
    if (packet.size() % 4 != 0)
        reason = QStringLiteral("size not a multiple of 4");
    else if (!readElement(packet, kOscNow, 0, out, reason))
        out.clear();
    if (why)
        *why = reason;
    return out;
}

double oscTimeToEpochMs(quint64 timeTag) {
    // The high 32 bits are seconds and the low 32 bits a fraction of one. A tag of 2208988800<<32
    // gives 0 ms, and a low word of 0x80000000 adds 500 ms.
    const double seconds = double(timeTag >> 32) - kNtpToUnixSeconds;
    return seconds * 1000.0 + double(timeTag & 0xffffffffu) * 1000.0 / 4294967296.0;
}

quint64 epochMsToOscTime(double ms) {
    // Flooring keeps the fraction within 0 to 1, even for negative ms. For example, 1500 ms gives
    // seconds 1 and a fraction of 0.5, so the result is (2208988801<<32) | 0x80000000.
    const double seconds = std::floor(ms / 1000.0);
    const double fraction = (ms - seconds * 1000.0) / 1000.0;
    return (quint64(seconds + kNtpToUnixSeconds) << 32) | quint64(fraction * 4294967296.0);
}

// Only long long and QString values are written; other values get neither a tag nor data. Ints are
// narrowed to 32 bits.
QByteArray writeOscMessage(QByteArrayView address, const QList<Value>& arguments) {
    QByteArray out;
    appendPadded(out, address);
    QByteArray tags = ",";
    QByteArray data;
    for (const Value& v : arguments) {
        if (const auto* i = std::get_if<long long>(&v)) {
            tags += 'i';
            const qint32 big = qToBigEndian(qint32(*i));
            data.append(reinterpret_cast<const char*>(&big), sizeof big);
        } else if (const auto* s = std::get_if<QString>(&v)) {
            tags += 's';
            // NULs inside the string are removed so that the padding's NUL ends it.
            appendPadded(data, s->toUtf8().replace('\0', ""));
        }
    }
    // The tag string is written even with no arguments, as "," padded to four bytes.
    appendPadded(out, tags);
    out.append(data);
    return out;
}

} // namespace quorvane::remote
