// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the machine runs on mains or on battery, read from the kernel's power-supply folder
// (/sys/class/power_supply). Widget-free so that it can be tested on fixture folders.

#include <QString>

namespace quorvane {

enum class PowerState { Battery, Mains, Unknown };

inline constexpr char kSysPowerSupplyFolder[] = "/sys/class/power_supply";

// One subfolder per supply, each with the attribute files "type", "online", "status", "scope".
PowerState readPowerSupplies(const QString& folder);

} // namespace quorvane
