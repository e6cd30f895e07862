#include "platform/beeper.h"

#include "platform/tone.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>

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

bool ToneBeeper::ensureSink() {
    if (sink_)
        return true;
    if (!QCoreApplication::instance())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(format_))
        return false;
    sink_ = new QAudioSink(device, format_, QCoreApplication::instance());
    buffer_ = new QBuffer(&tone_, sink_);
    buffer_->open(QIODevice::ReadOnly);
    // Give the stream back to the sound server between beeps.
    QObject::connect(sink_, &QAudioSink::stateChanged, sink_, [sink = sink_.data()](QAudio::State state) {
        if (state == QAudio::IdleState)
            sink->stop();
    });
    return true;
}

void ToneBeeper::beep() {
    if (!ensureSink())
        return;
    sink_->stop();
    buffer_->seek(0);
    sink_->start(buffer_);
}

} // namespace quorvane
