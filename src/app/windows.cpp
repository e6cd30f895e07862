// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows.h"

#include "about/frmabout.h"
#include "app/alarmnotice.h"
#include "app/form1024.h"
#include "app/remotetimers.h"
#include "calc/ohmslawwindow.h"
#include "core/timercount.h"
#include "display/displayrows.h"
#include "display/displaywindow.h"
#include "platform/windowhints.h"
#include "timer/timerpanel.h"

#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace quorvane {

namespace {
template <typename W, typename Make>
W& ensure(QPointer<W>& slot, Make make) {
    if (!slot)
        slot = make();
    return *slot;
}

// Hands what is typed on a display to its panel. A compositor may keep the keyboard on the display
// when the panel asks for it (sway marks the panel urgent instead, its XWayland windows too), and
// the display has nothing to type into.
class KeyHandover final : public QObject {
public:
    KeyHandover(QWidget* display, std::function<TimerPanel*()> panel)
        : QObject(display), panel_(std::move(panel)) {
        display->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        if (TimerPanel* p = panel_(); p && p->isVisible())
            p->typeFromDisplay(*static_cast<QKeyEvent*>(event));
        return true;
    }

private:
    std::function<TimerPanel*()> panel_;
};
} // namespace

Windows::Windows(Platform& platform)
    : platform_(platform), remoteTimers_(std::make_unique<RemoteTimers>(*this)) {}

Windows::~Windows() {
    // Panels and displays first: they hold references into the launcher's state.
    for (auto& p : panels_)
        delete p.data();
    for (auto& d : displays_)
        delete d.data();
    delete about_.data();
    delete volts_.data();
    delete watts_.data();
    delete launcher_.data();
    platform_.awake.setHeld(false);
}

Form1024& Windows::launcher() {
    return ensure(launcher_, [this] {
        auto* launcher = new Form1024(*this);
        QObject::connect(launcher, &Form1024::countModeChanged, launcher, [this](CountMode mode) {
            for (auto& c : counts_)
                if (c)
                    c->setMode(mode);
        });
        return launcher;
    });
}

frmAbout& Windows::about() {
    return ensure(about_, [this] { return new frmAbout(&launcher()); });
}

OhmsLawWindow& Windows::volts() {
    return ensure(volts_, [] { return new OhmsLawWindow(OhmsLawKind::Volts); });
}

OhmsLawWindow& Windows::watts() {
    return ensure(watts_, [] { return new OhmsLawWindow(OhmsLawKind::Watts); });
}

DisplayWindow& Windows::display(DisplayVariant v) {
    return ensure(displays_[variantIndex(v)], [this, v] {
        auto* display = new DisplayWindow(v, count(v));
        // Each activation, a click on the display included, brings the panel forward with the
        // keyboard in its entry field.
        QObject::connect(display, &DisplayWindow::activated, display, [this, v, display] {
            panel(v).takeFocusFromDisplay(displayRow(v).hiddenInUp);
            keepPanelInFront(v, display);
        });
        QObject::connect(display, &DisplayWindow::launcherDismissed, display, [this] { launcher().hide(); });
        // In front of its display, not of every program; but a display minimised by its own
        // button leaves the panel on the screen, so the panel lets go of it first.
        QObject::connect(display, &DisplayWindow::coversScreen, display, [this, v, display] {
            keepPanelInFront(v, display);
            // The panel comes with its display where the desktop does not activate the display
            // (sway maps a window on another output than the focused one without the keyboard).
            if (const TimerPanel* p = existingPanel(v); !p || !p->isVisible())
                QTimer::singleShot(0, display, [this, v, display] {
                    if (display->isVisible() && !panel(v).isVisible()) {
                        panel(v).takeFocusFromDisplay(displayRow(v).hiddenInUp);
                        keepPanelInFront(v, display);
                    }
                });
        });
        QObject::connect(display, &DisplayWindow::aboutToMinimise, display, [this, v] {
            if (TimerPanel* p = existingPanel(v))
                setTransientFor(p, nullptr);
        });
        QObject::connect(display, &DisplayWindow::minimisedChanged, display,
                         [this, v, display](bool minimised) {
                             TimerPanel* p = existingPanel(v);
                             if (!p)
                                 return;
                             if (minimised)
                                 setTransientFor(p, nullptr);
                             p->setDisplayAway(minimised);
                             if (!minimised)
                                 keepPanelInFront(v, display);
                         });
        if (const TimerPanel* p = existingPanel(v); p && p->isVisible())
            display->setPanelFrame(p->frameOnDesktop());
        new KeyHandover(display, [this, v] { return existingPanel(v); });
        return display;
    });
}

TimerPanel& Windows::panel(DisplayVariant v) {
    return ensure(panels_[variantIndex(v)], [this, v] {
        auto* panel = new TimerPanel(v, count(v), platform_);
        QObject::connect(panel, &TimerPanel::displayWanted, panel, [this, v] { display(v).showDisplay(); });
        // A display that was closed is made anew, hidden: the restore shows it as Reset does.
        QObject::connect(panel, &TimerPanel::restored, panel, [this, v] {
            DisplayWindow& d = display(v);
            if (d.isVisible())
                d.maximize();
            else
                d.showDisplay();
        });
        QObject::connect(panel, &TimerPanel::nextScreenWanted, panel,
                         [this, v] { display(v).showOnNextScreen(); });
        QObject::connect(panel, &TimerPanel::remoteWanted, panel, [this] {
            if (remoteWanted_)
                remoteWanted_();
        });
        remoteTimers_->watch(panel, v);
        // The display keeps its digits clear of the panel.
        QObject::connect(panel, &TimerPanel::frameChanged, panel, [this, v](const QRect& frame) {
            if (DisplayWindow* d = existingDisplay(v))
                d->setPanelFrame(frame);
        });
        return panel;
    });
}

void Windows::keepPanelInFront(DisplayVariant v, DisplayWindow* display) {
    TimerPanel* p = existingPanel(v);
    if (p && p->isVisible() && display->isVisible())
        setTransientFor(p, display);
}

TimerCount& Windows::count(DisplayVariant v) {
    std::unique_ptr<TimerCount>& slot = counts_[variantIndex(v)];
    if (!slot) {
        const CountMode mode = launcher_ ? launcher_->countMode() : CountMode::Down;
        slot = std::make_unique<TimerCount>(v.digits, mode, [this] { return platform_.clock.now(); });
        QObject::connect(slot.get(), &TimerCount::alarmChanged, slot.get(),
                         [this, v](bool ringing) { onAlarmChanged(v, ringing); });
        QObject::connect(slot.get(), &TimerCount::runningChanged, slot.get(), [this] { keepScreenAwake(); });
        QObject::connect(slot.get(), &TimerCount::alarmChanged, slot.get(), [this] { keepScreenAwake(); });
    }
    return *slot;
}

void Windows::onAlarmChanged(DisplayVariant v, bool ringing) {
    const QString key = timerPanelName(v);
    if (!ringing) {
        platform_.notifications.withdraw(key);
        return;
    }
    // Where the digits blink in sight the alarm needs no word from the desktop.
    if (const DisplayWindow* d = existingDisplay(v); d && d->isVisible() && !d->isMinimized())
        return;
    const TimerCount& c = count(v);
    const AlarmNotice notice = alarmNotice(v, c.mode(), c.timeText());
    platform_.notifications.notify(key, notice.summary, notice.body);
}

// Nobody should have to wake the screen to read a count or to find the alarm that rings.
void Windows::keepScreenAwake() {
    const bool busy = std::any_of(counts_.begin(), counts_.end(),
                                  [](const auto& c) { return c && (c->isRunning() || c->isRinging()); });
    platform_.awake.setHeld(busy);
}

DisplayWindow* Windows::existingDisplay(DisplayVariant v) const {
    return displays_[variantIndex(v)].data();
}

TimerPanel* Windows::existingPanel(DisplayVariant v) const {
    return panels_[variantIndex(v)].data();
}

QWidget* Windows::existing(const QString& objectName) const {
    for (QWidget* w : existingWindows())
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}

std::vector<QWidget*> Windows::existingWindows() const {
    std::vector<QWidget*> all;
    const std::array<QWidget*, 4> singles{launcher_.data(), about_.data(), volts_.data(), watts_.data()};
    for (QWidget* w : singles)
        if (w)
            all.push_back(w);
    for (std::size_t i = 0; i < kVariantCount; ++i) {
        if (displays_[i])
            all.push_back(displays_[i].data());
        if (panels_[i])
            all.push_back(panels_[i].data());
    }
    return all;
}

CountMode Windows::countMode() {
    return launcher().countMode();
}

} // namespace quorvane
