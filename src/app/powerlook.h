// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the launcher looks on battery and on mains power. An unknown power state changes nothing,
// so the launcher keeps whatever look it had.

#include "platform/platform.h"

#include <QStringView>
#include <array>
#include <optional>

namespace quorvane {

struct PowerLook {
    QStringView batteryPower;  // `BatteryPower`
    QStringView batteryPower2; // `BatteryPower2`
    bool hintVisible;          // `Text3`
    bool squaresRed;           // `Text5`..`Text7`: red when they are the start choices
    int squareCoverTop;        // `Text8`, in twips: 1900 uncovers the squares, 5000 covers them
    bool startButtonsEnabled;  // `Command1`, `Command5`, `Command6`
    bool enablesCountupdn;     // mains enables `Countupdn`; battery leaves it alone
    bool gridSwitchEnabled;    // `Label20`
};

inline constexpr PowerLook kBatteryLook{
    u"No AC Power Found",
    u"Laptop is on BATTERY POWER. Laptop needs to be on AC POWER for alarm to work properly!",
    true,
    true,
    1900,
    false,
    false,
    false};

inline constexpr PowerLook kMainsLook{u"AC POWER", u"", false, false, 5000, true, true, true};

constexpr std::optional<PowerLook> powerLookFor(PowerState state) {
    switch (state) {
    case PowerState::Battery:
        return kBatteryLook;
    case PowerState::Mains:
        return kMainsLook;
    case PowerState::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace quorvane
