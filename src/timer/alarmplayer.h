#pragma once
// The panel's alarm sound player. Callers only set the file (which starts it, looping until it is
// muted or set again), the mute and the level; nothing is read back.

#include <QObject>
#include <QSoundEffect>
#include <QString>
#include <memory>

class QTemporaryFile;

namespace quorvane {

class AlarmPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmPlayer)

public:
    explicit AlarmPlayer(QObject* parent);
    ~AlarmPlayer() override;

    // A name without a folder, looked for beside the program, then in the data folder. A file
    // already playing plays on. A missing or unplayable file plays the built-in alarm instead.
    void SetSoundFile(const QString& name);
    void SetMuted(bool muted);
    // Hundredths of a decibel: -10 is about full loudness, -2400 is 24 dB quieter.
    void SetVolume(int level);

private:
    void playBuiltIn(const char* why);
    void onStatusChanged();

    QSoundEffect* effect_; // a child, so tests can look at what is playing
    QString name_;
    bool builtIn_ = false;
    std::unique_ptr<QTemporaryFile> builtInFile_;
};

} // namespace quorvane
