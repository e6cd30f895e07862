// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm as heard: the real sound engine against a real PulseAudio server with a null sink,
// recorded from the sink's monitor. The test runs its own server (harness session without one),
// so that it can take it away, bring it back and start with none.
#undef QT_NO_CAST_FROM_ASCII

#include "app/windows.h"
#include "core/alarmtone.h"
#include "core/timercount.h"
#include "fakeplatform.h"
#include "platform/pulsesound.h"
#include "timer/alarmplayer.h"
#include "timer/timerpanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <sys/stat.h>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;
constexpr double kHeard = -40;  // dBFS of a 10 ms window that counts as sound
constexpr double kSilent = -60; // ... and below which it counts as silence
// What the recording may lag behind the moment it is read: parec's 20 ms fragments and the pipe.
constexpr double kCaptureSlack = 0.040;

QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TMPDIR"); // the temporary folder under watch is ours alone
    return env;
}

QString runTool(const QStringList& command) {
    QProcess tool;
    tool.setProcessEnvironment(childEnvironment());
    tool.start(command.front(), command.mid(1));
    if (!tool.waitForFinished(10000))
        return QStringLiteral("(timed out)");
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The session's PulseAudio, started and killed by the test: a null sink "test_sink" on the
// socket the session's PULSE_SERVER names.
class SoundServer {
public:
    ~SoundServer() { kill(); }
    bool start() {
        const QString socket = qEnvironmentVariable("PULSE_SERVER").mid(int(std::strlen("unix:")));
        QDir().mkpath(QFileInfo(socket).path());
        server_.setProcessEnvironment(childEnvironment());
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "--disallow-exit",
                       "--use-pid-file=no", "--log-level=error", "-L", "module-null-sink sink_name=test_sink",
                       "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        return QTest::qWaitFor(
            [] {
                return runTool({"pactl", "info"}).contains("Default Sink: test_sink");
            },
            15000);
    }
    // As a crash would: no goodbye to the clients.
    void kill() {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.kill();
        server_.waitForFinished(5000);
    }

private:
    QProcess server_;
};

// parec on a sink's monitor: 16-bit mono, with the wall time of each read so that a place in the
// recording can be turned into a moment.
class Recorder {
public:
    explicit Recorder(const QString& sink = "test_sink") {
        parec_.setProcessEnvironment(childEnvironment());
        parec_.start("parec", {"-d", sink + ".monitor", "--raw", "--format=s16le", "--rate=44100",
                               "--channels=1", "--latency-msec=20"});
        clock_.start();
    }
    ~Recorder() {
        parec_.kill();
        parec_.waitForFinished();
    }
    bool ready() {
        return QTest::qWaitFor([this] { return position() > 0.05; }, 10000);
    }
    // Seconds recorded so far: "after this point" for the measures below.
    double position() {
        parec_.waitForReadyRead(0);
        data_ += parec_.readAllStandardOutput();
        lastRead_ = clock_.elapsed() / 1000.0;
        return double(data_.size() / 2) / kRate;
    }
    // Milliseconds on the recorder's clock at which the recording reached `seconds`, as last read.
    double momentOf(double seconds) { return (lastRead_ - (position() - seconds)) * 1000; }
    double elapsedMs() const { return double(clock_.elapsed()); }
    double level(double from, double to) const {
        const qsizetype n = data_.size() / 2;
        const qsizetype a = std::clamp(qsizetype(from * kRate), qsizetype(0), n);
        const qsizetype b = std::clamp(qsizetype(to * kRate), qsizetype(0), n);
        double sum = 0;
        for (qsizetype i = a; i < b; ++i) {
            const double s = qFromLittleEndian<qint16>(data_.constData() + 2 * i);
            sum += s * s;
        }
        if (b <= a || sum == 0)
            return -120;
        return std::max(-120.0, 10 * std::log10(sum / double(b - a) / (32768.0 * 32768.0)));
    }
    // Power of one frequency in [from, to) (Goertzel), to tell two tones apart.
    double power(double frequency, double from, double to) const {
        const qsizetype n = data_.size() / 2;
        const qsizetype a = std::clamp(qsizetype(from * kRate), qsizetype(0), n);
        const qsizetype b = std::clamp(qsizetype(to * kRate), qsizetype(0), n);
        const double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
        double s1 = 0, s2 = 0;
        for (qsizetype i = a; i < b; ++i) {
            const double s0 = qFromLittleEndian<qint16>(data_.constData() + 2 * i) + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - coeff * s1 * s2;
    }
    // Start of the first / last 10 ms window in [from, to) at or above the threshold; -1 if none.
    double firstSound(double from, double to, double threshold = kHeard) const {
        for (double t = from; t + 0.01 <= to; t += 0.01)
            if (level(t, t + 0.01) >= threshold)
                return t;
        return -1;
    }
    double lastSound(double from, double to, double threshold = kSilent) const {
        double last = -1;
        for (double t = from; t + 0.01 <= to; t += 0.01)
            if (level(t, t + 0.01) >= threshold)
                last = t;
        return last;
    }
    // Waits until `seconds` more have been recorded.
    bool record(double seconds) {
        const double until = position() + seconds;
        return QTest::qWaitFor([&] { return position() >= until; }, int(seconds * 1000) + 10000);
    }
    // The first sound from `from` on, waiting up to `timeoutMs` for it; -1 if none came.
    double waitForSound(double from, int timeoutMs) {
        double found = -1;
        (void)QTest::qWaitFor(
            [&] {
                found = firstSound(from, position());
                return found >= 0;
            },
            timeoutMs);
        return found;
    }

private:
    QProcess parec_;
    QByteArray data_;
    QElapsedTimer clock_;
    double lastRead_ = 0;
};

// A complete WAV file of a sine tone, 16-bit PCM.
QByteArray sineWav(double frequency, double seconds, int rate = kRate, int channels = 1) {
    const int frames = int(seconds * rate);
    QByteArray wav("RIFF....WAVEfmt ");
    auto put32 = [&wav](quint32 v) {
        wav.append(reinterpret_cast<const char*>(&v), 4);
    };
    auto put16 = [&wav](quint16 v) {
        wav.append(reinterpret_cast<const char*>(&v), 2);
    };
    put32(16);
    put16(1);
    put16(quint16(channels));
    put32(quint32(rate));
    put32(quint32(rate * channels * 2));
    put16(quint16(channels * 2));
    put16(16);
    wav.append("data");
    put32(quint32(frames * channels * 2));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put16(quint16(
                qint16(std::lround(0.5 * 32767 * std::sin(2 * std::numbers::pi * frequency * i / rate)))));
    const quint32 riff = quint32(wav.size() - 8);
    std::memcpy(wav.data() + 4, &riff, 4);
    return wav;
}

QString besideProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("alarm.wav");
}

void removeBesideProgram() {
    const QString path = besideProgram();
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir().rmdir(path);
    else
        QFile::remove(path);
}

// The sound engine warns from its own thread.
QStringList warnings;
std::mutex warningsMutex;
QtMessageHandler previousHandler = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) {
        const std::lock_guard guard(warningsMutex);
        warnings.append(message);
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Voluntary context switches of our sound threads: each is a wake-up after the thread slept.
long soundThreadSwitches() {
    long total = 0;
    for (const QFileInfo& task : QDir("/proc/self/task").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(task.filePath() + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "quorvane-sound")
            continue;
        QFile status(task.filePath() + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLong();
    }
    return total;
}

} // namespace

class TestAlarmSound final : public QObject {
    Q_OBJECT

    QTemporaryDir tempFolder_;
    SoundServer server_;

private slots:
    void initTestCase() {
        // Everything the program might leave behind lands here, where the end of the test looks.
        QVERIFY(tempFolder_.isValid());
        qputenv("TMPDIR", QFile::encodeName(tempFolder_.path()));
        QCOMPARE(QDir::tempPath(), QDir(tempFolder_.path()).canonicalPath());
        QVERIFY(server_.start());
    }
    void cleanupTestCase() {
        const QStringList left = QDir(tempFolder_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable("left in the temporary folder: " + left.join(' ')));
    }
    void init() {
        warnings.clear();
        previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void cleanup() {
        qInstallMessageHandler(previousHandler);
        removeBesideProgram();
    }

    // The panel's own calls, thirty times over: every alarm heard, every Stop silent at once.
    void alarmStopResetCycles() {
        QFile file(besideProgram());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(alarmWav());
        file.close();
        PulseSound sound;
        test::FakePlatform fake(sound);
        Windows windows(fake.platform());
        TimerPanel& panel = windows.panel({DigitCount::Six, WidthClass::W1024});
        Recorder rec;
        QVERIFY(rec.ready());
        double worstOnset = 0, worstSilence = 0;
        for (int cycle = 1; cycle <= 30; ++cycle) {
            panel.findChild<QLineEdit*>("Text3")->setText("1");
            panel.start();
            fake.advance(1s);
            panel.count().onCountTick();
            fake.advance(1s);
            const double end = rec.position();
            panel.count().onCountTick(); // the end of the count
            const double onset = rec.waitForSound(end, 3000);
            QVERIFY2(onset >= 0, qPrintable(QString("cycle %1: no alarm").arg(cycle)));
            worstOnset = std::max(worstOnset, onset - end);
            QVERIFY(rec.record(0.25));
            QVERIFY2(rec.level(onset, rec.position()) > -30,
                     qPrintable(QString("cycle %1: faint").arg(cycle)));

            const double stop = rec.position();
            QTest::mouseClick(panel.findChild<QPushButton*>("Command3"), Qt::LeftButton);
            QVERIFY(rec.record(0.3));
            const double last = rec.lastSound(stop, rec.position());
            const double silence = last < 0 ? 0 : last + 0.01 - stop;
            worstSilence = std::max(worstSilence, silence);
            QVERIFY2(silence <= 0.010 + kCaptureSlack,
                     qPrintable(QString("cycle %1: sound %2 ms after Stop").arg(cycle).arg(silence * 1000)));
            panel.reset();
        }
        qInfo("30 cycles: onset at most %.0f ms, silence after Stop at most %.0f ms (recording lag included)",
              worstOnset * 1000, worstSilence * 1000);
        QVERIFY(warnings.isEmpty());
    }

    // Each level of the volume table, as heard: a steady tone, its level against 0 dB.
    void volumeTable() {
        QFile file(besideProgram());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sineWav(500, 1.0));
        file.close();
        PulseSound sound;
        AlarmPlayer player(sound, nullptr);
        Recorder rec;
        QVERIFY(rec.ready());
        auto heardAt = [&](int level) {
            player.SetVolume(level);
            (void)rec.record(0.3); // what was mixed before the change
            const double from = rec.position();
            (void)rec.record(0.5);
            return rec.level(from, from + 0.5);
        };
        player.SetSoundFile("alarm.wav");
        QVERIFY(rec.waitForSound(0, 3000) >= 0);
        const double full = heardAt(0);
        QVERIFY(full > -12);
        // Slider value: level; the expected figures are the level in hundredths of a decibel.
        for (const auto& [slider, level] : {std::pair{10, -10}, {7, -400}, {4, -1500}, {0, -2400}}) {
            const double drop = heardAt(level) - full;
            qInfo("slider %d: %.2f dB", slider, drop);
            QVERIFY2(std::abs(drop - level / 100.0) <= 0.2,
                     qPrintable(QString("slider %1: %2 dB").arg(slider).arg(drop)));
        }
    }

    // No thread of ours wakes while nothing plays: not after an alarm, not after a beep.
    void quietWhileSilent() {
        PulseSound sound;
        AlarmPlayer player(sound, nullptr);
        player.SetSoundFile("missing.wav");
        QTest::qWait(300);
        player.SetMuted(true);
        sound.beep();
        // The beep plays out and its stream goes once the output has played it all.
        QVERIFY(QTest::qWaitFor(
            [] {
                return runTool({"pactl", "list", "short", "sink-inputs"}).isEmpty();
            },
            5000));
        QTest::qWait(200);
        const long before = soundThreadSwitches();
        QTest::qWait(2000);
        QCOMPARE(soundThreadSwitches(), before);
        QCOMPARE(warnings.filter("built-in").size(), 1);
    }

    // Every file the reader refuses: the built-in alarm, one warning, no wait, no crash. A
    // readable file is the control: its own tone, no warning.
    void damagedFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = sineWav(440, 0.5);
        QByteArray lying = good;
        const quint32 huge = 0x7fffff00;
        std::memcpy(lying.data() + 40, &huge, 4);
        QByteArray zeroChannels = good;
        zeroChannels[22] = 0;
        QByteArray random(4096, '\0');
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 7919 + 13) * 31 % 251);
        QTest::newRow("readable") << "file" << good;
        QTest::newRow("missing") << "none" << QByteArray();
        QTest::newRow("empty") << "file" << QByteArray();
        QTest::newRow("header only") << "file" << good.left(44);
        QTest::newRow("data size 2 GB") << "file" << lying;
        QTest::newRow("truncated") << "file" << good.left(good.size() / 2);
        QTest::newRow("random bytes") << "file" << random;
        QTest::newRow("RIFF random") << "file" << QByteArray("RIFF") + random;
        QTest::newRow("zero channels") << "file" << zeroChannels;
        QTest::newRow("directory") << "directory" << QByteArray();
        QTest::newRow("FIFO") << "fifo" << QByteArray();
        QTest::newRow("dangling symlink") << "symlink" << QByteArray();
    }
    void damagedFiles() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        const QString path = besideProgram();
        if (kind == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        } else if (kind == "directory") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "symlink") {
            QVERIFY(QFile::link(path + ".gone", path));
        }
        static PulseSound sound; // one engine for the table, as in the program
        AlarmPlayer player(sound, nullptr);
        Recorder rec;
        QVERIFY(rec.ready());
        const double from = rec.position();
        QElapsedTimer call;
        call.start();
        player.SetSoundFile("alarm.wav");
        QVERIFY2(call.elapsed() < 500, "setting the file waited");
        const double onset = rec.waitForSound(from, 3000);
        QVERIFY2(onset >= 0, "nothing heard");
        QVERIFY(rec.record(0.5));
        // The built-in chime opens on C6; the readable file is A4.
        const bool readable = QTest::currentDataTag() == QByteArray("readable");
        const bool a4 = rec.power(440, onset, onset + 0.4) > rec.power(1046.5, onset, onset + 0.4);
        QCOMPARE(a4, readable);
        QCOMPARE(warnings.filter("built-in").size(), readable ? 0 : 1);
        QCOMPARE(warnings.size(), readable ? 0 : 1);
        player.SetMuted(true);
    }

    // The server killed while the alarm rings and started again: heard again within 3 s of its
    // return with no call from us, and the next alarm too.
    void serverRestartMidAlarm() {
        PulseSound sound;
        AlarmPlayer player(sound, nullptr);
        {
            Recorder rec;
            QVERIFY(rec.ready());
            player.SetSoundFile("alarm.wav");
            QVERIFY(rec.waitForSound(0, 3000) >= 0);
        }
        server_.kill();
        QTest::qWait(1500); // a few retries find nothing
        QElapsedTimer sinceReturn;
        QVERIFY(server_.start());
        sinceReturn.start();
        Recorder rec;
        const double recorderStart = double(sinceReturn.elapsed());
        QVERIFY(rec.ready());
        const double onset = rec.waitForSound(0, 5000);
        QVERIFY2(onset >= 0, "not heard after the server came back");
        const double resumedMs = recorderStart + rec.momentOf(onset);
        qInfo("heard again %.0f ms after the server answered", resumedMs);
        QVERIFY(resumedMs <= 3000);

        player.SetMuted(true);
        QVERIFY(rec.record(0.3));
        const double next = rec.position();
        player.SetMuted(false);
        QVERIFY2(rec.waitForSound(next, 3000) >= 0, "the next alarm was not heard");
        player.SetMuted(true);
    }

    // Started with no server: no output counted, and the alarm after a server has come is heard.
    void noServerAtStart() {
        server_.kill();
        PulseSound sound;
        QElapsedTimer asked;
        asked.start();
        QCOMPARE(sound.count(), 0);
        QVERIFY(asked.elapsed() < 2500);
        AlarmPlayer player(sound, nullptr);
        player.SetSoundFile("alarm.wav");
        player.SetMuted(true);
        QVERIFY(server_.start());
        Recorder rec;
        QVERIFY(rec.ready());
        const double from = rec.position();
        player.SetMuted(false); // the next alarm
        QVERIFY2(rec.waitForSound(from, 3000) >= 0, "the alarm after the server came was not heard");
        player.SetMuted(true);
        QCOMPARE(sound.count(), 1);
    }

    // A beep asked for while there is no server is dropped, not played when the next sound finds
    // a server: the alarm that comes then sounds alone.
    void beepWithoutServerIsDropped() {
        QFile file(besideProgram());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sineWav(500, 1.0));
        file.close();
        server_.kill();
        PulseSound sound;
        sound.beep();
        QTest::qWait(1000); // longer than a beep may wait for its server
        QVERIFY(server_.start());
        Recorder rec;
        QVERIFY(rec.ready());
        const double from = rec.position();
        AlarmPlayer player(sound, nullptr);
        player.SetSoundFile("alarm.wav");
        const double onset = rec.waitForSound(from, 3000);
        QVERIFY2(onset >= 0, "the alarm was not heard");
        QVERIFY(rec.record(0.5));
        const double alarm = rec.power(500, onset, onset + 0.4);
        const double beep = rec.power(880, std::max(from, onset - 0.2), onset + 0.4);
        QVERIFY2(beep < alarm / 1000, qPrintable(QString("the beep came late: %1 dB under the alarm")
                                                     .arg(10 * std::log10(alarm / std::max(beep, 1e-9)))));
        player.SetMuted(true);
    }

    // The user picks another output while the alarm rings: it moves there, and only there.
    void followsTheDefaultSink() {
        runTool({"pactl", "load-module", "module-null-sink", "sink_name=other_sink"});
        runTool({"pactl", "set-default-sink", "test_sink"}); // the new sink may have taken the place
        PulseSound sound;
        QCOMPARE(sound.count(), 2);
        AlarmPlayer player(sound, nullptr);
        {
            Recorder before;
            QVERIFY(before.ready());
            player.SetSoundFile("alarm.wav");
            QVERIFY(before.waitForSound(0, 3000) >= 0);
        }
        Recorder moved("other_sink");
        QVERIFY(moved.ready());
        const double from = moved.position();
        runTool({"pactl", "set-default-sink", "other_sink"});
        QVERIFY2(moved.waitForSound(from, 3000) >= 0, "not heard on the new default sink");
        Recorder left; // a fresh recording: an idle monitor hands over its data late
        QVERIFY(left.ready());
        QVERIFY(left.record(1.5));
        QCOMPARE(left.lastSound(0, left.position()), -1.0);
        player.SetMuted(true);
        runTool({"pactl", "set-default-sink", "test_sink"});
    }
};

QTEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
