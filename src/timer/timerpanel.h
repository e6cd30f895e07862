#pragma once
// The floating timer panel of one variant: owns the count and the alarm.

#include "display/variant.h"

#include <QString>
#include <QWidget>

namespace quorvane {

class Windows;

class TimerPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimerPanel)

public:
    TimerPanel(DisplayVariant variant, Windows& windows);

    DisplayVariant variant() const { return variant_; }

    // `TimeText`, the caption of the panel's `Label1`: the display's only input.
    QString timeText() const;
    // Show, bring to the front and activate. Controls are found by name (findChild, "Text3").
    void showPanel();

private:
    DisplayVariant variant_;
    Windows& windows_;
};

} // namespace quorvane
