// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what --help, --version and mistakes print and how the program ends, read
// both from the parser and from the real program started without any display.
#include "app/commandline.h"

#include <QProcess>
#include <QTest>

using quorvane::readCommandLine;

// These slots check readCommandLine directly, and also the built program run as a child process
// with every display variable removed.
class TestCommandLine final : public QObject {
    Q_OBJECT

private slots:
    void outcome_data() {
        // A missing exit code means the program goes on, and is compared as -1. Expected output is
        // a prefix and expected error is exact. Every error row ends with code 2 and prints
        // nothing on output.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode"); // -1: the program goes on
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        // QUORVANE_VERSION must be a string literal, because it is joined to the text around it at
        // compile time.
        const QString version = QStringLiteral("Quorvane " QUORVANE_VERSION "\n");
        const QString usage = QStringLiteral("Usage: quorvane [options]\n");
        QTest::newRow("none") << QStringList{} << -1 << QString() << QString();
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0 << version << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << 0 << version << QString();
        // With --version given first, --help still decides the output.
        QTest::newRow("help wins over version")
            << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << 0 << usage << QString();
        QTest::newRow("unknown long")
            << QStringList{QStringLiteral("--fullscreen")} << 2 << QString()
            << QStringLiteral("quorvane: Unknown option 'fullscreen'. Try 'quorvane --help'.\n");
        // An unknown option ahead of --help still ends with code 2, so the arguments are checked
        // for mistakes before any help is printed.
        QTest::newRow("unknown before help")
            << QStringList{QStringLiteral("-x"), QStringLiteral("--help")} << 2 << QString()
            << QStringLiteral("quorvane: Unknown option 'x'. Try 'quorvane --help'.\n");
        QTest::newRow("argument") << QStringList{QStringLiteral("10:00")} << 2 << QString()
                                  << QStringLiteral(
                                         "quorvane: Unexpected argument '10:00'. Try 'quorvane --help'.\n");
        QTest::newRow("value for --version")
            << QStringList{QStringLiteral("--version=2")} << 2 << QString()
            << QStringLiteral("quorvane: Unexpected value after '--version'. Try 'quorvane --help'.\n");
        // Qt's own options, with their values, are passed over and the program goes on. Such an
        // option without its value is an error like the others.
        QTest::newRow("Qt's -platform") << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}
                                        << -1 << QString() << QString();
        QTest::newRow("Qt's --style=")
            << QStringList{QStringLiteral("--style=fusion"), QStringLiteral("-reverse")} << -1 << QString()
            << QString();
        QTest::newRow("Qt's option without its value")
            << QStringList{QStringLiteral("-display")} << 2 << QString()
            << QStringLiteral("quorvane: Missing value after '-display'. Try 'quorvane --help'.\n");
    }
    void outcome() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);
        // An argument list begins with the program path, as argv[0] does. The parser must skip it
        // rather than read it as an unexpected argument.
        const auto outcome = readCommandLine(QStringList{QStringLiteral("/usr/bin/quorvane")} + arguments);
        QCOMPARE(outcome.exitCode.value_or(-1), exitCode);
        // Only the first output.size() characters are compared. An empty expected output therefore
        // matches anything, and the full help text needs only its first line to match.
        QCOMPARE(outcome.output.left(output.size()), output); // help goes on past its first line
        QCOMPARE(outcome.error, error);
    }

    // --remote and --osc take an optional port; -1 stands for the port last chosen.
    void remotePorts_data() {
        // -2 in a port column means that option is off. A bare --remote or --osc yields
        // kSavedPort. Port 0 is accepted and 65536 is refused. A single-dash -osc=0 is taken as
        // the option, while --remotely is not.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("remote"); // -2: off
        QTest::addColumn<int>("osc");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("off") << QStringList{} << -2 << -2 << -1;
        QTest::newRow("--remote") << QStringList{QStringLiteral("--remote")} << quorvane::kSavedPort << -2
                                  << -1;
        QTest::newRow("--remote=9000 -osc=0")
            << QStringList{QStringLiteral("--remote=9000"), QStringLiteral("-osc=0")} << 9000 << 0 << -1;
        QTest::newRow("--osc with Qt's option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--osc")} << -2
            << quorvane::kSavedPort << -1;
        QTest::newRow("not a port") << QStringList{QStringLiteral("--remote=http")} << -2 << -2 << 2;
        QTest::newRow("too large") << QStringList{QStringLiteral("--osc=65536")} << -2 << -2 << 2;
        QTest::newRow("another word") << QStringList{QStringLiteral("--remotely")} << -2 << -2 << 2;
    }
    void remotePorts() {
        QFETCH(QStringList, arguments);
        QFETCH(int, remote);
        QFETCH(int, osc);
        QFETCH(int, exitCode);
        const auto outcome = readCommandLine(QStringList{QStringLiteral("quorvane")} + arguments);
        QCOMPARE(outcome.exitCode.value_or(-1), exitCode);
        // Ports are read only when the program goes on. An error row checks nothing but its exit
        // code.
        if (exitCode == -1) {
            QCOMPARE(outcome.remotePort.value_or(-2), remote);
            QCOMPARE(outcome.oscPort.value_or(-2), osc);
        }
    }

    // The venue's options go together, and a password never comes on the command line.
    void venueOptions_data() {
        // Every row compares venue and room. Error rows expect both to be empty.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("venue");
        QTest::addColumn<QString>("room");
        // The password comes only from a file named by --venue-password-file, and --venue-user
        // travels with it.
        QTest::newRow("all of them") << QStringList{QStringLiteral("--venue"),
                                                    QStringLiteral("mqtt://broker/fest"),
                                                    QStringLiteral("--room"),
                                                    QStringLiteral("Hall A"),
                                                    QStringLiteral("--venue-user"),
                                                    QStringLiteral("hall-a"),
                                                    QStringLiteral("--venue-password-file=/run/pw")}
                                     << -1 << QStringLiteral("mqtt://broker/fest")
                                     << QStringLiteral("Hall A");
        // A room with no venue, an empty venue and a --venue-password option each end with code 2.
        QTest::newRow("room without venue")
            << QStringList{QStringLiteral("--room=Hall A")} << 2 << QString() << QString();
        QTest::newRow("empty venue") << QStringList{QStringLiteral("--venue=")} << 2 << QString()
                                     << QString();
        QTest::newRow("a password is no option")
            << QStringList{QStringLiteral("--venue=mqtt://b/v"), QStringLiteral("--venue-password=x")} << 2
            << QString() << QString();
    }
    void venueOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const auto outcome = readCommandLine(QStringList{QStringLiteral("quorvane")} + arguments);
        QCOMPARE(outcome.exitCode.value_or(-1), exitCode);
        QTEST(outcome.venue, "venue");
        QTEST(outcome.room, "room");
    }

    // The help names every option a user may give and hides Qt's own.
    void helpListsOurOptions() {
        // The list is built by plain substring checks, so --osc[=PORT] and the other option forms
        // must appear spelled exactly as here.
        const QString help = readCommandLine({QStringLiteral("quorvane"), QStringLiteral("--help")}).output;
        QVERIFY(help.contains(QLatin1String("--help")));
        QVERIFY(help.contains(QLatin1String("--version")));
        QVERIFY(help.contains(QLatin1String("--remote[=PORT]")));
        QVERIFY(help.contains(QLatin1String("--osc[=PORT]")));
        QVERIFY(help.contains(QLatin1String("--venue-password-file <FILE>")));
        QVERIFY(help.contains(QLatin1String("countdown")));
        // Neither Qt's --platform option nor the <executable_name> placeholder may appear, so the
        // help must be built from the program's own options alone.
        QVERIFY(!help.contains(QLatin1String("--platform")));
        QVERIFY(!help.contains(QLatin1String("<executable_name>")));
    }

    // The real program, with no X server, no Wayland compositor and no platform chosen: it must
    // answer without trying to reach a display.
    void programWithoutDisplay_data() {
        // Output is a byte prefix, as in outcome: only the first line of help is pinned. The error
        // stream must match exactly, and be empty for --help and --version.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("Usage: quorvane")
                                << QByteArray();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QByteArray("Quorvane " QUORVANE_VERSION "\n") << QByteArray();
        QTest::newRow("unknown") << QStringList{QStringLiteral("--bogus")} << 2 << QByteArray()
                                 << QByteArray("quorvane: Unknown option 'bogus'. Try 'quorvane --help'.\n");
    }
    void programWithoutDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, error);
        // With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, the child has no display to
        // open. It must answer these arguments before any display is needed.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess program;
        program.setProcessEnvironment(env);
        // QUORVANE_BINARY must expand to a string literal naming the built program, because it is
        // passed straight to QStringLiteral.
        program.start(QStringLiteral(QUORVANE_BINARY), arguments);
        // The child gets ten seconds. Hanging past that, or crashing as checked next, fails the
        // row.
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // The joined arguments are printed when the prefix does not match, so the failing row can
        // be named.
        QVERIFY2(program.readAllStandardOutput().startsWith(output), qPrintable(arguments.join(u' ')));
        QCOMPARE(program.readAllStandardError(), error);
    }
};

// No application object is created for this process. readCommandLine is called here without one,
// and the real program is run as a separate process.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
