// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels the display repaints per refresh, printed, never asserted: SixDigit1600 on a
// 1600 x 1200 screen (offscreen), the time text changed the way a count changes it.
//
//     build/benchmarks/display_repaint
#include "app/windows.h"
#include "display/displaywindow.h"
#include "fakeplatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>

using namespace quorvane;

namespace {

// Adds up the area of every paint event the window receives.
class PaintMeter final : public QObject {
public:
    long long pixels = 0;
    int events = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++events;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += static_cast<long long>(r.width()) * r.height();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    // An offscreen screen of the window's class: the panel keeps the display maximised over it.
    QTemporaryFile screens;
    if (!screens.open())
        return 1;
    screens.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1600, "height": 1200,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    test::FakePlatform fake;
    Windows windows(fake.platform());
    const DisplayVariant v{DigitCount::Six, WidthClass::W1600};
    DisplayWindow& display = windows.display(v);
    display.setGeometry(0, 0, 1600, 1200);
    display.show();
    (void)QTest::qWaitForWindowExposed(&display);

    PaintMeter meter;
    display.installEventFilter(&meter);
    // Wait well past a repaint so that it has been delivered.
    const auto measure = [&](const char* what, const auto& change) {
        QTest::qWait(250);
        meter.pixels = 0;
        meter.events = 0;
        change();
        QTest::qWait(250);
        std::printf("%-44s %9lld px in %d paint events (%.2f %% of the screen)\n", what, meter.pixels,
                    meter.events, 100.0 * static_cast<double>(meter.pixels) / (1600.0 * 1200.0));
    };
    const auto text = [&](const char* t) {
        return [&, t] {
            display.showTime(QString::fromLatin1(t));
        };
    };

    measure("first picture, 00:00:00 to 12:34:56", text("12:34:56"));
    measure("nothing changes", [] {});
    measure("one digit, 12:34:56 to 12:34:57", text("12:34:57"));
    measure("three digits, 12:34:59 to 12:35:00", [&] {
        display.showTime(QStringLiteral("12:34:59"));
        QTest::qWait(250);
        meter.pixels = 0;
        meter.events = 0;
        display.showTime(QStringLiteral("12:35:00"));
    });
    measure("blink, dark phase", [&] { emit display.flash1().timeout(); });
    measure("blink, lit phase", [&] { emit display.flash2().timeout(); });
    display.showBlinking(false);

    QElapsedTimer clock;
    clock.start();
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i) {
        display.showTime(i % 2 ? QStringLiteral("12:34:56") : QStringLiteral("12:34:57"));
        display.repaint();
    }
    std::printf("%-44s %9.3f ms\n", "paint of the whole window, mean", clock.nsecsElapsed() / 1e6 / kFrames);
    return 0;
}
