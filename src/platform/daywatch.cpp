// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/daywatch.h"

#include <QDate>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quorvane {

namespace {
const QString kZoneFile = QStringLiteral("/etc/localtime");
}

DayWatch::DayWatch(QObject* parent) : QObject(parent) {
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &DayWatch::onTimerFd);
        arm();
    }
    zoneWatch_ = new QFileSystemWatcher(this);
    zoneWatch_->addPath(kZoneFile);
    connect(zoneWatch_, &QFileSystemWatcher::fileChanged, this, &DayWatch::onZoneFileChanged);
}

DayWatch::~DayWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

void DayWatch::arm() {
    // Re-read the zone: a process keeps the one it read first unless told.
    tzset();
    const QDateTime midnight(QDate::currentDate().addDays(1), QTime(0, 0));
    const qint64 ms = midnight.toMSecsSinceEpoch();
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    due.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
    // Cancelled, and so woken, when anybody sets the wall clock.
    timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due, nullptr);
}

void DayWatch::onTimerFd() {
    std::uint64_t expirations = 0;
    // ECANCELED: the clock was set. Either way the day may have turned.
    if (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
        return;
    arm();
    emit dayMayHaveChanged();
}

void DayWatch::onZoneFileChanged() {
    // Replaced rather than written: watch the new file.
    if (!zoneWatch_->files().contains(kZoneFile))
        zoneWatch_->addPath(kZoneFile);
    if (fd_ >= 0)
        arm();
    emit dayMayHaveChanged();
}

} // namespace quorvane
