#pragma once
// Window-manager hints Qt has no API for.

class QWidget;

namespace quorvane {

// Keep a top-level window out of the task bar and pager while leaving it an ordinary, activatable
// window (a Qt::Tool window would float above the rest of its program under some window
// managers). Call before each show; does nothing off X11.
void keepOffTaskbar(QWidget* window);

} // namespace quorvane
