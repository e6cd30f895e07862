#include "platform/singleinstance.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace quorvane {

LockFileInstance::LockFileInstance(const QString& path) : lock_(path) {
    // Only a dead owner makes a lock stale: a copy left idle for days still holds it.
    lock_.setStaleLockTime(0);
}

bool LockFileInstance::claim() {
    return lock_.isLocked() || lock_.tryLock(0);
}

QString LockFileInstance::defaultPath() {
    // Without XDG_RUNTIME_DIR Qt would warn and make up a folder of its own in the temporary folder.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return QDir(runtime).filePath(QStringLiteral("quorvane.lock"));
    }
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quorvane-%1.lock").arg(getuid()));
}

} // namespace quorvane
