// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/accessible.h"

#include <QWidget>

namespace quorvane {

// For each row, looks the control up by object name among all of the window's descendants. The
// control's name is always set, and its description only when the row gives one, so an empty
// description leaves any earlier one in place.
void nameControls(QWidget* window, std::span<const AccessibleRow> rows) {
    for (const AccessibleRow& row : rows) {
        auto* control = window->findChild<QWidget*>(row.objectName.toString());
        if (!control)
            continue;
        control->setAccessibleName(row.name.toString());
        if (!row.description.isEmpty())
            control->setAccessibleDescription(row.description.toString());
    }
}

} // namespace quorvane
