// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text caret blinks while the user is at work and rests, lit and steady, once nothing has been
// typed or clicked for a while: a panel left open with the keyboard in a field would otherwise
// wake the program twice a second for as long as it stays open.

#include <QObject>
#include <QTimer>
#include <chrono>

namespace quorvane {

class CaretRest final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaretRest)

public:
    // Watches every event of the application; the caret rests after `after` without input.
    explicit CaretRest(std::chrono::milliseconds after, QObject* parent = nullptr);
    ~CaretRest() override;

    bool resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rest();

    QTimer idle_;
    int flashTime_;
    bool resting_ = false;
};

} // namespace quorvane
