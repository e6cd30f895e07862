// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/identity.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

namespace quorvane {

void setApplicationIdentity() {
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    // The sizes rendered from the icon's SVG at build time (data/), built into the program.
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    QApplication::setWindowIcon(icon);
}

} // namespace quorvane
