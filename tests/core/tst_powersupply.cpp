// SPDX-License-Identifier: GPL-3.0-or-later
// Power state from a power-supply folder, on fixture folders laid out like the kernel's.
#include "core/powersupply.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using quorvane::PowerState;

// Registers PowerState so it can be a data column.
Q_DECLARE_METATYPE(PowerState)

namespace {

// "AC type=Mains online=1; BAT0 type=Battery status=Discharging": one supply per ';'-part, its
// name first, then its attribute files.
void layOut(const QString& root, const QString& supplies) {
    // Each ';'-part becomes one supply folder under root; an empty description makes no folders
    // and leaves root empty.
    for (const QString& part : supplies.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splitting on blanks with empty parts skipped drops the blank left after each ';'.
        const QStringList words = part.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The supply folder is made even when it has no attribute files.
        QDir(root).mkpath(words.first());
        for (const QString& pair : words.mid(1)) {
            // Everything before the first '=' names the file, and everything after it is the
            // file's content.
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            QFile file(root + QLatin1Char('/') + words.first() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pair.section(QLatin1Char('='), 1).toLatin1() + '\n'); // as sysfs writes them
        }
    }
}

} // namespace

class TestPowerSupply final : public QObject {
    Q_OBJECT

private slots:
    // An online supply of type Mains or USB means Mains, even beside a discharging battery. With
    // none online, a discharging Battery means Battery, even if another battery is Full. Batteries
    // with scope Device do not count: alone they read as no supply, which is Mains, but beside
    // offline mains they give Unknown. Offline mains with a charging or full battery, or a battery
    // whose status is Unknown, give Unknown.
    void read_data() {
        QTest::addColumn<QString>("supplies");
        QTest::addColumn<PowerState>("expected");
        // clang-format off
        QTest::newRow("desktop: no supply at all") << QString() << PowerState::Mains;
        QTest::newRow("laptop plugged in") << "AC type=Mains online=1; BAT0 type=Battery status=Charging" << PowerState::Mains;
        QTest::newRow("mains online beats a discharging battery") << "AC type=Mains online=1; BAT0 type=Battery status=Discharging" << PowerState::Mains;
        QTest::newRow("USB-C charger online") << "ucsi type=USB online=1; BAT0 type=Battery status=Discharging" << PowerState::Mains;
        QTest::newRow("laptop unplugged") << "AC type=Mains online=0; BAT0 type=Battery status=Discharging" << PowerState::Battery;
        QTest::newRow("battery only, discharging") << "BAT0 type=Battery status=Discharging" << PowerState::Battery;
        QTest::newRow("one of two batteries discharging") << "AC type=Mains online=0; BAT0 type=Battery status=Full; BAT1 type=Battery status=Discharging" << PowerState::Battery;
        QTest::newRow("desktop with a wireless mouse") << "hidpp_battery_0 type=Battery scope=Device status=Discharging" << PowerState::Mains;
        QTest::newRow("mouse battery is not the machine's") << "AC type=Mains online=0; hid type=Battery scope=Device status=Discharging" << PowerState::Unknown;
        QTest::newRow("offline mains, charging battery") << "AC type=Mains online=0; BAT0 type=Battery status=Charging" << PowerState::Unknown;
        QTest::newRow("offline mains, full battery") << "AC type=Mains online=0; BAT0 type=Battery status=Full" << PowerState::Unknown;
        QTest::newRow("battery status unknown") << "BAT0 type=Battery status=Unknown" << PowerState::Unknown;
        // clang-format on
    }

    void read() {
        QFETCH(QString, supplies);
        QFETCH(PowerState, expected);
        // Each row gets a fresh temporary folder, which is removed when the slot returns.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        layOut(root.path(), supplies);
        QCOMPARE(quorvane::readPowerSupplies(root.path()), expected);
    }

    // A power-supply folder that does not exist reads as Mains, the same as a desktop with no
    // supplies.
    void missingFolderIsADesktop() {
        QTemporaryDir root;
        QCOMPARE(quorvane::readPowerSupplies(root.filePath(QStringLiteral("absent"))), PowerState::Mains);
    }
};

QTEST_GUILESS_MAIN(TestPowerSupply)
#include "tst_powersupply.moc"
