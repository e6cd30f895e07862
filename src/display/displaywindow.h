#pragma once
// The display: one full-screen black window per variant (`TwoDigit640` ... `SixDigit1600`) on
// which the time of its panel stands as six large seven-segment digits. It keeps no time of its
// own: ten times a second it copies the panel's `TimeText` and shows or hides segment elements
// (sevensegment.h decides which). It also owns the brightness levels, the alarm blink
// (blink.h), the alarm reset and the date. Per-window differences are columns of displayrows.h;
// places come from layout.h.
//
// Segments, colon dots, labels and the two cover ovals are painted by the window itself; frames,
// the picture box, text boxes, buttons and the check box are child widgets and so lie above them.
//
// Used by the timer panel of the same variant: label1Caption(), setLabel6Caption(),
// setLabel6Visible(), flash1()/flash2(), stopBlinking(), showDisplay(), maximize().

#include "core/blink.h"
#include "core/colours.h"
#include "display/displayrows.h"
#include "display/layout.h"
#include "core/sevensegment.h"
#include "core/variant.h"
#include "platform/windowtimer.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace quorvane {

class Windows;

class DisplayWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplayWindow)

public:
    // Runs `Form_Load`; the window stays hidden until showDisplay().
    explicit DisplayWindow(DisplayVariant variant, Windows& windows);

    DisplayVariant variant() const { return variant_; }

    // The window's copy of `TimeText` (its `Label1`), as of the last refresh.
    QString label1Caption() const;
    void setLabel6Caption(const QString& caption);
    void setLabel6Visible(bool visible);
    // The blink timers: enabling `Flash1` starts the blinking one interval later.
    WindowTimer& flash1() { return flash1_; }
    WindowTimer& flash2() { return flash2_; }
    // The panel's Stop and silence key: both blink timers off and the digits lit full red,
    // whichever phase was showing (switching off `Flash1` alone can leave them dark).
    void stopBlinking();
    // Show: maximised over its screen, raised and activated (activation brings the panel forward).
    void showDisplay();
    void maximize();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Something the window paints on its own surface.
    struct Painted {
        enum class Shape { Bar, Dot, Oval, Ring, Text };
        Shape shape = Shape::Bar;
        TwipsRect twips;
        QRect px;
        BgrColour colour = 0;
        bool visible = false;
        QString text;
        QFont font;
        int alignment = 0;
        int penWidth = 0;
    };

    void buildPainted();
    void buildChildren();
    void stackChildren();
    void placeAll();
    void coverScreen();

    void setPaintedColour(std::size_t index, BgrColour colour);
    void setPaintedVisible(std::size_t index, bool visible);
    void setPaintedText(std::size_t index, const QString& text);
    void paintDigits(BgrColour colour);
    void paintPhase(BlinkPhase phase);
    void applyBlink(BlinkEvent event);
    void paintLevel(BrightnessLevel level, bool withPicture1);
    void selectLevelButton(BrightnessLevel level);
    void setDateColour(BgrColour colour);
    void resetAlarmCover();
    void setAlarmCoverVisible(bool visible);

    // Handlers.
    void Timer1_Timer();
    void Timer2_Timer();
    void Flash1_Timer();
    void Flash2_Timer();
    void Form_Activate();
    void Form_Resize();
    void Minimize_Click();
    void Picture1_Click();
    void StopAlarm_Click();
    void Setalarm_Click();
    void Alarmcoverbtn_Click();
    void Alarmcoverstarttext_Click();

    DisplayVariant variant_;
    Windows& windows_;
    const DisplayRow& row_;
    const DisplayGeometry& geometry_;

    WindowTimer timer1_;
    WindowTimer timer2_;
    WindowTimer flash1_;
    WindowTimer flash2_;

    SegmentPicture picture_ = kAllEights;
    std::array<Painted, 57> painted_;
    double placedDpi_ = 0;

    std::array<QWidget*, kChildControlCount> children_{};
    QFrame* frame1_ = nullptr;
    QFrame* giantCoverFrame_ = nullptr;
    QFrame* picture1_ = nullptr;
    QLineEdit* nowtime_ = nullptr;
    std::array<QPushButton*, 3> levelButtons_{};
    QPushButton* setalarm_ = nullptr;
    QCheckBox* silence1_ = nullptr;
    QLineEdit* alarmCover_ = nullptr;
    QTextEdit* alarmCoverStartText_ = nullptr;
};

} // namespace quorvane
