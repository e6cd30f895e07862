// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/alarmtone.h"
#include "core/wavreader.h"

#include <QTest>
#include <QtEndian>
#include <cmath>
#include <limits>

using namespace quorvane;

namespace {

// Fields of the 'fmt ' chunk body. The defaults describe 16-bit mono at 44100 Hz with tag 1, the
// PCM tag. The float rows use tag 3.
struct Fmt {
    quint16 tag = 1;
    quint16 channels = 1;
    quint32 rate = 44100;
    quint16 bits = 16;
    // Any non-negative value is written unchanged. Rows use this to store a block size that
    // disagrees with channels and bits.
    int blockAlign = -1; // -1: channels * bits / 8
};

// Writes exactly sizeof(T) bytes in little-endian order. The float and double rows rely on this
// for their sample bytes too.
template <typename T>
QByteArray le(T v) {
    QByteArray b(sizeof(T), '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Chunk id of exactly four bytes, then the 32-bit body length, then the body. A body of odd length
// gets one zero pad byte that the length field does not count. Example: "abc" gives a 12-byte
// chunk whose length field says 3.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray c = QByteArray(id, 4) + le<quint32>(quint32(body.size())) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

QByteArray fmtBody(const Fmt& f) {
    // Byte rate is rate times block align. For the defaults, align is 1 * 16 / 8 = 2 and the byte
    // rate is 88200.
    const int align = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
    return le<quint16>(f.tag) + le<quint16>(f.channels) + le<quint32>(f.rate) +
           le<quint32>(f.rate * quint32(align)) + le<quint16>(quint16(align)) + le<quint16>(f.bits);
}

// The extensible header: the real format in the first two bytes of the sub-format GUID.
QByteArray extensibleBody(quint16 realTag, quint16 channels, quint16 bits) {
    // 0xFFFE is the extensible format tag. The extra fields add 24 bytes to the 16-byte base, for
    // 40 bytes in all. The channel mask is 3 for two channels and 4 otherwise. After the real tag,
    // the GUID bytes are passed through as given.
    Fmt f{0xFFFE, channels, 48000, bits};
    return fmtBody(f) + le<quint16>(22) + le<quint16>(bits) + le<quint32>(channels == 2 ? 3 : 4) +
           le<quint16>(realTag) + QByteArray::fromHex("000000001000800000aa00389b71");
}

QByteArray riff(const QByteArray& chunks) {
    // The RIFF size counts "WAVE" plus every chunk, that is, the file length minus the 8-byte RIFF
    // header.
    return "RIFF" + le<quint32>(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

QByteArray wav(const Fmt& f, const QByteArray& data) {
    // The simplest layout: fmt first, then data, with nothing else.
    return riff(chunk("fmt ", fmtBody(f)) + chunk("data", data));
}

QByteArray s16(std::initializer_list<qint16> values) {
    // Each value becomes two little-endian bytes, so n values make 2n data bytes.
    QByteArray b;
    for (qint16 v : values)
        b += le(v);
    return b;
}

} // namespace

class TestWavReader final : public QObject {
    Q_OBJECT

private slots:
    // Expected samples are floats in [-1, 1], kept interleaved across channels. In the 16-bit
    // rows, -32768 maps to -1.0 and 16384 to 0.5, i.e. each value divided by 32768.
    void reads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QList<float>>("samples");
        const QList<float> s16Expected{-1.0f, 0.0f, 0.5f};
        // 8-bit samples are unsigned with 128 as zero: (byte - 128) / 128. So 0 gives -1, 128
        // gives 0 and 255 gives 127/128.
        QTest::newRow("8-bit is unsigned") << wav({1, 1, 8000, 8}, QByteArray("\x00\x80\xff", 3)) << 8000 << 1
                                           << QList<float>{-1.0f, 0.0f, 127.0f / 128};
        QTest::newRow("16-bit") << wav({}, s16({-32768, 0, 16384})) << 44100 << 1 << s16Expected;
        // Two frames, (-1, 0.5) and (0, 0.25), come back in file order without being split per
        // channel.
        QTest::newRow("16-bit stereo 22050") << wav({1, 2, 22050, 16}, s16({-32768, 16384, 0, 8192})) << 22050
                                             << 2 << QList<float>{-1.0f, 0.5f, 0.0f, 0.25f};
        // The 24-bit and 32-bit rows must read as the same -1, 0 and 0.5 as the 16-bit row.
        QTest::newRow("24-bit") << wav({1, 1, 96000, 24}, QByteArray::fromHex("000080"
                                                                              "000000"
                                                                              "000040"))
                                << 96000 << 1 << s16Expected;
        QTest::newRow("32-bit") << wav({1, 1, 48000, 32}, QByteArray::fromHex("00000080"
                                                                              "00000000"
                                                                              "00000040"))
                                << 48000 << 1 << s16Expected;
        // Float samples outside [-1, 1] are clamped (-2 becomes -1) and NaN becomes 0.
        QTest::newRow("float, out of range and NaN tamed")
            << wav({3, 1, 44100, 32}, le(0.5f) + le(-2.0f) + le(std::numeric_limits<float>::quiet_NaN()))
            << 44100 << 1 << QList<float>{0.5f, -1.0f, 0.0f};
        // 64-bit float samples are narrowed to float. Both values fit exactly.
        QTest::newRow("64-bit float")
            << wav({3, 1, 44100, 64}, le(-0.25) + le(1.0)) << 44100 << 1 << QList<float>{-0.25f, 1.0f};
        // The format is taken from the real tag inside the extensible header, and the rate from
        // its base part (48000).
        QTest::newRow("extensible PCM")
            << riff(chunk("fmt ", extensibleBody(1, 2, 16)) + chunk("data", s16({16384, 0}))) << 48000 << 2
            << QList<float>{0.5f, 0.0f};
        // The odd-length LIST chunk must be skipped along with its pad byte to reach data. Data
        // before fmt must still decode, so both chunks are found before samples are read.
        QTest::newRow("odd chunk padded, data before fmt")
            << riff(chunk("LIST", "abc") + chunk("data", s16({16384})) + chunk("fmt ", fmtBody({}))) << 44100
            << 1 << QList<float>{0.5f};
        // The three spare bytes cannot fill a 4-byte stereo frame and are dropped, leaving one
        // frame.
        QTest::newRow("partial last frame dropped")
            << wav({1, 2, 44100, 16}, s16({16384, 0}) + QByteArray("\x01\x02\x03", 3)) << 44100 << 2
            << QList<float>{0.5f, 0.0f};
        // Bytes after the length the RIFF header gives are not read as chunks.
        QTest::newRow("trailing bytes after RIFF ignored")
            << wav({}, s16({16384})) + "junk" << 44100 << 1 << QList<float>{0.5f};
    }
    void reads() {
        QFETCH(QByteArray, file);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QList<float>, samples);
        // A successful read must leave the error empty. The float comparison is exact, so each
        // expected value must be reachable exactly.
        const WavReading r = readWav(file);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.sound.rate, rate);
        QCOMPARE(r.sound.channels, channels);
        QCOMPARE(QList<float>(r.sound.samples.begin(), r.sound.samples.end()), samples);
    }

    void refuses_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        // Header is 44 bytes (RIFF 12, fmt chunk 24, data header 8) plus 8 data bytes, 52 in all.
        // So offset 4 holds the RIFF size and offset 40 the data size.
        const QByteArray good = wav({}, s16({1, 2, 3, 4}));
        QByteArray riffTooLong = good;
        // Writes the whole file length into the RIFF size, 8 more than the file holds after that
        // header.
        qToLittleEndian<quint32>(quint32(good.size()), riffTooLong.data() + 4);
        QByteArray dataTooLong = good;
        qToLittleEndian<quint32>(0x7fffff00, dataTooLong.data() + 40);
        // Overrunning the file by less than a chunk header: 8 bytes of samples are there.
        QByteArray dataOneOver = good;
        // The 8 sample bytes are present but 9 are claimed. The message must name both numbers.
        qToLittleEndian<quint32>(9, dataOneOver.data() + 40);
        QByteArray dataSevenOver = good;
        // Overruns the file by 7 bytes, still less than a chunk header.
        qToLittleEndian<quint32>(15, dataSevenOver.data() + 40);
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("shorter than a header") << QByteArray("RIFF\0\0", 6) << "not a RIFF/WAVE";
        QTest::newRow("not RIFF") << QByteArray("RIFX").append(good.mid(4)) << "not a RIFF/WAVE";
        QTest::newRow("not WAVE") << QByteArray(good).replace(8, 4, "AVI ") << "not a RIFF/WAVE";
        // Cutting at 44 keeps the data chunk header but not its samples. The RIFF size then
        // exceeds the 36 bytes left after the RIFF header, and that is the reason expected.
        QTest::newRow("header only") << good.left(44) << "header claims";
        QTest::newRow("truncated") << good.left(good.size() - 2) << "header claims";
        QTest::newRow("RIFF size beyond the file") << riffTooLong << "header claims";
        QTest::newRow("data size beyond the file") << dataTooLong << "chunk 'data' claims";
        QTest::newRow("data one byte beyond the file")
            << dataOneOver << "chunk 'data' claims 9 bytes, 8 are left";
        QTest::newRow("data seven bytes beyond the file") << dataSevenOver << "chunk 'data' claims 15 bytes";
        QTest::newRow("no format") << riff(chunk("data", s16({1}))) << "no format";
        QTest::newRow("no data") << riff(chunk("fmt ", fmtBody({}))) << "no data";
        QTest::newRow("empty data") << wav({}, {}) << "no samples";
        // One 16-bit sample in a two-channel file is less than one 4-byte frame.
        QTest::newRow("less than a frame") << wav({1, 2, 44100, 16}, s16({1})) << "no samples";
        // 14 bytes is less than the 16-byte base format body.
        QTest::newRow("format too short")
            << riff(chunk("fmt ", fmtBody({}).left(14)) + chunk("data", s16({1}))) << "too short";
        // 30 of the 40 extensible bytes: past the base part but short of the real tag.
        QTest::newRow("extensible too short")
            << riff(chunk("fmt ", extensibleBody(1, 1, 16).left(30)) + chunk("data", s16({1})))
            << "too short";
        // Block align is given as 2 so that only the channel count is wrong.
        QTest::newRow("zero channels") << wav({1, 0, 44100, 16, 2}, s16({1})) << "0 channels";
        QTest::newRow("three channels") << wav({1, 3, 44100, 16}, s16({1, 2, 3})) << "3 channels";
        QTest::newRow("rate 0") << wav({1, 1, 0, 16}, s16({1})) << "rate of 0 Hz";
        // The message must show the rate as an unsigned number, 4294967295.
        QTest::newRow("rate 4 GHz") << wav({1, 1, 0xffffffff, 16}, s16({1})) << "rate of 4294967295 Hz";
        // Block align 2 keeps the header consistent apart from the bit depth.
        QTest::newRow("12-bit") << wav({1, 1, 44100, 12, 2}, s16({1})) << "12-bit PCM";
        QTest::newRow("16-bit float") << wav({3, 1, 44100, 16}, s16({1})) << "16-bit float";
        QTest::newRow("ADPCM") << wav({2, 1, 44100, 4, 1}, s16({1})) << "format 2";
        // Two 16-bit channels need 4 bytes per frame, but the header says 2.
        QTest::newRow("block size lies") << wav({1, 2, 44100, 16, 2}, s16({1, 2})) << "block size 2";
        // Appends a chunk whose id holds line-break and NUL bytes and claims 99 bytes. The RIFF
        // size is set to cover those 8 extra bytes. The error must print the id with '?' in place
        // of unprintable bytes.
        QTest::newRow("control bytes in a chunk id")
            << QByteArray(good)
                   .append(QByteArray("\n\r\0x", 4) + le<quint32>(99))
                   .replace(4, 4, le<quint32>(quint32(good.size())))
            << "chunk '??";
    }
    void refuses() {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const WavReading r = readWav(file);
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
        // Whatever the file holds, the message stays on one line.
        QVERIFY(!r.error.contains(QLatin1Char('\n')) && !r.error.contains(QLatin1Char('\r')));
        // A refused file must leave no samples behind.
        QVERIFY(r.sound.samples.empty());
    }

    // The built-in alarm goes through the same reader.
    void builtInAlarm() {
        const WavReading r = readWav(alarmWav());
        QCOMPARE(r.error, QString());
        QCOMPARE(r.sound.rate, kAlarmSampleRate);
        QCOMPARE(r.sound.channels, 1);
        // The built-in tone is mono and its frame count is rate * 5 / 4, i.e. one and a quarter
        // seconds.
        QCOMPARE(r.sound.frames(), std::size_t(kAlarmSampleRate * 5 / 4));
    }
};

// Unlike the other suites here, this one runs with a full application object.
QTEST_MAIN(TestWavReader)
#include "tst_wavreader.moc"
