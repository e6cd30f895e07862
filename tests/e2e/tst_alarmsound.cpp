// The alarm as heard: recorded from the session's null sink while a panel counts, stops and
// changes its volume. Runs inside a harness session (PulseAudio with test_sink).
#undef QT_NO_CAST_FROM_ASCII

#include "app/windows.h"
#include "core/alarmtone.h"
#include "core/timercount.h"
#include "fakeplatform.h"
#include "platform/platform.h"
#include "timer/alarmplayer.h"
#include "timer/timerpanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <cstdio>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;

// parec on the null sink's monitor: 16-bit mono samples, with their time in the recording.
class Recorder {
public:
    Recorder() {
        parec_.setProgram(QStringLiteral("parec"));
        parec_.setArguments({"-d", "test_sink.monitor", "--raw", "--format=s16le", "--rate=44100",
                             "--channels=1", "--latency-msec=20"});
        QObject::connect(&parec_, &QProcess::readyReadStandardOutput, &parec_,
                         [this] { data_ += parec_.readAllStandardOutput(); });
        parec_.start();
    }
    ~Recorder() {
        parec_.kill();
        parec_.waitForFinished();
    }
    // Seconds recorded so far, up to what the sound server has sent by now.
    double position() {
        while (parec_.waitForReadyRead(0))
            data_ += parec_.readAllStandardOutput();
        data_ += parec_.readAllStandardOutput();
        return double(data_.size() / 2) / kRate;
    }
    // RMS level in dBFS of [from, to) seconds; -120 for silence.
    double level(double from, double to) const {
        const auto* s = reinterpret_cast<const qint16*>(data_.constData());
        const qsizetype n = data_.size() / 2;
        const auto a = std::min(n, qsizetype(from * kRate)), b = std::min(n, qsizetype(to * kRate));
        double sum = 0;
        for (qsizetype i = a; i < b; ++i)
            sum += double(s[i]) * s[i];
        if (b <= a || sum == 0)
            return -120;
        return std::max(-120.0, 10 * std::log10(sum / double(b - a) / (32768.0 * 32768.0)));
    }
    // Starts of the 10 ms windows at or above threshold in [from, to).
    QList<double> sounding(double from, double to, double threshold) {
        QList<double> starts;
        for (double t = from; t + 0.01 <= to; t += 0.01)
            if (level(t, t + 0.01) >= threshold)
                starts.append(t);
        return starts;
    }

private:
    QProcess parec_;
    QByteArray data_;
};

void writeBesideProgram(const QByteArray& bytes) {
    QFile f(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("alarm.wav")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QStringList warnings;
QtMessageHandler previousHandler = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg)
        warnings.append(message);
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

class TestAlarmSound final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        warnings.clear();
        previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void cleanup() {
        qInstallMessageHandler(previousHandler);
        QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath("alarm.wav"));
    }

    void soundsAtTheEndAndStopsOnStop() {
        writeBesideProgram(alarmWav());
        Recorder rec;
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > 0.05, 10000);
        test::FakePlatform fake;
        Windows windows(fake.platform());
        TimerPanel& panel = windows.panel({DigitCount::Six, WidthClass::W1024});
        panel.findChild<QLineEdit*>("Text3")->setText("1");
        panel.start();
        fake.advance(1s);
        panel.count().onCountTick();
        const double end = rec.position();
        fake.advance(1s);
        panel.count().onCountTick(); // the end of the count
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > end + 1.5, 10000);
        const QList<double> heard = rec.sounding(end, end + 1.5, -40);
        QVERIFY2(!heard.isEmpty(), "no alarm after the end of the count");
        const double onset = heard.front();
        qInfo("alarm heard %.0f ms after the end of the count", (onset - end) * 1000);
        QVERIFY(rec.level(onset, onset + 0.3) > -30);

        const double stop = rec.position();
        QTest::mouseClick(panel.findChild<QPushButton*>("Command3"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > stop + 1.5, 10000);
        const QList<double> after = rec.sounding(stop, stop + 1.5, -60);
        const double last = after.isEmpty() ? -1 : after.back();
        if (last < 0)
            qInfo("silent from the first 10 ms after Stop");
        else
            qInfo("last sound %.0f ms after Stop", (last - stop) * 1000);
        QVERIFY2(last < stop + 0.2, "still sounding 200 ms after Stop");
        QVERIFY(warnings.filter("built-in").isEmpty());
    }

    // Slider 10 against slider 0: 23.9 dB apart by the table; the quietest is still heard.
    void volumeRange() {
        writeBesideProgram(alarmWav());
        Recorder rec;
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > 0.05, 10000);
        test::FakePlatform fake;
        Windows windows(fake.platform());
        TimerPanel& panel = windows.panel({DigitCount::Two, WidthClass::W800});
        auto* slider = panel.findChild<QSlider*>("Slider1");
        slider->setValue(0);
        slider->setValue(10);
        panel.start();
        fake.advance(1s);
        panel.count().onCountTick(); // a count from zero ends at its first tick
        const double from = rec.position() + 0.5;
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > from + 2.5, 10000); // two whole chimes
        const double loud = rec.level(from, from + 2.5);
        slider->setValue(0);
        const double quietFrom = rec.position() + 0.5;
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > quietFrom + 2.5, 10000);
        const double quiet = rec.level(quietFrom, quietFrom + 2.5);
        qInfo("slider 10: %.1f dBFS, slider 0: %.1f dBFS, %.1f dB apart", loud, quiet, loud - quiet);
        QVERIFY(quiet > -80);
        QVERIFY(loud - quiet >= 20 && loud - quiet <= 28);
    }

    // A file that cannot be played still gives the alarm, with one line on standard error.
    void unplayableFileFallsBack() {
        writeBesideProgram("RIFF not a sound at all");
        Recorder rec;
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > 0.05, 10000);
        AlarmPlayer player(linuxPlatform().audio, nullptr);
        const double from = rec.position();
        player.SetSoundFile("alarm.wav");
        QTRY_VERIFY_WITH_TIMEOUT(rec.position() > from + 2, 10000);
        QVERIFY(!rec.sounding(from, from + 2, -40).isEmpty());
        QCOMPARE(warnings.filter("built-in").size(), 1);
    }
};

QTEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
