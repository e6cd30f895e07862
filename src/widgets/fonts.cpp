// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/fonts.h"

namespace quorvane {

// Adds entries to QFont's application-wide substitution table. Any QFont asking for one of these
// four families, including those from windowsFont, can then fall back to the free family named
// beside it. Windows pick this up only if it runs before they create their fonts.
void installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Small Fonts"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

QFont windowsFont(const QString& family, double pointSize, bool bold, bool italic) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace quorvane
