// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane: a full-screen seven-segment countdown and count-up timer.
#include "app/commandline.h"
#include "app/form1024.h"
#include "app/identity.h"
#include "app/remotecontrol.h"
#include "app/windows.h"
#include "platform/platform.h"
#include "platform/windowsystem.h"
#include "widgets/caretrest.h"
#include "widgets/fonts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const quorvane::CommandLineOutcome commandLine = quorvane::handleCommandLine(argc, argv);
    if (commandLine.exitCode)
        return *commandLine.exitCode;

    quorvane::chooseWindowSystem();
    // Shared memory with the X server stays on: without it every blink phase of full-screen
    // digits goes down the socket a few hundred kilobytes at a time, each piece a wake-up (about
    // 90 a second at 1920 x 1080, 300 at 3840 x 2160), against the one wait for the server it
    // costs per repaint. Qt takes any value as "off"; 0 here means on, as it always did.
    if (qgetenv("QT_XCB_NO_MITSHM") == "0")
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
