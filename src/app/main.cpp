// Quorvane: a full-screen seven-segment countdown and count-up timer.
#include "app/form1024.h"
#include "app/windows.h"
#include "platform/fonts.h"
#include "platform/platform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    quorvane::installFontSubstitutions();
    quorvane::Windows windows(quorvane::linuxPlatform());
    windows.launcher().show();
    return QApplication::exec();
}
