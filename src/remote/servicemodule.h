// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote control's module as the program loads it (remote/moduleentry.cpp): RemoteModule over
// RemoteService, and the QR codes. Tests link it directly.

#include "remote/module.h"
#include "remote/service.h"

namespace quorvane::remote {

// A QR code of the text, each module `scale` pixels, with the standard quiet zone; a null image
// when the text does not fit in one.
QImage qrImage(const QString& text, int scale = 4);

class ServiceModule final : public RemoteModule {
public:
    explicit ServiceModule(TimerLookup& timers);

    RemoteService& service() { return service_; }

    void load() override;
    SavedChoices choices() const override;
    bool setHttp(bool on, quint16 port, bool remember, QString* error) override;
    bool setOsc(bool on, quint16 port, bool remember, QString* error) override;
    bool setVenue(const VenueChoice& venue, bool remember, QString* error) override;
    QString venueStatus() const override;
    void newKeys() override;
    void setDisplayExtras(bool overtime, bool message) override;
    Listening http() const override;
    Listening osc() const override;
    QList<LinkPair> links() const override;
    QList<ClientRow> clients() const override;
    QImage qrCode(const QString& text, int scale) const override;
    void setChangedHandler(std::function<void()> changed) override;

private:
    // The service hands out its servers from non-const calls only.
    mutable RemoteService service_;
    std::function<void()> changed_;
};

} // namespace quorvane::remote
