// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane: a full-screen seven-segment countdown and count-up timer.
#include "app/commandline.h"
#include "app/form1024.h"
#include "app/identity.h"
#include "app/remotecontrol.h"
#include "app/windows.h"
#include "platform/platform.h"
#include "widgets/caretrest.h"
#include "widgets/fonts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const quorvane::CommandLineOutcome commandLine = quorvane::handleCommandLine(argc, argv);
    if (commandLine.exitCode)
        return *commandLine.exitCode;

    // Window places and roles need X11; under Wayland use XWayland unless the user chose otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // MIT-SHM makes Qt wait for the X server after every repaint: 4 of the 5 wake-ups a second
    // while counting. Qt takes any value as "off"; 0 here means the user wants it on.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    else if (qgetenv("QT_XCB_NO_MITSHM") == "0")
        qunsetenv("QT_XCB_NO_MITSHM");

    QApplication app(argc, argv);
    quorvane::setApplicationIdentity();
    quorvane::installFontSubstitutions();
    const quorvane::CaretRest caretRest(std::chrono::seconds(10));
    quorvane::Windows windows(quorvane::linuxPlatform());
    // The launcher's load runs the start-up checks and shows it, unless this is a second copy.
    if (!windows.launcher().isVisible())
        return 0;
    quorvane::RemoteControl remote(windows);
    remote.start(commandLine.remotePort, commandLine.oscPort);
    return QApplication::exec();
}
