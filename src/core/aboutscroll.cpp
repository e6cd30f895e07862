// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/aboutscroll.h"

namespace quorvane {

namespace {
QString signedNumber(int n) {
    // Widening to qint64 lets the smallest int negate without overflow. -5 gives "-5", and 5 gives
    // " 5".
    return (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(qAbs(qint64(n)));
}
} // namespace

QString aboutResolutionText(int width, int height) {
    return signedNumber(width) + u'x' + signedNumber(height);
}

} // namespace quorvane
