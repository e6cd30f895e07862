#include "calc/ohmslawwindow.h"

namespace quorvane {

OhmsLawWindow::OhmsLawWindow(OhmsLawKind kind, Windows& windows) : kind_(kind), windows_(windows) {
    setObjectName(kind == OhmsLawKind::Volts ? QStringLiteral("Voltsfrm") : QStringLiteral("Wattsfrm"));
    setWindowRole(objectName());
}

} // namespace quorvane
