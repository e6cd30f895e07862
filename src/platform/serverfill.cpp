// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/serverfill.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace quorvane {

bool fillOnServer(QWidget* window, const QList<QRect>& rects, const QColor& colour, ServerShape shape) {
    // A single colour makes one batch, so the server is never grabbed on this path.
    return fillOnServer(window, std::vector<ServerFill>{{colour, rects}}, shape);
}

bool fillOnServer(QWidget* window, const std::vector<ServerFill>& fills, ServerShape shape) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    // Without a native window there is nothing to draw on, and with scaling the rectangles would
    // not match device pixels.
    if (!display || !window || !window->isWindow() || !window->internalWinId() ||
        window->devicePixelRatioF() != 1.0)
        return false;
    // Read from the connection's set-up: no round trip.
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    // Only when the default visual packs pixels as 0xRRGGBB can a colour's RGB value be used as
    // the pixel unchanged.
    if (DefaultDepth(display, screen) != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff)
        return false;
    // Counts only the colours that have rectangles: none means nothing to draw, which still counts
    // as success.
    std::size_t batches = 0;
    for (const ServerFill& f : fills)
        batches += f.rects.isEmpty() ? 0 : 1;
    if (batches == 0)
        return true;

    const auto id = static_cast<Window>(window->internalWinId());
    // The context is made on this window and freed below once every batch has been sent.
    GC gc = XCreateGC(display, id, 0, nullptr);
    // A few requests in one write, held together for microseconds: no reply is waited for.
    if (batches > 1)
        XGrabServer(display);
    for (const ServerFill& f : fills) {
        if (f.rects.isEmpty())
            continue;
        // The alpha byte is masked off, e.g. QColor(255, 128, 0).rgb() is 0xffff8000 and becomes
        // the pixel 0xff8000.
        XSetForeground(display, gc, f.colour.rgb() & 0xffffffU);
        if (shape == ServerShape::Rectangle) {
            std::vector<XRectangle> xRects;
            xRects.reserve(std::size_t(f.rects.size()));
            for (const QRect& r : f.rects)
                xRects.push_back({short(r.x()), short(r.y()), static_cast<unsigned short>(r.width()),
                                  static_cast<unsigned short>(r.height())});
            XFillRectangles(display, id, gc, xRects.data(), int(xRects.size()));
        } else {
            // X measures arc angles in 64ths of a degree: 360 * 64 = 23040, which still fits in a
            // short.
            constexpr short fullCircle = 360 * 64;
            std::vector<XArc> arcs;
            arcs.reserve(std::size_t(f.rects.size()));
            for (const QRect& r : f.rects)
                arcs.push_back({short(r.x()), short(r.y()), static_cast<unsigned short>(r.width()),
                                static_cast<unsigned short>(r.height()), 0, fullCircle});
            XFillArcs(display, id, gc, arcs.data(), int(arcs.size()));
        }
    }
    if (batches > 1)
        XUngrabServer(display);
    XFreeGC(display, gc);
    // Sends the queued requests at once without waiting for any reply.
    XFlush(display);
    return true;
}

} // namespace quorvane
