// SPDX-License-Identifier: GPL-3.0-or-later
// The entry point of libquorvane_remote.so: the program finds it by name once the user turns the
// remote control or OSC on.
#include "remote/servicemodule.h"

#include <cstring>
#include <type_traits>

extern "C" Q_DECL_EXPORT quorvane::remote::RemoteModule*
quorvaneRemoteModule(const char* version, quorvane::remote::TimerLookup* timers) {
    static_assert(std::is_same_v<decltype(&quorvaneRemoteModule), quorvane::remote::ModuleEntry>);
    if (!version || !timers || std::strcmp(version, QUORVANE_VERSION) != 0)
        return nullptr;
    return new quorvane::remote::ServiceModule(*timers);
}
