#pragma once
// A hand-held digital multimeter with its two test leads, drawn in code so it stays crisp at
// any pixel density.

#include <QWidget>

namespace quorvane {

class MultimeterPicture final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultimeterPicture)

public:
    explicit MultimeterPicture(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
