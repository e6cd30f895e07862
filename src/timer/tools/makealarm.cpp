// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the alarm sound to the file named on the command line; run by the build.
#include "core/alarmtone.h"

#include <QFile>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makealarm <output.wav>\n");
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray wav = quorvane::alarmWav();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(wav) != wav.size()) {
        std::fprintf(stderr, "makealarm: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
