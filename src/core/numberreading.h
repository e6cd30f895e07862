// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a number out of what a user typed, shared by the panel's entry fields, the launcher's
// resolution text and the calculators: blanks, tabs and line feeds are dropped, then the longest
// leading decimal number is taken (sign, digits, decimal point, exponent); no number reads as 0.
// A number beyond the range of a double reads as the largest finite one of its sign, one too close
// to zero as zero: nothing infinite or NaN comes out.

#include <QStringView>
#include <cstdint>

namespace quorvane {

double readLeadingNumber(QStringView text);

// An entry field's whole number: rounded halves to even, saturated to the signed 16-bit range
// (so an absurdly long entry clamps instead of wrapping).
std::int16_t readEntryNumber(QStringView text);

} // namespace quorvane
