// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells when today's date may have changed: at the next local midnight, and whenever the wall
// clock is set or the time zone changes. One kernel timer armed at an absolute time, so the
// program sleeps through the day instead of asking once a second.

#include <QObject>

class QFileSystemWatcher;
class QSocketNotifier;

namespace quorvane {

class DayWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DayWatch)

public:
    explicit DayWatch(QObject* parent = nullptr);
    ~DayWatch() override;

signals:
    void dayMayHaveChanged();

private:
    void arm();
    void onTimerFd();
    void onZoneFileChanged();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* zoneWatch_ = nullptr;
};

} // namespace quorvane
