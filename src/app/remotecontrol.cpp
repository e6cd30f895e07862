// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotecontrol.h"

#include "app/commandline.h"
#include "app/remotetimers.h"
#include "app/remotewindow.h"
#include "app/windows.h"

#include <cstdio>

namespace quorvane {

RemoteControl::RemoteControl(Windows& windows)
    : windows_(windows), service_(std::make_unique<remote::RemoteService>(windows.remoteTimers())) {
    windows_.setRemoteWanted([this] { showWindow(); });
}

RemoteControl::~RemoteControl() {
    windows_.setRemoteWanted({});
    delete window_.data();
}

void RemoteControl::start(std::optional<int> remotePort, std::optional<int> oscPort) {
    service_->load();
    const remote::RemoteChoices& saved = service_->choices();
    const auto portOf = [](int given, quint16 savedPort) {
        return quint16(given == kSavedPort ? savedPort : given);
    };

    QString error;
    if (remotePort) {
        if (service_->setHttp(true, portOf(*remotePort, saved.httpPort), false, &error)) {
            QString text;
            for (const remote::Link& l : service_->links())
                text += QStringLiteral("Remote control: %1\nRemote view: %2\n").arg(l.control, l.view);
            std::fputs(text.toLocal8Bit().constData(), stdout);
        } else {
            std::fprintf(stderr, "quorvane: the remote control could not start: %s\n", qPrintable(error));
        }
    } else if (saved.httpOn) {
        service_->setHttp(true, saved.httpPort, false, &error);
    }
    if (oscPort) {
        if (service_->setOsc(true, portOf(*oscPort, saved.oscPort), false, &error))
            std::printf("OSC: udp port %u\n", unsigned(service_->osc().port()));
        else
            std::fprintf(stderr, "quorvane: OSC could not start: %s\n", qPrintable(error));
    } else if (saved.oscOn) {
        service_->setOsc(true, saved.oscPort, false, &error);
    }
    std::fflush(stdout);
}

void RemoteControl::showWindow() {
    if (!window_)
        window_ = new RemoteWindow(*service_);
    window_->showWindow();
}

} // namespace quorvane
