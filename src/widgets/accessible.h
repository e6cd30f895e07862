// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names for assistive technology: what a screen reader says for a control whose caption does not
// say it (a text box, a slider, a key without a caption). Each window keeps one table of rows.

#include <QStringView>
#include <span>

class QWidget;

namespace quorvane {

struct AccessibleRow {
    QStringView objectName;
    QStringView name;
    QStringView description = {};
};

// Names the children of `window` found by object name; a row whose control this window lacks
// (a field of another digit count) is passed over.
void nameControls(QWidget* window, std::span<const AccessibleRow> rows);

} // namespace quorvane
