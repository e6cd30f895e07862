// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotetimers.h"

#include "app/windows.h"
#include "timer/timerpanel.h"

#include <QEvent>

namespace quorvane {

RemoteTimers::RemoteTimers(Windows& windows) : windows_(windows) {}

// Looks the panel up without creating it, so asking about a closed or never-opened variant gives
// an empty TimerRef rather than a new window. Otherwise the ref pairs the panel's name with the
// address of that variant's count.
remote::TimerRef RemoteTimers::refOf(DisplayVariant v) const {
    const TimerPanel* panel = windows_.existingPanel(v);
    if (!panel)
        return {};
    return {timerPanelName(v), &panel->count()};
}

remote::TimerRef RemoteTimers::current() const {
    // current_ is empty until some watched panel has been shown, and again after the current panel
    // is destroyed. In both cases this answers with an empty ref.
    return current_ ? refOf(*current_) : remote::TimerRef{};
}

remote::TimerRef RemoteTimers::named(const QString& name) const {
    for (DisplayVariant v : kAllVariants)
        if (timerPanelName(v) == name)
            return refOf(v);
    return {};
}

QStringList RemoteTimers::openNames() const {
    QStringList names;
    for (DisplayVariant v : kAllVariants)
        if (windows_.existingPanel(v))
            names.append(timerPanelName(v));
    return names;
}

void RemoteTimers::watch(QWidget* panel, DisplayVariant v) {
    panel->installEventFilter(this);
    // Every destroyed panel drops out of openNames(), so openChanged is always emitted.
    // currentChanged is emitted only when the destroyed panel was the current one, which leaves no
    // current timer until another panel is shown.
    connect(panel, &QObject::destroyed, this, [this, v] {
        if (current_ == v) {
            current_.reset();
            emit currentChanged();
        }
        emit openChanged();
    });
}

bool RemoteTimers::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        for (DisplayVariant v : kAllVariants) {
            // The shown object is matched against the existing panels by identity. Showing the
            // panel that is already current changes nothing and emits nothing, so only a switch to
            // another panel is reported.
            if (windows_.existingPanel(v) == watched && current_ != v) {
                current_ = v;
                emit currentChanged();
                emit openChanged();
            }
        }
    }
    // Never consumes the event: the panel still handles its own Show.
    return remote::TimerLookup::eventFilter(watched, event);
}

} // namespace quorvane
