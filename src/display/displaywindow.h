#pragma once
// The full-screen display window of one variant.

#include "display/variant.h"
#include "platform/windowtimer.h"

#include <QString>
#include <QWidget>

namespace quorvane {

class Windows;

class DisplayWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplayWindow)

public:
    DisplayWindow(DisplayVariant variant, Windows& windows);

    DisplayVariant variant() const { return variant_; }

    // What the panel of the same variant uses.
    QString label1Caption() const;
    void setLabel6Caption(const QString& caption);
    void setLabel6Visible(bool visible);
    WindowTimer& flash1() { return flash1_; }
    WindowTimer& flash2() { return flash2_; }
    // Show: maximised over its screen, raised and activated (activation brings the panel forward).
    void showDisplay();
    void maximize();

private:
    DisplayVariant variant_;
    Windows& windows_;
    WindowTimer flash1_;
    WindowTimer flash2_;
};

} // namespace quorvane
