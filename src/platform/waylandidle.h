// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping a Wayland compositor from going idle (blanking, locking) through its idle-inhibit
// protocol (zwp_idle_inhibit_manager_v1), which kwin and the wlroots compositors offer and
// mutter does not. The compositor honours an inhibitor only while the surface it is tied to is in
// sight, so every shown window of ours carries one while the hold lasts.

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <vector>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

namespace quorvane {

class WaylandIdleInhibit final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaylandIdleInhibit)

public:
    // nullptr unless Qt runs on Wayland and the compositor offers the protocol.
    static std::unique_ptr<WaylandIdleInhibit> create();
    ~WaylandIdleInhibit() override;

    void setHeld(bool held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Inhibitor {
        QPointer<QWindow> window;
        wl_surface* surface = nullptr;
        zwp_idle_inhibitor_v1* inhibitor = nullptr;
    };

    WaylandIdleInhibit(wl_display* display, wl_event_queue* queue, zwp_idle_inhibit_manager_v1* manager);
    // Brings the inhibitors in line with the shown windows and their surfaces.
    void follow();
    void drop(Inhibitor& i);

    wl_display* display_;
    wl_event_queue* queue_;
    zwp_idle_inhibit_manager_v1* manager_;
    bool held_ = false;
    std::vector<Inhibitor> inhibitors_;
};

} // namespace quorvane
