// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/servicemodule.h"

#include <QPainter>
#include <qrencode.h>

namespace quorvane::remote {

// Encodes the text's UTF-8 bytes with version 0, so libqrencode picks the smallest symbol that
// fits, medium error correction, 8-bit mode and case kept. A null QRcode means the text could not
// be encoded (too long, for one), and a null image is returned.
QImage qrImage(const QString& text, int scale) {
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    // The quiet zone is four modules on every side. For example, a 25-module code at scale 4 gives
    // (25 + 2 × 4) × 4 = 132 pixels square.
    constexpr int quiet = 4;
    const int side = (code->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Only the lowest bit of each data byte marks a dark module; libqrencode keeps flags of its
    // own in the other bits.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    // The painter is ended before the image is returned, so the image is not still being painted
    // on when it goes out.
    p.end();
    QRcode_free(code);
    return image;
}

ServiceModule::ServiceModule(TimerLookup& timers) : service_(timers) {
    // The service itself is the connection's context, so the lambda goes with it. changed_ may
    // still be empty when the signal comes, which is why it is checked.
    QObject::connect(&service_, &RemoteService::changed, &service_, [this] {
        if (changed_)
            changed_();
    });
}

void ServiceModule::load() {
    service_.load();
}

SavedChoices ServiceModule::choices() const {
    return service_.choices();
}

bool ServiceModule::setHttp(bool on, quint16 port, bool remember, QString* error) {
    return service_.setHttp(on, port, remember, error);
}

bool ServiceModule::setOsc(bool on, quint16 port, bool remember, QString* error) {
    return service_.setOsc(on, port, remember, error);
}

bool ServiceModule::setVenue(const VenueChoice& venue, bool remember, QString* error) {
    return service_.setVenue(venue, remember, error);
}

QString ServiceModule::venueStatus() const {
    return service_.venue().status();
}

void ServiceModule::newKeys() {
    service_.newKeys();
}

void ServiceModule::setDisplayExtras(bool overtime, bool message) {
    service_.setDisplayExtras(overtime, message);
}

Listening ServiceModule::http() const {
    const RemoteServer& s = service_.server();
    // A server that is not listening reports port 0, whatever port it had before.
    return {s.isListening(), s.isListening() ? s.port() : quint16(0)};
}

Listening ServiceModule::osc() const {
    const OscServer& s = service_.osc();
    return {s.isListening(), s.isListening() ? s.port() : quint16(0)};
}

QList<LinkPair> ServiceModule::links() const {
    return service_.links();
}

QList<ClientRow> ServiceModule::clients() const {
    QList<ClientRow> rows;
    // Each client becomes a row, with its role turned into text by roleName.
    for (const ClientInfo& c : service_.server().clients())
        rows.append({c.name, c.address, roleName(c.role), c.roundTripMs});
    return rows;
}

QImage ServiceModule::qrCode(const QString& text, int scale) const {
    return qrImage(text, scale);
}

void ServiceModule::setChangedHandler(std::function<void()> changed) {
    changed_ = std::move(changed);
}

} // namespace quorvane::remote
