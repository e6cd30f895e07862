#pragma once
// The launcher window: start-up checks, power look, count direction, start choices.

#include "app/countmode.h"

#include <QWidget>

namespace quorvane {

class Windows;

class Form1024 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1024)

public:
    explicit Form1024(Windows& windows);

    CountMode countMode() const;

private:
    Windows& windows_;
};

} // namespace quorvane
