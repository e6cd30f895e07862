#include "display/displaywindow.h"

using namespace std::chrono_literals;

namespace quorvane {

DisplayWindow::DisplayWindow(DisplayVariant variant, Windows& windows)
    : variant_(variant), windows_(windows), flash1_(200ms, this), flash2_(200ms, this) {
    setObjectName(displayWindowName(variant));
    setWindowRole(objectName());
    setAttribute(Qt::WA_DeleteOnClose);
}

QString DisplayWindow::label1Caption() const {
    return QStringLiteral("00:00:00");
}
void DisplayWindow::setLabel6Caption(const QString&) {}
void DisplayWindow::setLabel6Visible(bool) {}
void DisplayWindow::showDisplay() {
    showMaximized();
}
void DisplayWindow::maximize() {
    setWindowState(windowState() | Qt::WindowMaximized);
}

} // namespace quorvane
