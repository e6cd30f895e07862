// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control's view of the timers: the open panels, and the one opened last. A panel
// counts as opened each time it is shown.

#include "core/variant.h"
#include "remote/timerlookup.h"

#include <optional>

namespace quorvane {

class Windows;

class RemoteTimers final : public remote::TimerLookup {
    Q_OBJECT

public:
    explicit RemoteTimers(Windows& windows);

    remote::TimerRef current() const override;
    remote::TimerRef named(const QString& name) const override;
    QStringList openNames() const override;

    // Watches a new panel's showing.
    void watch(QWidget* panel, DisplayVariant v);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    remote::TimerRef refOf(DisplayVariant v) const;

    Windows& windows_;
    std::optional<DisplayVariant> current_;
};

} // namespace quorvane
