// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/identity.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace quorvane {

void setApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    // The sizes rendered from the icon's SVG at build time (data/), built into the program.
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        // Named as PNG and held to it: a reader left to guess the format loads every image
        // plugin of the system to ask it, a tenth of the start-up.
        QImageReader reader(sizes.next(), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);
}

} // namespace quorvane
