#include "timer/timerpanel.h"

namespace quorvane {

TimerPanel::TimerPanel(DisplayVariant variant, Windows& windows) : variant_(variant), windows_(windows) {
    setObjectName(timerPanelName(variant));
    setWindowRole(objectName());
}

QString TimerPanel::timeText() const { return QStringLiteral("00:00:00"); }

void TimerPanel::showPanel() {
    show();
    raise();
    activateWindow();
}

} // namespace quorvane
