#pragma once
// Whether a screen saver runs: the desktop's org.freedesktop.ScreenSaver service where there is
// one, and the X server's own screen saver (MIT-SCREEN-SAVER extension) in any case.

#include "platform/platform.h"

#include <QString>
#include <optional>

namespace quorvane {

class SystemScreenSaver final : public ScreenSaver {
    Q_DISABLE_COPY_MOVE(SystemScreenSaver)

public:
    // busAddress: the session bus to ask; nullopt for none.
    explicit SystemScreenSaver(std::optional<QString> busAddress = sessionBusAddress());
    ~SystemScreenSaver() override;
    bool isRunning() override;

    // The session bus address, or nullopt when there is none to reach: an unset address would
    // make libdbus start a bus of its own (dbus-launch), and "disabled:" means none is wanted.
    static std::optional<QString> sessionBusAddress();

private:
    std::optional<bool> askDBus();

    std::optional<QString> busAddress_;
    QString connectionName_;
    bool connected_ = false;
};

// The X server's screen saver is on; false off X11 (e.g. on the offscreen platform). In its own
// file: Xlib's macros clash with Qt's.
bool x11ScreenSaverOn();

} // namespace quorvane
