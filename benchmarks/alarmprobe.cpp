// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm player on the real sound engine, driven line by line from standard input, so that a
// benchmark or an e2e test can time it from outside without waking it: "play" sets the sound file
// (or clears the mute), "stop" mutes, "volume <level>" sets the level (hundredths of a decibel),
// "beep" beeps, "count" prints "outputs <n>" as at start, "quit" ends. Each command is answered
// with "done".
#include "platform/pulsesound.h"
#include "timer/alarmplayer.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    quorvane::PulseSound sound;
    std::printf("outputs %d\n", sound.count());
    std::fflush(stdout);
    quorvane::AlarmPlayer player(sound, nullptr);
    bool fileSet = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        const std::string command(line, got > 0 ? std::size_t(got) : 0);
        if (got <= 0 || command.starts_with("quit")) {
            app.quit();
            return;
        }
        if (command.starts_with("play")) {
            if (!fileSet)
                player.SetSoundFile(QStringLiteral("alarm.wav"));
            player.SetMuted(false);
            fileSet = true;
        } else if (command.starts_with("stop")) {
            player.SetMuted(true);
        } else if (command.starts_with("volume ")) {
            player.SetVolume(std::stoi(command.substr(7)));
        } else if (command.starts_with("beep")) {
            sound.beep();
        } else if (command.starts_with("count")) {
            std::printf("outputs %d\n", sound.count());
        }
        std::puts("done");
        std::fflush(stdout);
    });
    return app.exec();
}
