// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Remote window (F9 on a panel): the remote control on or off, its links as text and as QR
// codes for each address of this machine, the connected clients, OSC on or off, the venue (its
// broker, room and user, and how its link fares), and "New keys".
// It opens the remote control's module only when something is turned on.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace quorvane {

class RemoteControl;

class RemoteWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteWindow)

public:
    explicit RemoteWindow(RemoteControl& remote, QWidget* parent = nullptr);
    ~RemoteWindow() override;

    void showWindow();

private:
    void refresh();
    void refreshClients();
    void applyHttp();
    void applyOsc();
    void applyVenue();
    // A failed switch is told and its box unticked.
    void showOutcome(bool ok, QCheckBox* on, const QString& problem);

    void newKeys();
    void applyDisplayExtras();

    RemoteControl& remote_;
    QCheckBox* httpOn_ = nullptr;
    QSpinBox* httpPort_ = nullptr;
    QCheckBox* oscOn_ = nullptr;
    QCheckBox* displayOvertime_ = nullptr;
    QCheckBox* displayMessage_ = nullptr;
    QSpinBox* oscPort_ = nullptr;
    QCheckBox* venueOn_ = nullptr;
    // By the rows of kVenueFields.
    QList<QLineEdit*> venueFields_;
    QLabel* venueStatus_ = nullptr;
    QLabel* problem_ = nullptr;
    QWidget* links_ = nullptr;
    QVBoxLayout* linksLayout_ = nullptr;
    QTableWidget* clients_ = nullptr;
    QString shownLinks_;
};

} // namespace quorvane
