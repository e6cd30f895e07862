// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line, read before the program reaches the window system so that --help and
// --version work without a display. Qt's own options (-platform, -display, -style ...) pass
// through untouched to QApplication.

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvane {

struct CommandLineOutcome {
    // Set when the program ends here with this code: 0 after --help or --version, 2 on a mistake.
    std::optional<int> exitCode;
    QString output; // for standard output
    QString error;  // for standard error, one line
    // --remote[=PORT] and --osc[=PORT]: on for this run, on that port; 0 picks a free port and
    // kSavedPort stands for the one last chosen.
    std::optional<int> remotePort;
    std::optional<int> oscPort;
    // --venue URL (empty: none), --room NAME, --venue-user USER, --venue-password-file FILE: the
    // venue link on for this run. The password is read from the file, never from the command line.
    QString venue;
    QString room;
    QString venueUser;
    QString venuePasswordFile;
};

inline constexpr int kSavedPort = -1;

// arguments: as the program got them, the program's own name first.
CommandLineOutcome readCommandLine(const QStringList& arguments);

// Reads argv and, when the program ends here (exitCode set), prints what it has to say.
CommandLineOutcome handleCommandLine(int argc, char* argv[]);

} // namespace quorvane
