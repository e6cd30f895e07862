// SPDX-License-Identifier: GPL-3.0-or-later
#include "about/frmabout.h"
#include "app/form1024.h"
#include "app/windows.h"
#include "fakeplatform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

// On a 1280 x 1024 screen (Qt's offscreen platform, configured below), both windows report the
// screen's size and the launcher sits in the middle of it.
class TestLauncherScreen final : public QObject {
    Q_OBJECT

private slots:
    void reportsTheScreen() {
        // The comparisons below only hold if the offscreen platform took the 1280 x 1024 screen
        // from the file written in main, so this is checked first.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
        test::FakePlatform fake;
        Windows windows(fake.platform());
        Form1024& launcher = windows.launcher();
        // The launcher writes the size with spaces around the x, unlike the About window's form
        // checked at the end.
        QCOMPARE(launcher.findChild<QLineEdit*>(QStringLiteral("restxt"))->text(),
                 QStringLiteral("1280 x 1024"));
        // 8400 x 6030 twips are 560 x 402 pixels at 96 dpi.
        QCOMPARE(launcher.geometry(), QRect(360, 311, 560, 402));

        // Clicking Command4 should open the About window; existing() finds it by object name and
        // returns null if it was never made, which the QVERIFY catches.
        launcher.findChild<QPushButton*>(QStringLiteral("Command4"))->click();
        QWidget* about = windows.existing(QStringLiteral("frmAbout"));
        QVERIFY(about);
        QCOMPARE(about->findChild<QLineEdit*>(QStringLiteral("restxt"))->text(),
                 QStringLiteral(" 1280x 1024"));
    }
};

int main(int argc, char* argv[]) {
    // The temporary directory, and the config file in it, must outlive the QApplication made
    // below, which reads the file when it starts.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // Without the config the screen would not be 1280 x 1024, so the run stops with 1 instead of
    // testing the wrong size.
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1280, "height": 1024,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // The platform is picked when QApplication is constructed, so the variable must be set before
    // that line.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestLauncherScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_launcherscreen.moc"
