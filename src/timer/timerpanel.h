// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// src/timer: the timer panel and what it owns. `TimerPanel` is the small window floating in front
// of its display window: the user's working surface. It edits and shows its variant's count
// (core/timercount.h), which the display window shows too; the two windows never meet, the app
// wires them. The panel owns the alarm sound (alarmplayer.h) and the volume (volume.h). The
// eighteen panels are this one class, configured by one row each (panelrows.h).

#include "core/count.h"
#include "core/panelcontrols.h"
#include "core/variant.h"

#include <QDeadlineTimer>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace quorvane {

class AlarmPlayer;
class TimerCount;
enum class CountEnd;
enum class CountRequest;
struct DigitLimits;
struct PanelRow;
struct Platform;
struct TwipsRect;

class TimerPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerPanel)

public:
    TimerPanel(DisplayVariant variant, TimerCount& count, Platform& platform);
    ~TimerPanel() override;

    DisplayVariant variant() const { return variant_; }
    TimerCount& count() const { return count_; }

    // Show, bring to the front and activate.
    void showPanel();
    // Where it stands on the desktop, frame included.
    QRect frameOnDesktop() const;
    // The display is minimised: the panel stays on the screen, even where the window manager
    // took it along; a panel minimised afterwards stays down.
    void setDisplayAway(bool away);
    // The display window was activated: the panel comes forward with the keyboard in the field
    // of the count's direction; counting up, the display's count-down controls go.
    void takeFocusFromDisplay(PanelControls hiddenInUp);
    // A key typed while the display kept the keyboard (a compositor may refuse the panel the
    // activation it asks for): handled as if typed on the panel, its function keys included.
    void typeFromDisplay(const QKeyEvent& event);

    // What the buttons and keys do, public so that tests drive them as the window system would.
    void start();
    void pause();
    void onStopPressed();
    void onStopReleased();
    void stop();
    void reset();
    void silenceAlarm();
    void onSilenceKeyReleased();
    void selectNoFlash();
    void clearNoFlash();

signals:
    // Reset shows the display window again.
    void displayWanted();
    // Back in the normal state: the display window goes back to full screen.
    void restored();
    // The screen key: the display window moves on to the next screen.
    void nextScreenWanted();
    // F9: the Remote window.
    void remoteWanted();
    // Shown or moved: where it now stands on the desktop, frame included.
    void frameChanged(const QRect& frame);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectCount();
    void load();
    void readEntries();
    void clampEntries();
    void onStopTimeEdited();
    void clampStopTime();
    void refreshCaption();
    void onRestored();
    void onCountEnded(CountEnd how);
    void onRequested(CountRequest what);
    void showEntry(EntryNumbers entry);
    void onAlarmChanged(bool ringing);
    void applyVolume();
    void setOptionNoFlash(bool selected);
    void moveOntoStart(QPushButton* button, int width = 0);
    void placeButton(QPushButton* button, const TwipsRect& rect);
    int entryNumber(EntryField field) const;
    void followScreens();
    void placeOnScreen();
    void showKeysTip();
    void announceFrame();
    void stayWhileDisplayAway();

    DisplayVariant variant_;
    TimerCount& count_;
    Platform& platform_;
    const PanelRow& row_;
    const DigitLimits& limits_;
    // The direction at load decides which limit the panel keeps: entries or the stop time.
    CountMode loadedMode_ = CountMode::Down;
    bool resizedOnce_ = false;
    std::optional<QMargins> placedFrame_; // the frame the place was worked out with
    // Until then a minimising comes with the display's, not from the user.
    QDeadlineTimer takenAlong_;
    bool comingBackAlone_ = false;

    QLabel* timeLabel_ = nullptr;
    QLineEdit* hoursField_ = nullptr; // absent where the panel does not read the field
    QLineEdit* minutesField_ = nullptr;
    QLineEdit* secondsField_ = nullptr;
    QLineEdit* stopTimeField_ = nullptr;
    QLineEdit* preFlashField_ = nullptr;
    QLabel* preFlashHint_ = nullptr;
    QLabel* preFlashHeading_ = nullptr;
    QLabel* stopTimeHint_ = nullptr;
    std::array<QLabel*, 3> stopTimeUnits_{};
    QList<QWidget*> colonDots_;
    QPushButton* startButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* silenceKey_ = nullptr;
    QSlider* volumeSlider_ = nullptr;
    QCheckBox* noTimeOption_ = nullptr;
    QRadioButton* noFlashOption_ = nullptr;
    AlarmPlayer* player_ = nullptr;
};

} // namespace quorvane
