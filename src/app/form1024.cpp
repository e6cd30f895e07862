#include "app/form1024.h"

#include "app/windows.h"

namespace quorvane {

Form1024::Form1024(Windows& windows) : windows_(windows) {
    setObjectName(QStringLiteral("Form1024"));
    setWindowRole(objectName());
}

CountMode Form1024::countMode() const {
    return CountMode::Down;
}

} // namespace quorvane
