// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel's alarm sound player. Callers only set the file (which starts it, looping until it is
// muted), the mute and the level; the sound itself goes to the platform's sound output.

#include "core/wavreader.h"

#include <QObject>
#include <QString>
#include <memory>

namespace quorvane {

class AlarmSound;
class AudioOutputs;

class AlarmPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmPlayer)

public:
    AlarmPlayer(AudioOutputs& outputs, QObject* parent);
    ~AlarmPlayer() override;

    // A name without a folder, looked for beside the program, then in the data folder. The same
    // name again plays on (or stays muted). A file that cannot be read gives one warning, and
    // the built-in alarm plays instead.
    void SetSoundFile(const QString& name);
    void SetMuted(bool muted);
    // Hundredths of a decibel: -10 is about full loudness, -2400 is 24 dB quieter.
    void SetVolume(int level);

private:
    void load(const QString& name);

    std::unique_ptr<AlarmSound> sound_;
    std::shared_ptr<const PcmSound> samples_;
    QString name_;
    bool muted_ = false;
};

} // namespace quorvane
