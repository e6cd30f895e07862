// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane: a full-screen seven-segment countdown and count-up timer.
#include "app/commandline.h"
#include "app/form1024.h"
#include "app/identity.h"
#include "app/remotecontrol.h"
#include "app/remotetimers.h"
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
    // No shared memory with the X server: with it Qt waits for the server after each repaint, a
    // round trip the count does not need. The large repaints it saved (the blink of full-screen
    // digits) go to the server as filled rectangles instead. Qt takes any value as "off"; 0 here
    // means on, for comparison.
    if (qgetenv("QT_XCB_NO_MITSHM") == "0")
        qunsetenv("QT_XCB_NO_MITSHM");
    else if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    quorvane::setApplicationIdentity();
    quorvane::installFontSubstitutions();
    // Five seconds, as long as anything should blink unasked (WCAG 2.2.2); then a steady caret,
    // and no timer, until the next key or click.
    const quorvane::CaretRest caretRest(std::chrono::seconds(5));
    quorvane::Windows windows(quorvane::linuxPlatform());
    // The launcher's load runs the start-up checks and shows it, unless this is a second copy.
    if (!windows.launcher().isVisible())
        return 0;
    quorvane::RemoteControl remote(windows.remoteTimers());
    windows.setRemoteWanted([&remote] { remote.showWindow(); });
    remote.start(commandLine.remotePort, commandLine.oscPort, quorvane::venueFromCommandLine(commandLine));
    const int code = QApplication::exec();
    windows.setRemoteWanted({});
    return code;
}
