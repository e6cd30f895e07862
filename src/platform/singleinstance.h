// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One running copy per user: an advisory lock (flock) on a file in the user's runtime folder. The
// kernel drops it when the holder ends, however it ends, so nothing stale is left to refuse a start.

#include "platform/platform.h"

#include <QString>

namespace quorvane {

class FlockInstance final : public SingleInstance {
    Q_DISABLE_COPY_MOVE(FlockInstance)

public:
    explicit FlockInstance(const QString& path);
    ~FlockInstance() override;

    // False only while another live process holds the lock. When the lock cannot be checked at
    // all (no folder of ours, a directory at the path, ...) the reason goes to stderr and the
    // claim succeeds: one copy is a convenience, not worth locking the user out.
    bool claim() override;

    // Why the last claim could not check the lock; empty when it could.
    QString problem() const { return problem_; }

    // quorvane.lock in $XDG_RUNTIME_DIR; without one, in a folder quorvane-UID of the temporary
    // folder that claim() creates with mode 0700 and accepts only when it is the user's own.
    static QString defaultPath();

private:
    bool unchecked(const QString& why);

    QString path_;
    QString problem_;
    int fd_ = -1;
};

} // namespace quorvane
