// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that creates and finds the program's windows, and wires them. Every window exists
// at most once and is created the first time anything addresses it; a window that was closed is
// created anew on its next use. Each variant has one count (core/timercount.h), created with the
// first of its two windows and living until the end: the panel edits it, the display shows it,
// and the windows reach each other only through the connections made here.

#include "core/countmode.h"
#include "core/variant.h"
#include "platform/platform.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quorvane {

class Form1024;
class frmAbout;
class OhmsLawWindow;
class DisplayWindow;
class TimerPanel;
class TimerCount;
class RemoteTimers;

class Windows final {
    Q_DISABLE_COPY_MOVE(Windows)

public:
    explicit Windows(Platform& platform);
    ~Windows();

    Platform& platform() const { return platform_; }

    Form1024& launcher();
    frmAbout& about();
    OhmsLawWindow& volts();
    OhmsLawWindow& watts();
    DisplayWindow& display(DisplayVariant v);
    TimerPanel& panel(DisplayVariant v);
    TimerCount& count(DisplayVariant v);

    // Without creating anything: nullptr when the window does not exist (or was closed).
    DisplayWindow* existingDisplay(DisplayVariant v) const;
    TimerPanel* existingPanel(DisplayVariant v) const;
    QWidget* existing(const QString& objectName) const;
    // Every window that exists now.
    std::vector<QWidget*> existingWindows() const;

    // The launcher's count direction; every count follows it.
    CountMode countMode();

    // The open panels as the remote control sees them.
    RemoteTimers& remoteTimers() const { return *remoteTimers_; }
    // What F9 on a panel does: open the Remote window.
    void setRemoteWanted(std::function<void()> open) { remoteWanted_ = std::move(open); }

private:
    // Tells the desktop when an alarm starts out of sight, and takes it back when it stops.
    void onAlarmChanged(DisplayVariant v, bool ringing);
    // The screen is held awake while any count runs or its alarm rings.
    void keepScreenAwake();
    // The panel stands in front of its display on every window manager, and of nothing else.
    void keepPanelInFront(DisplayVariant v, DisplayWindow* display);

    Platform& platform_;
    QPointer<Form1024> launcher_;
    QPointer<frmAbout> about_;
    QPointer<OhmsLawWindow> volts_;
    QPointer<OhmsLawWindow> watts_;
    std::array<QPointer<DisplayWindow>, kVariantCount> displays_;
    std::array<QPointer<TimerPanel>, kVariantCount> panels_;
    std::array<std::unique_ptr<TimerCount>, kVariantCount> counts_;
    std::unique_ptr<RemoteTimers> remoteTimers_;
    std::function<void()> remoteWanted_;
};

} // namespace quorvane
