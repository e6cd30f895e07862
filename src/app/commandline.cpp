// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <QCommandLineParser>
#include <array>
#include <cstdio>

namespace quorvane {

namespace {

// Names the program in the usage line and at the front of every error message, whatever path
// started it.
constexpr auto kProgram = "quorvane";

// One of Qt's own options: its name without dashes, and whether it takes a value.
struct QtOption {
    const char* name;
    bool takesValue;
};

// The options QGuiApplication, its xcb plugin and QApplication take from the command line
// themselves; a user who passes one gets Qt's behaviour, not an error.
// clang-format off
constexpr std::array kQtOptions{
    QtOption{"platform", true},     QtOption{"platformpluginpath", true}, QtOption{"platformtheme", true},
    QtOption{"plugin", true},       QtOption{"qwindowgeometry", true},    QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true}, QtOption{"session", true},            QtOption{"display", true},
    QtOption{"name", true},         QtOption{"geometry", true},           QtOption{"style", true},
    QtOption{"stylesheet", true},   QtOption{"reverse", false},           QtOption{"widgetcount", false},
    QtOption{"nograb", false},      QtOption{"dograb", false},            QtOption{"sync", false},
};
// clang-format on

QString usageText(const QCommandLineParser& parser) {
    // Qt's first line names the program by its path, or by a placeholder before QApplication.
    QString text = parser.helpText();
    // Drops Qt's first line up to and including its newline; with no newline, indexOf gives -1 and
    // nothing is removed.
    text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
    // Our own usage line replaces Qt's. The port options, which the parser never sees, are
    // described by hand after Qt's option list.
    return QStringLiteral("Usage: %1 [options]\n").arg(QLatin1String(kProgram)) + text +
           QStringLiteral("  --remote[=PORT]  Turn on the remote control over the network (HTTP and\n"
                          "                   WebSocket, port 8470 unless chosen) and print its links.\n"
                          "  --osc[=PORT]     Turn on OSC control over UDP (port 8471 unless chosen).\n"
                          "                   OSC carries no key.\n") +
           QStringLiteral("\nWithout options the launcher window opens. Qt's own options, such as -platform\n"
                          "and -display, are accepted too.\n");
}

} // namespace

namespace {

// --name or --name=PORT (one dash too, as Qt's options): taken off the list. Their value is
// optional, which QCommandLineParser does not know.
std::optional<QString> takePortOption(QStringList& arguments, QLatin1String name, std::optional<int>& port) {
    // Index 0 is the program's name. Each match is removed and the index stepped back, so the
    // argument that slides into its place is still checked; a repeated option leaves the last
    // port.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        // Everything after a bare "--" is left alone.
        if (a == QLatin1String("--"))
            break;
        // "--remote=9000" becomes "-remote=9000", so one test matches both spellings.
        if (a.startsWith(QLatin1String("--")))
            a.remove(0, 1);
        if (!a.startsWith(QLatin1Char('-')) || !a.mid(1).startsWith(name))
            continue;
        const QString rest = a.mid(1 + name.size());
        // A longer word with the same start, such as "-remotely", is not this option.
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('=')))
            continue;
        arguments.removeAt(i--);
        if (rest.isEmpty()) {
            // Without "=PORT" the port is the saved one, marked by kSavedPort.
            port = kSavedPort;
            continue;
        }
        bool ok = false;
        // "=9000" gives 9000; "=", "=x" or "=70000" end the scan with an error naming the text
        // after the "=".
        const int n = rest.mid(1).toInt(&ok);
        if (!ok || n < 0 || n > 65535)
            return QStringLiteral("--%1: '%2' is not a port (0 to 65535).").arg(name, rest.mid(1));
        port = n;
    }
    return std::nullopt;
}

} // namespace

// The port options are taken off first, so the parser, which only knows required values, sees
// neither them nor their values.
CommandLineOutcome readCommandLine(const QStringList& givenArguments) {
    QStringList arguments = givenArguments;
    CommandLineOutcome ports;
    const auto remoteMistake = takePortOption(arguments, QLatin1String("remote"), ports.remotePort);
    const auto oscMistake = takePortOption(arguments, QLatin1String("osc"), ports.oscPort);
    QCommandLineParser parser;
    // Qt's options are written with one dash; ours read the same either way.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Quorvane: a full-screen seven-segment countdown and count-up timer."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption venue(QStringLiteral("venue"),
                                   QStringLiteral("Join the venue at the MQTT broker (mqtts:// for TLS)."),
                                   QStringLiteral("mqtt://HOST[:PORT]/VENUE"));
    const QCommandLineOption room(
        QStringLiteral("room"), QStringLiteral("This room's name in the venue (the host name unless given)."),
        QStringLiteral("NAME"));
    const QCommandLineOption venueUser(QStringLiteral("venue-user"),
                                       QStringLiteral("The broker's user name."), QStringLiteral("USER"));
    const QCommandLineOption venuePasswordFile(QStringLiteral("venue-password-file"),
                                               QStringLiteral("A file holding the broker's password."),
                                               QStringLiteral("FILE"));
    for (const QCommandLineOption* o : {&venue, &room, &venueUser, &venuePasswordFile})
        parser.addOption(*o);
    // Qt's options are declared but hidden from help, so the parser accepts them instead of
    // reporting them as unknown; their values are not read here.
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // The ports read earlier are kept even when a later check fails.
    CommandLineOutcome outcome;
    outcome.remotePort = ports.remotePort;
    outcome.oscPort = ports.oscPort;
    // Sets exit code 2 and an error such as "quorvane: Unexpected argument 'x'. Try 'quorvane
    // --help'."
    const auto mistake = [&](const QString& what) {
        outcome.exitCode = 2;
        outcome.error = QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(QLatin1String(kProgram), what);
    };
    // The checks run in this order, and only the first that applies counts: port errors (remote
    // before osc), parse errors, help before version, stray arguments, then the venue checks.
    if (remoteMistake || oscMistake) {
        mistake(remoteMistake ? *remoteMistake : *oscMistake);
    } else if (!parser.parse(arguments)) {
        mistake(parser.errorText());
    } else if (parser.isSet(help)) {
        outcome.exitCode = 0;
        outcome.output = usageText(parser);
    } else if (parser.isSet(version)) {
        outcome.exitCode = 0;
        outcome.output = QStringLiteral("Quorvane %1\n").arg(QLatin1String(QUORVANE_VERSION));
    } else if (!parser.positionalArguments().isEmpty()) {
        mistake(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    } else if (!parser.isSet(venue) &&
               (parser.isSet(room) || parser.isSet(venueUser) || parser.isSet(venuePasswordFile))) {
        // Any of the three venue details without --venue is a mistake, even when their values are
        // given.
        mistake(QStringLiteral("--room, --venue-user and --venue-password-file go with --venue."));
    } else if (parser.isSet(venue) && parser.value(venue).isEmpty()) {
        mistake(QStringLiteral("--venue: an address is needed (mqtt://HOST[:PORT]/VENUE)."));
    } else {
        // Only here is the outcome left without an exit code. The venue fields are filled, and
        // they stay empty when not given.
        outcome.venue = parser.value(venue);
        outcome.room = parser.value(room);
        outcome.venueUser = parser.value(venueUser);
        outcome.venuePasswordFile = parser.value(venuePasswordFile);
    }
    return outcome;
}

CommandLineOutcome handleCommandLine(int argc, char* argv[]) {
    // Each argument is decoded with the local 8-bit encoding, the program's name included.
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLineOutcome outcome = readCommandLine(arguments);
    // Both streams are always written; with nothing to say the strings are empty and nothing
    // appears.
    std::fputs(outcome.output.toLocal8Bit().constData(), stdout);
    std::fputs(outcome.error.toLocal8Bit().constData(), stderr);
    return outcome;
}

} // namespace quorvane
