// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Remote window (F9 on a panel): the remote control on or off, its links as text and as QR
// codes for each address of this machine, the connected clients, OSC on or off, and "New keys".

#include <QImage>
#include <QWidget>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace quorvane {

namespace remote {
class RemoteService;
}

// A QR code of the text, each module `scale` pixels, with the standard quiet zone; a null
// image when the text does not fit in one.
QImage qrImage(const QString& text, int scale = 4);

class RemoteWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteWindow)

public:
    explicit RemoteWindow(remote::RemoteService& service, QWidget* parent = nullptr);

    void showWindow();

private:
    void refresh();
    void refreshClients();
    void applyHttp();
    void applyOsc();
    // A failed switch is told and its box unticked.
    void showOutcome(bool ok, QCheckBox* on, const QString& problem);

    remote::RemoteService& service_;
    QCheckBox* httpOn_ = nullptr;
    QSpinBox* httpPort_ = nullptr;
    QCheckBox* oscOn_ = nullptr;
    QCheckBox* displayOvertime_ = nullptr;
    QCheckBox* displayMessage_ = nullptr;
    QSpinBox* oscPort_ = nullptr;
    QLabel* problem_ = nullptr;
    QWidget* links_ = nullptr;
    QVBoxLayout* linksLayout_ = nullptr;
    QTableWidget* clients_ = nullptr;
    QString shownLinks_;
};

} // namespace quorvane
