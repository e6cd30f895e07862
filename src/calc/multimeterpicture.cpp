// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/multimeterpicture.h"

#include "widgets/bgrcolor.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace quorvane {

namespace {
constexpr double kDesign = 288.0; // the drawing's own square, in pixels at 96 dpi

// Draws a test lead: a cable as a cubic Bézier from the jack through c1 and c2 to the tip, then a
// probe continuing past the tip. Each part is stroked twice, first wider and darker and then
// narrower in the lead's colour, which leaves a dark outline around it.
void drawLead(QPainter& p, QPointF jack, QPointF c1, QPointF c2, QPointF tip, const QColor& colour) {
    QPainterPath cable(jack);
    cable.cubicTo(c1, c2, tip);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour.darker(160), 7, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);

    // The probe: a handle along the cable's last direction, then a steel point.
    const QPointF dir = tip - c2;
    const double len = std::hypot(dir.x(), dir.y());
    // If c2 coincides with the tip, the length is zero; the probe then points straight down
    // instead of dividing by zero.
    const QPointF u = len > 0 ? dir / len : QPointF(0, 1);
    // In design units, the handle is 42 long and the steel point beyond it is 18.
    const QPointF handleEnd = tip + u * 42;
    p.setPen(QPen(colour.darker(180), 13, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip, handleEnd);
    p.setPen(QPen(colour, 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip, handleEnd);
    p.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleEnd, handleEnd + u * 18);
}
} // namespace

MultimeterPicture::MultimeterPicture(QWidget* parent) : QWidget(parent) {}

void MultimeterPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Scales by the shorter side so the whole 288-unit square fits. For a 576×400 widget the scale
    // is 400/288 ≈ 1.39, and the drawing sits at the top left, uncentred.
    const double scale = std::min(width(), height()) / kDesign;
    p.scale(scale, scale);

    // Rubber holster and the meter's dark face.
    p.setPen(QPen(QColor(0x70, 0x50, 0x00), 2));
    p.setBrush(QColor(0xf2, 0xb7, 0x05));
    p.drawRoundedRect(QRectF(22, 6, 176, 244), 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x3d, 0x42));
    p.drawRoundedRect(QRectF(32, 18, 156, 222), 10, 10);

    // Display, with room around where the answer box lies.
    p.setBrush(QColor(0x1e, 0x20, 0x22));
    p.drawRoundedRect(QRectF(41, 28, 138, 68), 5, 5);
    p.setBrush(bgrColor(kDisplayColour));
    p.drawRect(QRectF(47, 36, 120, 54));

    // Range dial with its scale marks.
    const QPointF centre(110, 152);
    p.setPen(QPen(QColor(0xe8, 0xe8, 0xe8), 2));
    // Twelve ticks 30° apart, each running from radius 38 to 44 around the dial centre, just
    // outside the knob of radius 32.
    for (int i = 0; i < 12; ++i) {
        const double a = i * std::numbers::pi / 6;
        const QPointF d(std::cos(a), std::sin(a));
        p.drawLine(centre + d * 38, centre + d * 44);
    }
    p.setPen(QPen(QColor(0x15, 0x15, 0x15), 2));
    p.setBrush(QColor(0x55, 0x58, 0x5e));
    p.drawEllipse(centre, 32, 32);
    p.setBrush(QColor(0x25, 0x27, 0x2a));
    // The knob's grip bar stands vertical, and the white mark on its upper end points the dial
    // straight up.
    p.drawRoundedRect(QRectF(centre.x() - 7, centre.y() - 30, 14, 60), 5, 5);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre - QPointF(0, 26), centre - QPointF(0, 14));

    // Jacks: common (black) and volts/ohms (red).
    const QPointF jackCom(84, 218);
    const QPointF jackV(136, 218);
    for (const auto& [jack, ring] :
         {std::pair{jackCom, QColor(0x20, 0x20, 0x20)}, std::pair{jackV, QColor(0xc8, 0x10, 0x10)}}) {
        p.setPen(QPen(ring, 3));
        p.setBrush(QColor(0x10, 0x10, 0x10));
        p.drawEllipse(jack, 9, 9);
    }

    // Control points below and to the right route the black lead from the common jack and the red
    // lead from the volts/ohms jack out to probe tips on the right of the meter.
    drawLead(p, jackCom, {78, 276}, {170, 290}, {206, 232}, QColor(0x30, 0x30, 0x30));
    drawLead(p, jackV, {146, 270}, {236, 258}, {232, 178}, QColor(0xd0, 0x1c, 0x1c));
}

} // namespace quorvane
