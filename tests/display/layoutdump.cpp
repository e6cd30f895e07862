// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, as JSON, where each display window paints its digits, dots and labels and where each
// timer panel keeps its entry fields, Start and the pre-flash field, in pixels at 96 dpi, for the
// screenshot tests.
//
//   quorvane_layoutdump > layout.json

#include "app/windows.h"
#include "display/layout.h"
#include "fakeplatform.h"
#include "widgets/twips.h"
#include "timer/timerpanel.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QWidget>

using namespace quorvane;

namespace {

// Converts a twips rectangle through the same twipsRect used for painting, as [x, y, width,
// height].
QJsonArray pixels(const TwipsRect& r) {
    const QRect p = twipsRect(r.left, r.top, r.width, r.height);
    return {p.x(), p.y(), p.width(), p.height()};
}

// An absent label or rectangle becomes JSON null, so every key stays present for every variant.
QJsonValue pixels(const std::optional<LabelPlace>& label) {
    return label ? QJsonValue(pixels(label->rect)) : QJsonValue();
}

QJsonValue pixels(const std::optional<TwipsRect>& r) {
    return r ? QJsonValue(pixels(*r)) : QJsonValue();
}

// Position is mapped to the panel's own coordinates, so a control inside a frame is reported
// relative to the panel, not its parent. A name the panel lacks is left out, not written as null.
QJsonObject panelControls(Windows& windows, DisplayVariant v) {
    QJsonObject controls;
    TimerPanel& panel = windows.panel(v);
    for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Command1", "TextPreFlash", "Slider1"}) {
        const QWidget* control = panel.findChild<QWidget*>(QLatin1String(name));
        if (!control)
            continue;
        const QPoint at = control->mapTo(&panel, QPoint(0, 0));
        controls.insert(QLatin1String(name), QJsonArray{at.x(), at.y(), control->width(), control->height()});
    }
    return controls;
}

} // namespace

int main(int argc, char* argv[]) {
    // The panels are built without being shown, on no screen at all.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must follow the platform setting above and precede every widget.
    QApplication app(argc, argv);
    test::FakePlatform platform;
    // Every panel is reached through this one Windows object, built on the fake platform.
    Windows windows(platform.platform());

    QJsonArray variants;
    // One JSON object per variant, in the order kAllVariants lists them.
    for (DisplayVariant v : kAllVariants) {
        const DisplayGeometry& g = geometryFor(v);
        // The screen entry is the class screen from origin 0,0, converted like every other
        // rectangle.
        const TwipsSize screen = classScreenTwips(v.width);
        QJsonArray segments;
        // Segments nest as groups, each an array of its element rectangles, in the geometry's
        // group order.
        for (const SegmentGroupRects& group : g.segments) {
            QJsonArray elements;
            for (const TwipsRect& e : group)
                elements.append(pixels(e));
            segments.append(elements);
        }
        QJsonArray dots;
        for (const TwipsRect& d : g.colonDots)
            dots.append(pixels(d));
        variants.append(QJsonObject{
            {QStringLiteral("name"), displayWindowName(v)},
            {QStringLiteral("panel"), timerPanelName(v)},
            {QStringLiteral("digits"), digitCount(v)},
            {QStringLiteral("width"), widthPixels(v)},
            {QStringLiteral("screen"), pixels(TwipsRect{0, 0, screen.width, screen.height})},
            {QStringLiteral("segments"), segments},
            {QStringLiteral("dots"), dots},
            {QStringLiteral("hours"), pixels(g.hours)},
            {QStringLiteral("minutes"), pixels(g.minutes)},
            {QStringLiteral("seconds"), pixels(g.seconds.rect)},
            {QStringLiteral("label6"), pixels(g.label6.rect)},
            {QStringLiteral("giantCoverFrame"), pixels(g.giantCoverFrame)},
            {QStringLiteral("frame1"), pixels(g.frame1)},
            {QStringLiteral("panelControls"), panelControls(windows, v)},
        });
    }
    // Output is a single JSON object with one "variants" array. The event loop never runs, so
    // nothing is painted.
    QTextStream(stdout) << QJsonDocument(QJsonObject{{QStringLiteral("variants"), variants}}).toJson();
    return 0;
}
