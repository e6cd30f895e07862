// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about window, opened from the launcher's about button: title, screen size, author, usage
// advice scrolling up without end beside a slider that moves with it, and a mail link. It keeps
// no state worth keeping: closing deletes it, and the scroll starts from the bottom next time.

#include "platform/windowtimer.h"

#include <QMargins>
#include <QWidget>
#include <optional>

class QFrame;
class QPushButton;
class QSlider;
class QTextEdit;

namespace quorvane {

class frmAbout final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    // Owned by the launcher, over which it opens.
    explicit frmAbout(QWidget* launcher);

    // Shows the window centred over the launcher the first time, else brings it to the front.
    void showAbout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void load();
    void fitFrame();
    void onActivated();
    void scrollText();
    void openMailLink();

    QFrame* picture1_ = nullptr;
    QTextEdit* text1_ = nullptr;
    QSlider* scrollspeed_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    WindowTimer scrollTimer_;
    bool placed_ = false;
    std::optional<QMargins> fittedFrame_; // the window's own frame when its size was last fitted
};

} // namespace quorvane
