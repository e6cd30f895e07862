// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window fonts are named by their Windows names ("MS Sans Serif", "Times New Roman", "Arial",
// "Small Fonts"); installFontSubstitutions() maps them once to metric-compatible free fonts.

#include <QFont>

namespace quorvane {

void installFontSubstitutions();

// A font by its Windows name and point size.
QFont windowsFont(const QString& family, double pointSize, bool bold = false, bool italic = false);

} // namespace quorvane
