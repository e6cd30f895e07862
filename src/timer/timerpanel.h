#pragma once
// src/timer: the timer panel and what it owns. `TimerPanel` is the small window floating in front
// of its display window: the user's working surface. It owns the count (count.h, pure logic),
// the alarm sound (alarmplayer.h), the pre-flash watch and the volume (volume.h). The eighteen
// panels are this one class, configured by one row each (panelrows.h). The display window reads
// `timeText()` and finds the panel's controls by object name ("Text3", "Text4", "Label2").

#include "core/variant.h"
#include "platform/windowtimer.h"
#include "core/count.h"

#include <QString>
#include <QWidget>
#include <array>
#include <chrono>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace quorvane {

class AlarmPlayer;
class DisplayWindow;
class Windows;
struct DigitLimits;
struct PanelRow;
struct TwipsRect;

class TimerPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerPanel)

public:
    // Runs the panel's load (`Form_Load`).
    TimerPanel(DisplayVariant variant, Windows& windows);
    ~TimerPanel() override;

    DisplayVariant variant() const { return variant_; }

    // `TimeText`, the caption of the panel's `Label1`: the display's only input.
    QString timeText() const;
    // Show, bring to the front and activate. Controls are found by name (findChild, "Text3").
    void showPanel();

    // Event handlers, public so that tests drive them as the window system would.
    void Command1_Click();
    void Command2_Click();
    void Command3_MouseDown();
    void Command3_MouseUp();
    void Command3_Click();
    void Command4_Click();
    void SilenceAlarm_KeyDown();
    void SilenceAlarm_KeyUp();
    void OptionNoFlash_Click();
    void OptionNoFlash_DblClick();
    void Slider1_Change();
    void Timer1_Timer(); // count tick
    void Timer2_Timer(); // stop-time watch
    void Timer3_Timer(); // entry limit watch (count-down)
    void Timer4_Timer(); // stop-time limit watch (count-up)
    void Timer5_Timer(); // pre-flash watch
    void Timer6_Timer(); // caption tick
    void Form_Resize();

    // The panel's timers, `Timer1` .. `Timer6`.
    WindowTimer& timer(int number) { return *timers_.at(static_cast<std::size_t>(number - 1)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void RebuildFromFields();
    void Text4_Change();
    void startCountTick();
    void endOfCount();
    void stopCore();
    void endBlinking();
    void setOptionNoFlash(bool selected);
    void moveOntoStart(QPushButton* button, int width = 0);
    void placeButton(QPushButton* button, const TwipsRect& rect);
    int entryNumber(EntryField field) const;
    void setTimeText(const QString& text);
    DisplayWindow& display();

    DisplayVariant variant_;
    Windows& windows_;
    const PanelRow& row_;
    const DigitLimits& limits_;

    EntryNumbers entry_;
    int countValue_ = 0;
    // The count tick's series: the n-th tick after a Start is due n seconds after it.
    std::chrono::milliseconds seriesStart_{};
    std::int64_t ticksDone_ = 0;
    // The stop time was shown at the watch's last look: the mute is cleared only on arrival.
    bool stopTimeWasShown_ = false;
    bool resizedOnce_ = false;

    QLabel* label1_ = nullptr;
    QLineEdit* text1_ = nullptr; // absent where the panel does not read the field
    QLineEdit* text2_ = nullptr;
    QLineEdit* text3_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QLineEdit* textPreFlash_ = nullptr;
    QLabel* labelPreFlash_ = nullptr;
    QLabel* labelPreFlash2_ = nullptr;
    QLabel* label9_ = nullptr;
    std::array<QLabel*, 3> label10to12_{};
    QList<QWidget*> colonDots_;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPushButton* silenceAlarm_ = nullptr;
    QSlider* slider1_ = nullptr;
    QCheckBox* checkNoTime_ = nullptr;
    QRadioButton* optionNoFlash_ = nullptr;
    AlarmPlayer* player_ = nullptr;
    std::array<WindowTimer*, 6> timers_{};
};

} // namespace quorvane
