// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wavreader.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace quorvane {

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatFloat = 3;
constexpr quint16 kFormatExtensible = 0xFFFE;
// Rates outside 8000..192000 are refused in readFormat.
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// The fmt chunk fields readWav needs; blockAlign is the bytes in one frame of all channels.
struct Format {
    bool isFloat = false;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
};

// The fmt chunk's body, or why it is unusable.
std::optional<Format> readFormat(QByteArrayView body, QString& error) {
    // The fixed part of a fmt chunk is 16 bytes: tag, channels, rate, byte rate, block align and
    // bits.
    if (body.size() < 16) {
        error = QStringLiteral("format chunk of %1 bytes is too short").arg(body.size());
        return std::nullopt;
    }
    const char* p = body.data();
    quint16 tag = u16(p);
    if (tag == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (body.size() < 40) {
            error = QStringLiteral("extensible format chunk of %1 bytes is too short").arg(body.size());
            return std::nullopt;
        }
        tag = u16(p + 24);
    }
    Format f;
    f.channels = u16(p + 2);
    // Capping at kMaxRate + 1 before narrowing keeps a huge 32-bit rate from wrapping to a
    // negative int, and the range check below still refuses it.
    f.rate = static_cast<int>(std::min<quint32>(u32(p + 4), kMaxRate + 1));
    f.blockAlign = u16(p + 12);
    f.bits = u16(p + 14);
    f.isFloat = tag == kFormatFloat;
    if (tag != kFormatPcm && tag != kFormatFloat) {
        error = QStringLiteral("sample format %1 is neither PCM nor float").arg(tag);
        return std::nullopt;
    }
    if (f.channels < 1 || f.channels > 2) {
        error = QStringLiteral("%1 channels (1 or 2 are played)").arg(f.channels);
        return std::nullopt;
    }
    if (f.rate < kMinRate || f.rate > kMaxRate) {
        // The message reports the rate as written, not the capped value.
        error = QStringLiteral("rate of %1 Hz is out of range").arg(u32(p + 4));
        return std::nullopt;
    }
    const bool bitsOk = f.isFloat ? (f.bits == 32 || f.bits == 64)
                                  : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bitsOk) {
        error = QStringLiteral("%1-bit %2 samples are not played")
                    .arg(f.bits)
                    .arg(f.isFloat ? QLatin1String("float") : QLatin1String("PCM"));
        return std::nullopt;
    }
    // Stereo 24-bit needs 6. Because channels is at least 1 and bits at least 8, this also
    // guarantees blockAlign is never zero. That keeps the frame count in readWav defined and its
    // per-sample stepping inside the data chunk.
    if (f.blockAlign != f.channels * f.bits / 8) {
        error = QStringLiteral("block size %1 does not fit %2 channels of %3 bits")
                    .arg(f.blockAlign)
                    .arg(f.channels)
                    .arg(f.bits);
        return std::nullopt;
    }
    return f;
}

// Reads one sample of f's format at p, which must hold bits / 8 bytes, as a value in -1..1.
float sampleAt(const char* p, const Format& f) {
    double v = 0;
    if (f.isFloat) {
        if (f.bits == 32) {
            float x;
            std::memcpy(&x, p, sizeof x);
            v = qFromLittleEndian(x);
        } else {
            double x;
            std::memcpy(&x, p, sizeof x);
            v = qFromLittleEndian(x);
        }
        // NaN and infinity become silence; finite values out of range are clamped at the end.
        if (!std::isfinite(v))
            v = 0;
    } else {
        switch (f.bits) {
        case 8: // unsigned, centred on 128
            // 0 gives -1, 128 gives 0, 255 gives 127/128.
            v = (static_cast<unsigned char>(*p) - 128) / 128.0;
            break;
        case 16:
            v = qFromLittleEndian<qint16>(p) / 32768.0;
            break;
        case 24: {
            // The three bytes fill the top 24 bits of a 32-bit word so the third byte's high bit
            // becomes the sign. Bytes 00 00 80 give 0x80000000, which is -1.
            const auto x = static_cast<qint32>(static_cast<quint32>(static_cast<unsigned char>(p[0])) << 8 |
                                               static_cast<quint32>(static_cast<unsigned char>(p[1])) << 16 |
                                               static_cast<quint32>(static_cast<unsigned char>(p[2])) << 24);
            v = x / 2147483648.0;
            break;
        }
        default:
            v = qFromLittleEndian<qint32>(p) / 2147483648.0;
            break;
        }
    }
    return static_cast<float>(std::clamp(v, -1.0, 1.0));
}

// A chunk id for a message: random bytes must not break the line.
QString chunkName(const char* id) {
    // Bytes outside printable ASCII show as '?'.
    QString name;
    for (int i = 0; i < 4; ++i)
        name += (id[i] >= 0x20 && id[i] < 0x7f) ? QChar::fromLatin1(id[i]) : QLatin1Char('?');
    return name;
}

} // namespace

WavReading readWav(QByteArrayView file) {
    WavReading out;
    // Stores the reason and returns the reading with an empty sound.
    auto refuse = [&out](const QString& why) {
        out.error = why;
        return out;
    };
    // The smallest acceptable header is 12 bytes: "RIFF", a size, "WAVE".
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return refuse(file.isEmpty() ? QStringLiteral("the file is empty")
                                     : QStringLiteral("not a RIFF/WAVE file"));
    // The RIFF size counts the bytes after its first 8, and widening to qint64 keeps the addition
    // from wrapping. Bytes past riffEnd are ignored.
    const qint64 riffEnd = 8 + qint64(u32(file.data() + 4));
    if (riffEnd > file.size())
        return refuse(
            QStringLiteral("the header claims %1 bytes, the file has %2").arg(riffEnd).arg(file.size()));

    std::optional<Format> format;
    QByteArrayView data;
    bool haveData = false;
    // A chunk is read only while its 8-byte id and size fit before riffEnd; fmt and data may come
    // in either order.
    for (qint64 at = 12; at + 8 <= riffEnd;) {
        const char* chunk = file.data() + at;
        const qint64 size = u32(chunk + 4);
        const qint64 bodyAt = at + 8;
        // A chunk body that would run past riffEnd refuses the whole file.
        if (size > riffEnd - bodyAt)
            return refuse(QStringLiteral("chunk '%1' claims %2 bytes, %3 are left")
                              .arg(chunkName(chunk))
                              .arg(size)
                              .arg(riffEnd - bodyAt));
        const QByteArrayView body = file.sliced(bodyAt, size);
        // Only the first fmt and first data chunk are used; repeats and other chunk ids are
        // stepped over.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !format) {
            QString why;
            format = readFormat(body, why);
            if (!format)
                return refuse(why);
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            data = body;
            haveData = true;
        }
        // A pad byte that would pass riffEnd just ends the loop.
        at = bodyAt + size + (size & 1); // chunks are padded to even sizes
    }
    if (!format)
        return refuse(QStringLiteral("no format chunk"));
    if (!haveData)
        return refuse(QStringLiteral("no data chunk"));
    // 10 data bytes of 16-bit stereo (blockAlign 4) give 2 frames.
    const qsizetype frames = data.size() / format->blockAlign; // a partial last frame is dropped
    if (frames == 0)
        return refuse(QStringLiteral("no samples"));

    // Bytes per sample. The loop reads frames × channels samples, stepping this far each time.
    const int bytes = format->bits / 8;
    out.sound.rate = format->rate;
    out.sound.channels = format->channels;
    out.sound.samples.resize(std::size_t(frames) * std::size_t(format->channels));
    const char* p = data.data();
    for (float& sample : out.sound.samples) {
        sample = sampleAt(p, *format);
        p += bytes;
    }
    return out;
}

// Rounds down to whole frames and requires channels above zero for the division. 10 bytes in
// stereo give 4 samples, and 7 bytes in mono give 3.
PcmSound pcmFromS16(QByteArrayView samples, int rate, int channels) {
    PcmSound sound;
    sound.rate = rate;
    sound.channels = channels;
    const qsizetype count = samples.size() / 2 / channels * channels;
    sound.samples.resize(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        sound.samples[std::size_t(i)] =
            static_cast<float>(qFromLittleEndian<qint16>(samples.data() + 2 * i) / 32768.0);
    return sound;
}

} // namespace quorvane
