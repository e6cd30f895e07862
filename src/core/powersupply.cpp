// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/powersupply.h"

#include <QDir>
#include <QFile>

namespace quorvane {

namespace {

QString attribute(const QDir& supply, const char* name) {
    QFile file(supply.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(256)).trimmed();
}

} // namespace

// Mains wins whenever an external supply is online. A battery counts only while it discharges
// with nothing online; batteries of mice and headsets (scope Device) are not the machine's. A
// machine with no supply of its own is a desktop, on mains. Anything else (a charging or full
// battery with the mains reading offline, an unknown status) cannot be told apart: Unknown.
PowerState readPowerSupplies(const QString& folder) {
    const QDir dir(folder);
    bool anySupply = false;
    bool discharging = false;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir supply(dir.filePath(name));
        if (attribute(supply, "scope") == QLatin1String("Device"))
            continue;
        const QString type = attribute(supply, "type");
        // Older kernels name USB chargers USB_C, USB_PD, USB_DCP ...
        if (type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"))) {
            anySupply = true;
            if (attribute(supply, "online") == QLatin1String("1"))
                return PowerState::Mains;
        } else if (type == QLatin1String("Battery")) {
            anySupply = true;
            discharging = discharging || attribute(supply, "status") == QLatin1String("Discharging");
        }
    }
    if (!anySupply)
        return PowerState::Mains;
    return discharging ? PowerState::Battery : PowerState::Unknown;
}

} // namespace quorvane
