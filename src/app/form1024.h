// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The launcher, the first and at start-up the only window. It refuses a second running copy,
// shows the power, sound-device and screen state, holds the count direction (every count follows
// it through countModeChanged), opens the display window that fits the digit count and the screen
// width (or any of them through its hidden grid), opens the about window, and beeps while a
// screen saver runs. Created through Windows::launcher(); main() does nothing else.

#include "core/countmode.h"
#include "core/variant.h"
#include "platform/windowtimer.h"

#include <QRect>
#include <QWidget>
#include <array>
#include <cstddef>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace quorvane {

class Windows;
struct ManualGridLabel;

class Form1024 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1024)

public:
    explicit Form1024(Windows& windows);

    CountMode countMode() const;

signals:
    void countModeChanged(quorvane::CountMode mode);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void load();
    void showPowerState();
    void showResolution();
    void beepWhileScreenSaverRuns();
    void screenSaverChanged(bool active);
    void startSixDigits();
    void showAbout();
    void startFourDigits();
    void startTwoDigits();
    void chooseCountUp();
    void chooseCountDown();
    void revealGrid();
    void hideGrid();
    void openFromGrid(const ManualGridLabel& label);

    void startChoice(DigitCount digits);
    void setGridRevealed(bool revealed);
    bool otherWindowOpen() const;

    Windows& windows_;
    QTextEdit* text2_ = nullptr;
    QLineEdit* text1_ = nullptr;
    QLineEdit* restxt_ = nullptr;
    QLineEdit* soundcardtxt_ = nullptr;
    QTextEdit* batteryPower_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command5_ = nullptr;
    QPushButton* command6_ = nullptr;
    QRadioButton* countupdn_ = nullptr;
    QTextEdit* text3_ = nullptr;
    QTextEdit* batteryPower2_ = nullptr;
    std::array<QLineEdit*, 3> squares_{}; // `Text5`, `Text6`, `Text7`
    QLineEdit* text8_ = nullptr;          // covers the squares
    QLineEdit* text4_ = nullptr;          // covers the grid
    QLabel* label20_ = nullptr;
    std::array<QLabel*, 18> grid_{};
    WindowTimer saverBeat_;
    QRect home_; // where the window stays
};

} // namespace quorvane
