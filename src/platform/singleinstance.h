#pragma once
// One running copy per user: a lock file in the user's runtime folder, held until the program
// ends. A lock left by a copy that crashed or was killed (its process is gone) is taken over.

#include "platform/platform.h"

#include <QLockFile>
#include <QString>

namespace quorvane {

class LockFileInstance final : public SingleInstance {
    Q_DISABLE_COPY_MOVE(LockFileInstance)

public:
    explicit LockFileInstance(const QString& path);
    bool claim() override;

    // quorvane.lock in the runtime folder, else in the temporary folder under the user's id.
    static QString defaultPath();

private:
    QLockFile lock_;
};

} // namespace quorvane
