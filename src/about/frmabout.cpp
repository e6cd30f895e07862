#include "about/frmabout.h"

namespace quorvane {

frmAbout::frmAbout(Windows& windows) : windows_(windows) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowRole(objectName());
}

} // namespace quorvane
