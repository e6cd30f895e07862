// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control in the program: turned on from the command line, as last chosen, or in its
// window (F9 on any panel). Its module (remote/module.h) is opened the first time anything turns
// the remote control, OSC or the venue on, and stays open until the end; until then the program carries
// none of it.

#include "remote/module.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class RemoteWindow;
struct CommandLineOutcome;

// The venue as the command line asks for it, its password read from its file (a reason on
// standard error and the venue off when it cannot be read).
remote::VenueChoice venueFromCommandLine(const CommandLineOutcome& commandLine);

namespace remote {
class TimerLookup;
}

class RemoteControl final {
    Q_DISABLE_COPY_MOVE(RemoteControl)

public:
    // Opens the module; nullptr with a reason when it cannot.
    using Loader =
        std::function<std::unique_ptr<remote::RemoteModule>(remote::TimerLookup& timers, QString* error)>;

    explicit RemoteControl(remote::TimerLookup& timers, Loader loader = loadModule);
    ~RemoteControl();

    // remotePort, oscPort: from the command line (kSavedPort: the port last chosen); without
    // them, what the user last chose in the window. With --remote the links go to stdout.
    // venue: from the command line (its password read from a file); off: what was last chosen.
    void start(std::optional<int> remotePort, std::optional<int> oscPort,
               const remote::VenueChoice& venue = {});
    void showWindow();

    // The module, opened now if it was not; nullptr with a reason when it cannot be.
    remote::RemoteModule* open(QString* error = nullptr);
    // The module if it is open.
    remote::RemoteModule* module() const { return module_.get(); }
    // The module's choices once open; the saved ones before.
    remote::SavedChoices choices() const;
    // Called whenever the module says something changed (once it is open).
    void setChangedHandler(std::function<void()> changed);

    // The module installed beside the program (or at the same place in the build tree).
    static std::unique_ptr<remote::RemoteModule> loadModule(remote::TimerLookup& timers, QString* error);

private:
    remote::TimerLookup& timers_;
    Loader loader_;
    std::unique_ptr<remote::RemoteModule> module_;
    std::function<void()> changed_;
    QPointer<RemoteWindow> window_;
};

} // namespace quorvane
