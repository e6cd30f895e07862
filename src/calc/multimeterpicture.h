// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A hand-held digital multimeter with its two test leads, drawn in code so it stays crisp at
// any pixel density.

#include <QWidget>
#include <cstdint>

namespace quorvane {

class MultimeterPicture final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MultimeterPicture)

public:
    explicit MultimeterPicture(QWidget* parent);

    // The display's grey green (0x00BBGGRR). The calculators lay their answer box on the display:
    // 47 x 36 pixels into the picture, 120 x 54 pixels.
    static constexpr std::uint32_t kDisplayColour = 0x9AB8A9;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quorvane
