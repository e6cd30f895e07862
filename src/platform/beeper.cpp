#include "platform/beeper.h"

#include "core/tone.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>

namespace quorvane {

using namespace std::chrono_literals;

namespace {

// A soft A5 with a touch of its octave; the trailing silence keeps the sound output from
// cutting the fade when the stream ends.
constexpr ToneShape kBeep{
    .frequencyHz = 880.0,
    .length = 150ms,
    .amplitude = 0.4,
    .overtone = 0.25,
    .attack = 8ms,
    .release = 60ms,
    .silenceAfter = 60ms,
};
constexpr int kSampleRate = 44100;

} // namespace

ToneBeeper::ToneBeeper() : tone_(synthesizeTone(kBeep, kSampleRate)) {
    format_.setSampleRate(kSampleRate);
    format_.setChannelCount(1);
    format_.setSampleFormat(QAudioFormat::Int16);
}

bool ToneBeeper::openSink() {
    if (!QCoreApplication::instance())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format_))
        return false;
    sink_ = new QAudioSink(device, format_, QCoreApplication::instance());
    buffer_ = new QBuffer(&tone_, sink_);
    buffer_->open(QIODevice::ReadOnly);
    // Idle means the tone has been handed over, not yet heard: the stream goes back to the sound
    // server a little later, once its last samples have played.
    auto* release = new QTimer(sink_);
    release->setSingleShot(true);
    release->setInterval(500ms);
    QObject::connect(release, &QTimer::timeout, sink_, [sink = sink_.data()] {
        if (sink->state() == QAudio::IdleState)
            sink->deleteLater();
    });
    QObject::connect(sink_, &QAudioSink::stateChanged, release, [release](QAudio::State state) {
        if (state == QAudio::IdleState)
            release->start();
    });
    return true;
}

void ToneBeeper::beep() {
    // A tone still being read just starts over.
    if (sink_ && sink_->state() == QAudio::ActiveState) {
        buffer_->seek(0);
        return;
    }
    // An idle sink reads no more, and Qt's PulseAudio sink loses a stream restarted soon after
    // it went idle: each beep after the last has ended gets a sink of its own.
    if (sink_) {
        sink_->stop();
        sink_->deleteLater();
    }
    if (openSink())
        sink_->start(buffer_);
}

} // namespace quorvane
