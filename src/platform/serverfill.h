// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rectangles and ellipses of one colour drawn on a window straight by the X server: a dozen bytes a rectangle
// where a repaint through the backing store sends every pixel. The caller keeps the window's
// backing store in step.

#include <QColor>
#include <QList>
#include <QRect>
#include <vector>

class QWidget;

namespace quorvane {

enum class ServerShape { Rectangle, Ellipse };

// Fills the rectangles, or the ellipses within them (without smoothing), in the window's own
// coordinates, of a shown top-level window. False, with nothing sent, where the result would not
// be exact: not on X11, a visual other than 24-bit RGB, or a device pixel ratio other than 1.
bool fillOnServer(QWidget* window, const QList<QRect>& rects, const QColor& colour,
                  ServerShape shape = ServerShape::Rectangle);

struct ServerFill {
    QColor colour;
    QList<QRect> rects;
};

// Several colours as one change: the server shows other clients (a screen reader of pixels, a
// compositor) none of it until all of it is drawn.
bool fillOnServer(QWidget* window, const std::vector<ServerFill>& fills,
                  ServerShape shape = ServerShape::Rectangle);

} // namespace quorvane
