// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/alarmplayer.h"

#include "core/alarmtone.h"
#include "core/volume.h"
#include "platform/platform.h"
#include "platform/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quorvane {

namespace {

// Far above any alarm sound; it keeps a huge file from being read into memory.
constexpr qint64 kSoundFileLimit = 16 * 1024 * 1024;

// The installed data, found from the program's own place.
QString dataFolder() {
    return QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUORVANE_DATADIR_FROM_BINDIR)));
}

// The first place that holds anything by that name; a dangling link counts, so that it is
// reported rather than passed over.
QString locate(const QString& name) {
    for (const QString& folder : {QCoreApplication::applicationDirPath(), dataFolder()}) {
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return path;
    }
    return {};
}

std::shared_ptr<const PcmSound> builtInAlarm() {
    static const auto sound = std::make_shared<const PcmSound>(readWav(alarmWav()).sound);
    return sound;
}

} // namespace

AlarmPlayer::AlarmPlayer(AudioOutputs& outputs, QObject* parent)
    : QObject(parent), sound_(outputs.newAlarmSound()) {
    setObjectName(QStringLiteral("MediaPlayer1"));
    sound_->setVolume(*volumeLevel(kVolumeSliderMax) / 100.0);
}

AlarmPlayer::~AlarmPlayer() = default;

void AlarmPlayer::SetSoundFile(const QString& name) {
    if (name == name_ && samples_)
        return;
    name_ = name;
    load(name);
    if (!muted_)
        sound_->play(samples_);
}

void AlarmPlayer::SetMuted(bool muted) {
    const bool was = muted_;
    muted_ = muted;
    if (muted)
        sound_->stop();
    else if (was && samples_)
        sound_->play(samples_);
}

void AlarmPlayer::SetVolume(int level) {
    sound_->setVolume(level / 100.0);
}

// The alarm must never be silent for want of a file: anything unreadable gives the built-in one.
void AlarmPlayer::load(const QString& name) {
    const QString path = locate(name);
    QString why;
    if (path.isEmpty()) {
        why = QStringLiteral("not found beside the program or in %1").arg(dataFolder());
    } else {
        const FileBytes file = readRegularFile(path, kSoundFileLimit);
        WavReading wav = file.error.isEmpty() ? readWav(file.bytes) : WavReading{{}, file.error};
        if (wav.error.isEmpty()) {
            samples_ = std::make_shared<const PcmSound>(std::move(wav.sound));
            return;
        }
        why = wav.error;
    }
    qWarning("%s: %s; playing the built-in alarm", qPrintable(path.isEmpty() ? name : path), qPrintable(why));
    samples_ = builtInAlarm();
}

} // namespace quorvane
