#pragma once
// The program's beep: a short tone made in memory and played on the default sound output. An
// X bell would be silent on most desktops, and on none could a test hear it.

#include "platform/platform.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QPointer>

class QAudioSink;
class QBuffer;

namespace quorvane {

class ToneBeeper final : public Beeper {
    Q_DISABLE_COPY_MOVE(ToneBeeper)

public:
    ToneBeeper();
    // A beep while one plays starts it again: beeps never pile up.
    void beep() override;

private:
    bool openSink();

    QAudioFormat format_;
    QByteArray tone_;
    // Children of the application, so they go before the sound system does at exit.
    QPointer<QAudioSink> sink_;
    QBuffer* buffer_ = nullptr;
};

} // namespace quorvane
