// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Click and double-click for any control, in the order users of this program know: a click
// fires on release over the control; a double-click fires on the second press, and the release
// that follows it is no click. Disabled controls report nothing.

#include <QObject>

class QWidget;

namespace quorvane {

class ClickWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickWatcher)

public:
    enum class Mode {
        Observe, // the control still sees its mouse buttons (a text box places its cursor)
        Replace  // the control never sees them; the watcher's signals are its only clicks
    };

    // Watches `target` for as long as it lives.
    explicit ClickWatcher(QWidget* target, Mode mode = Mode::Observe);

signals:
    void clicked();
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target_;
    QWidget* receiver_;
    Mode mode_;
    bool pressed_ = false;
};

} // namespace quorvane
