// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control in the program: the service on the open panels, turned on from the command
// line or as last chosen, and its window, opened by F9 on any panel.

#include "remote/service.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace quorvane {

class RemoteWindow;
class Windows;

class RemoteControl final {
    Q_DISABLE_COPY_MOVE(RemoteControl)

public:
    explicit RemoteControl(Windows& windows);
    ~RemoteControl();

    // remotePort, oscPort: from the command line (kSavedPort: the port last chosen); without
    // them, what the user last chose in the window. With --remote the links go to stdout.
    void start(std::optional<int> remotePort, std::optional<int> oscPort);
    void showWindow();
    remote::RemoteService& service() { return *service_; }

private:
    Windows& windows_;
    std::unique_ptr<remote::RemoteService> service_;
    QPointer<RemoteWindow> window_;
};

} // namespace quorvane
