#pragma once
// The two Ohm's-law calculator windows, `Voltsfrm` and `Wattsfrm`: one class, two rows.

#include <QWidget>

namespace quorvane {

class Windows;

enum class OhmsLawKind { Volts, Watts };

class OhmsLawWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OhmsLawWindow)

public:
    OhmsLawWindow(OhmsLawKind kind, Windows& windows);

private:
    OhmsLawKind kind_;
    Windows& windows_;
};

} // namespace quorvane
