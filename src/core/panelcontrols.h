// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel's count-down entry controls, as bits: each display window names the ones its panel
// hides when it is activated in count-up, and the panel finds them by these object names.

#include <array>
#include <cstdint>

namespace quorvane {

enum PanelControl : std::uint16_t {
    PanelText1 = 1u << 0,
    PanelText2 = 1u << 1,
    PanelText3 = 1u << 2,
    PanelLabel2 = 1u << 3,
    PanelLabel4 = 1u << 4,
    PanelLabel5 = 1u << 5,
    PanelLabel6 = 1u << 6,
    PanelLabel10 = 1u << 7,
    PanelShape1 = 1u << 8,
    PanelShape2 = 1u << 9,
    PanelShape3 = 1u << 10,
    PanelShape4 = 1u << 11,
};
using PanelControls = std::uint16_t;

struct PanelControlName {
    PanelControl bit;
    const char* objectName;
};
inline constexpr std::array<PanelControlName, 12> kPanelControlNames{{
    {PanelText1, "Text1"},
    {PanelText2, "Text2"},
    {PanelText3, "Text3"},
    {PanelLabel2, "Label2"},
    {PanelLabel4, "Label4"},
    {PanelLabel5, "Label5"},
    {PanelLabel6, "Label6"},
    {PanelLabel10, "Label10"},
    {PanelShape1, "Shape1"},
    {PanelShape2, "Shape2"},
    {PanelShape3, "Shape3"},
    {PanelShape4, "Shape4"},
}};

} // namespace quorvane
