// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two Ohm's-law calculators, `Voltsfrm` and `Wattsfrm`: one class, a row of data each. No
// control of the program opens them; the arithmetic lives in calc/ohmslaw.h.

#include "core/ohmslaw.h"

#include <QWidget>
#include <array>

class QLineEdit;
class QTextEdit;

namespace quorvane {

struct OhmsLawRow;

class OhmsLawWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OhmsLawWindow)

public:
    explicit OhmsLawWindow(OhmsLawKind kind);

private:
    void load();
    void calculate();
    void clearAll();

    const OhmsLawRow& row_;
    QLineEdit* prompt_ = nullptr;        // `Text3(0)`
    std::array<QLineEdit*, 3> inputs_{}; // the first box, `Current`, `Resis`
    QTextEdit* answer_ = nullptr;
};

} // namespace quorvane
