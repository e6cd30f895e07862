// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waylandidle.h"

#include "platform/windowsystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace quorvane {

namespace {

// Registry callback. Here data points at create()'s local manager pointer. When the compositor
// lists the idle-inhibit global, it is bound at version 1 and written there, so a pointer still
// null after the round trip means the compositor does not offer it.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t /*version*/) {
    if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        *static_cast<zwp_idle_inhibit_manager_v1**>(data) = static_cast<zwp_idle_inhibit_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

// Removed globals are ignored, since the registry is destroyed right after the first round trip.
void onGlobalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

// Null for a window that has no platform window yet, so such windows count as having no surface.
wl_surface* surfaceOf(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native || !window->handle())
        return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

} // namespace

std::unique_ptr<WaylandIdleInhibit> WaylandIdleInhibit::create() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!onWayland() || !native)
        return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!display)
        return nullptr;
    // A queue of our own: Qt dispatches its own queue on its own schedule, and the answer to our
    // question must be had now.
    wl_event_queue* queue = wl_display_create_queue(display);
    wl_registry* registry = wl_display_get_registry(display);
    // The registry's events now go to the private queue, so only the round trip below dispatches
    // them into onGlobal.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(registry), queue);
    zwp_idle_inhibit_manager_v1* manager = nullptr;
    wl_registry_add_listener(registry, &kRegistryListener, &manager);
    // The registry lists every global when it is made, and the round trip waits until the
    // compositor has answered, so the manager has been bound or never will be.
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    if (!manager) {
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    // The manager was bound through the registry, so it stays on queue_, which is why the queue is
    // kept and destroyed only after the manager.
    return std::unique_ptr<WaylandIdleInhibit>(new WaylandIdleInhibit(display, queue, manager));
}

WaylandIdleInhibit::WaylandIdleInhibit(wl_display* display, wl_event_queue* queue,
                                       zwp_idle_inhibit_manager_v1* manager)
    : display_(display), queue_(queue), manager_(manager) {}

WaylandIdleInhibit::~WaylandIdleInhibit() {
    // Without the application Qt's connection is gone, and the compositor dropped everything.
    if (!QCoreApplication::instance())
        return;
    // Inhibitors go before their manager, and the flush sends the destroy requests before the
    // queue is freed.
    setHeld(false);
    zwp_idle_inhibit_manager_v1_destroy(manager_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

void WaylandIdleInhibit::setHeld(bool held) {
    // Repeated calls with the same value neither install the filter twice nor rescan.
    if (held == held_)
        return;
    held_ = held;
    // Windows shown, hidden or mapped anew (each time with a new surface) while held.
    if (held)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    follow();
}

bool WaylandIdleInhibit::eventFilter(QObject* watched, QEvent* event) {
    // Expose arrives when a window is mapped, possibly with a new surface, and Hide when it leaves
    // sight; either way every window is rescanned, not just the watched one.
    if ((event->type() == QEvent::Expose || event->type() == QEvent::Hide) && watched->isWindowType())
        follow();
    return QObject::eventFilter(watched, event);
}

void WaylandIdleInhibit::follow() {
    bool changed = false;
    // Inhibitors of surfaces that are gone are inert; they go as well.
    for (Inhibitor& i : inhibitors_) {
        // An entry goes when the hold is off, or its window was deleted (the QPointer turned
        // null), hidden, or remapped onto another surface; in the last case the loop below makes
        // one for the new surface in the same pass.
        if (!held_ || !i.window || !i.window->isVisible() || surfaceOf(i.window) != i.surface) {
            drop(i);
            changed = true;
        }
    }
    // drop() only nulls the inhibitor, so the loop above never erases while iterating; the dead
    // entries leave here.
    std::erase_if(inhibitors_, [](const Inhibitor& i) { return i.inhibitor == nullptr; });
    if (held_) {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            wl_surface* surface = w->isVisible() ? surfaceOf(w) : nullptr;
            // Any entry left for w already matches its current surface, because stale ones were
            // removed above.
            if (!surface || std::any_of(inhibitors_.begin(), inhibitors_.end(),
                                        [w](const Inhibitor& i) { return i.window == w; }))
                continue;
            inhibitors_.push_back(
                {w, surface, zwp_idle_inhibit_manager_v1_create_inhibitor(manager_, surface)});
            changed = true;
        }
    }
    // Requests are only buffered until flushed; flushing only on change spares a write for each
    // Expose that altered nothing.
    if (changed)
        wl_display_flush(display_);
}

void WaylandIdleInhibit::drop(Inhibitor& i) {
    zwp_idle_inhibitor_v1_destroy(i.inhibitor);
    i.inhibitor = nullptr;
}

} // namespace quorvane
