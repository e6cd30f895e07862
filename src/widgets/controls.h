// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building a window's controls from rows of plain data: kind, name, place in twips, text, font
// by its Windows name, colours as 0x00BBGGRR. The launcher, the about window and the
// calculators each keep one table of such rows; the row order is the stacking order, bottom first.

#include "core/twipsrect.h"

#include <QStringView>
#include <Qt>
#include <cstdint>

class QWidget;

namespace quorvane {

enum class ControlKind {
    Label,    // QLabel
    LineEdit, // a one-line text box
    TextEdit, // a multi-line text box
    Button,   // QPushButton
    Option,   // QRadioButton
};

inline constexpr std::uint32_t kKeepColour = 0xFFFFFFFFu;
inline constexpr int kKeepCursor = -1;

struct FontRow {
    QStringView family;
    double points;
    bool bold = false;
    bool italic = false;
};

struct ControlRow {
    QStringView name;
    ControlKind kind;
    TwipsRect place;
    QStringView text;
    FontRow font;
    std::uint32_t foreground = kKeepColour;
    std::uint32_t background = kKeepColour;
    bool centred = false;
    bool bordered = false;
    bool visible = true;
    bool readOnly = false;
    int cursor = kKeepCursor; // a Qt::CursorShape
};

// Creates the control as a child of `parent`, placed, coloured and named; shown unless hidden.
QWidget* buildControl(QWidget* parent, const ControlRow& row);

// The control's text colour and background, each left alone when kKeepColour.
void setControlColours(QWidget* control, std::uint32_t foreground, std::uint32_t background);

// Moves a control to a place in twips, at its window's dpi.
void placeControl(QWidget* control, const TwipsRect& place);

} // namespace quorvane
