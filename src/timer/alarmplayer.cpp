#include "timer/alarmplayer.h"

#include "core/alarmtone.h"
#include "core/volume.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

namespace quorvane {

namespace {
QString locate(const QString& name) {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral(QUORVANE_DATADIR_FROM_BINDIR "/") + name);
    if (QFileInfo::exists(installed))
        return installed;
    return {};
}
} // namespace

AlarmPlayer::AlarmPlayer(QObject* parent) : QObject(parent), effect_(new QSoundEffect(this)) {
    setObjectName(QStringLiteral("MediaPlayer1"));
    effect_->setLoopCount(QSoundEffect::Infinite);
    effect_->setVolume(static_cast<float>(gainForLevel(*volumeLevel(kVolumeSliderMax))));
    connect(effect_, &QSoundEffect::statusChanged, this, &AlarmPlayer::onStatusChanged);
    // The panels only ever play alarm.wav: loading it now lets the alarm start on time.
    if (const QString path = locate(QStringLiteral("alarm.wav")); !path.isEmpty())
        effect_->setSource(QUrl::fromLocalFile(path));
}

AlarmPlayer::~AlarmPlayer() = default;

void AlarmPlayer::SetSoundFile(const QString& name) {
    const bool going = effect_->isPlaying() || effect_->status() == QSoundEffect::Loading;
    if (name == name_ && going)
        return;
    name_ = name;
    builtIn_ = false;
    const QString path = locate(name);
    if (path.isEmpty()) {
        playBuiltIn("was not found");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (effect_->source() == url && effect_->status() == QSoundEffect::Error) {
        playBuiltIn("cannot be played");
        return;
    }
    effect_->setSource(url);
    effect_->play();
}

void AlarmPlayer::SetMuted(bool muted) {
    effect_->setMuted(muted);
    // A muted effect still plays out what it has buffered (about 140 ms); stopping drops it.
    if (muted)
        effect_->stop();
    else if (!name_.isEmpty() && !effect_->isPlaying())
        effect_->play();
}

void AlarmPlayer::SetVolume(int level) {
    effect_->setVolume(static_cast<float>(gainForLevel(level)));
}

void AlarmPlayer::onStatusChanged() {
    if (effect_->status() == QSoundEffect::Error && !builtIn_ && !name_.isEmpty())
        playBuiltIn("cannot be played");
}

// The alarm must never be silent for want of a file: the same sound, synthesized here.
void AlarmPlayer::playBuiltIn(const char* why) {
    qWarning("%s %s; playing the built-in alarm", qPrintable(name_), why);
    builtIn_ = true;
    if (!builtInFile_) {
        builtInFile_ = std::make_unique<QTemporaryFile>(
            QDir::temp().filePath(QStringLiteral("quorvane-alarm-XXXXXX.wav")));
        if (builtInFile_->open()) {
            builtInFile_->write(alarmWav());
            builtInFile_->flush();
        }
    }
    effect_->setSource(QUrl::fromLocalFile(builtInFile_->fileName()));
    effect_->play();
}

} // namespace quorvane
