// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How controls look on the program's black windows beyond the colours of their tables. Buttons
// whose fill the tables give are drawn flat in exactly that colour, with a 1 px frame in the
// caption's colour (the desktop style's bevel would shade it); check boxes and option buttons
// get a white outline around their box or circle, which the style draws black on black; and each
// window marks the control that holds the keyboard. Used by every window when it builds its
// controls.

class QAbstractButton;
class QWidget;

namespace quorvane {

// Draws `control` (a push button, check box or option button) in the flat look.
void setFlatLook(QWidget* control);

// A yellow ring around whichever control of `window` holds the keyboard focus while the window is
// active. It is painted above the controls and changes none of their colours.
void markKeyboardFocus(QWidget* window);

// Enter and Return press `button` while it has the focus, as Space does.
void clickOnEnter(QAbstractButton* button);

} // namespace quorvane
