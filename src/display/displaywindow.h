// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display: one full-screen black window per variant (`TwoDigit640` ... `SixDigit1600`) on
// which its variant's count (core/timercount.h) stands as six large seven-segment digits. It keeps
// no time of its own and knows no other window: it repaints when the count says its text
// changed, blinks while the count says so, and tells the app when it is activated, so that the
// app can bring the panel forward. It owns the brightness levels, the blink phases (blink.h),
// the alarm reset and the date. Per-window differences are columns of displayrows.h; places
// come from layout.h.
//
// Segments, colon dots, labels and the two cover ovals are painted by the window itself; frames,
// the picture box, text boxes, buttons and the check box are child widgets and so lie above them.

#include "core/blink.h"
#include "core/colours.h"
#include "core/screenfit.h"
#include "core/sevensegment.h"
#include "core/variant.h"
#include "display/displayrows.h"
#include "display/layout.h"
#include "platform/daywatch.h"
#include "platform/serverfill.h"
#include "platform/windowtimer.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScreen;
class QTextEdit;

namespace quorvane {

class TimerCount;

class DisplayWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplayWindow)

public:
    // Hidden until showDisplay().
    DisplayWindow(DisplayVariant variant, TimerCount& count);

    DisplayVariant variant() const { return variant_; }

    // The time text shown, as of the count's last change.
    QString shownTime() const;
    // What the count's signals drive: a time text (the count's, or in tests any text at all),
    // and the blinking.
    void showTime(const QString& text);
    // The remote's extras, each only where the user switched it on.
    void showOvertime();
    void showMessage();
    void showBlinking(bool blinking);
    // Tells assistive technology that the count has ended.
    void announceAlarm(bool ringing);
    // The blink timers: enabling `Flash1` starts the blinking one interval later.
    WindowTimer& flash1() { return flash1_; }
    WindowTimer& flash2() { return flash2_; }
    // Show: full screen, over the desktop's own panels, raised and activated.
    void showDisplay();
    void maximize();
    // Where the timer panel stands, frame included, on the desktop: the part of the screen below
    // its top edge stays clear of the digits.
    void setPanelFrame(const QRect& frame);
    // The panel's screen key: fill the next of the user's screens.
    void showOnNextScreen();

signals:
    // Every activation, a click on the window included: the panel should come forward.
    void activated();
    // Minimised or closed by its own controls: the launcher leaves the screen too.
    void launcherDismissed();
    // About to leave the screen by its own Minimize, minimised by anyone, and back over it:
    // what stands in front of it must not go with it.
    void aboutToMinimise();
    void minimisedChanged(bool minimised);
    void coversScreen();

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
    AudienceBlock audienceBlock(double dpi) const;
    bool inAudienceBlock(std::size_t index) const;
    bool label6Shown() const;
    // The panel's frame where it lies on this window, in the window's coordinates.
    QRect panelOnWindow() const;
    void coverScreen();
    QScreen* targetScreen();
    void leaveRemovedScreen();

    void setPaintedColour(std::size_t index, BgrColour colour);
    void setPaintedVisible(std::size_t index, bool visible);
    void setPaintedText(std::size_t index, const QString& text);
    void paintDigits(BgrColour colour);
    void paintPhase(BlinkPhase phase);
    void paintSegmentChanges(const std::vector<std::size_t>& changed);
    // What is painted of items [first, end), and the visible controls with `withControls`.
    QRegion paintedAcross(std::size_t first, std::size_t end, bool withControls) const;
    // Shapes of one colour drawn by the X server, the backing store painted to match; false
    // where that cannot be done (the caller repaints them).
    bool fillOnServerAndStore(const QList<QRect>& shapes, BgrColour colour, ServerShape shape);
    bool fillOnServerAndStore(const std::map<BgrColour, QRegion>& fills);
    void applyBlink(BlinkEvent event);
    void paintLevel(BrightnessLevel level, bool withPicture1);
    void selectLevelButton(BrightnessLevel level);
    void setDateColour(BgrColour colour);
    void resetAlarmCover();
    void setAlarmCoverVisible(bool visible);

    void refreshDate();
    void showDarkPhase();
    void showLitPhase();
    void onActivated();
    void onResized();
    void minimise();
    void closeFromPicture();
    void resetAlarm();
    void restartAlarm();
    void showAlarmCover();
    void hideAlarmCover();

    DisplayVariant variant_;
    TimerCount& count_;
    const DisplayRow& row_;
    const DisplayGeometry& geometry_;

    DayWatch dayWatch_;
    WindowTimer flash1_;
    WindowTimer flash2_;

    SegmentPicture picture_ = kAllEights;
    std::array<Painted, 57> painted_;
    double placedDpi_ = 0;
    // Any size but the class screen's: only what the audience sees, scaled and centred, clear
    // of the panel; the rest lies below the window's edge.
    bool fitted_ = false;
    LayoutFit fit_;
    bool placedLabel6_ = false;
    QRect panelFrame_;
    bool inTaskbar_ = false; // where the window manager would not minimise it otherwise
    bool wasMinimised_ = false;
    QPointer<QScreen> screen_; // the screen the window fills; none yet: the audience's

    std::array<QWidget*, kChildControlCount> children_{};
    QFrame* frame1_ = nullptr;
    QFrame* giantCoverFrame_ = nullptr;
    QFrame* picture1_ = nullptr;
    QLineEdit* dateBox_ = nullptr;
    std::array<QPushButton*, 3> levelButtons_{};
    QPushButton* restartAlarmButton_ = nullptr;
    QCheckBox* silence1_ = nullptr;
    QLineEdit* alarmCover_ = nullptr;
    QTextEdit* alarmCoverStartText_ = nullptr;
    // What the remote's user switched on for this window: the overtime in the digits once the
    // alarm is stopped, and the message in a band at the bottom.
    QLabel* messageBand_ = nullptr;
    bool showingOvertime_ = false;
};

} // namespace quorvane
