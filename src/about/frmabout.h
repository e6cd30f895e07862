#pragma once
// The scrolling about window, opened from the launcher.

#include <QWidget>

namespace quorvane {

class Windows;

class frmAbout final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    explicit frmAbout(Windows& windows);

private:
    Windows& windows_;
};

} // namespace quorvane
