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
};

// arguments: as the program got them, the program's own name first.
CommandLineOutcome readCommandLine(const QStringList& arguments);

// Reads argv and, when the program ends here, prints what it has to say.
std::optional<int> handleCommandLine(int argc, char* argv[]);

} // namespace quorvane
