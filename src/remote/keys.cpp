// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/keys.h"

#include <QRandomGenerator>
#include <array>

namespace quorvane::remote {

namespace {
// Four 32-bit words give 16 bytes. toHex turns them into the 32 lower-case hex digits that
// wellFormed expects.
QByteArray randomKey() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();
}

bool wellFormed(const QByteArray& key) {
    if (key.size() != 32)
        return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
} // namespace

Keys Keys::generate() {
    Keys k;
    // Drawing again until the two differ keeps valid() true for a fresh pair. With equal keys,
    // roleOf would give Control for the view key.
    do {
        k.control = randomKey();
        k.view = randomKey();
    } while (k.control == k.view);
    return k;
}

bool Keys::valid() const {
    return wellFormed(control) && wellFormed(view) && control != view;
}

bool sameKey(QByteArrayView a, QByteArrayView b) {
    // The length of a key is no secret; its contents are.
    if (a.size() != b.size())
        return false;
    // The XORs of all bytes are ORed together. The result is zero only if every byte matched, and
    // no byte ends the loop early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

Role Keys::roleOf(QByteArrayView given) const {
    if (given.isEmpty())
        return Role::None;
    // Both compared every time, so the answer's timing does not tell which key is near.
    const bool isControl = sameKey(given, control);
    const bool isView = sameKey(given, view);
    // If a key matched both, Control would win; valid() rules that case out.
    return isControl ? Role::Control : isView ? Role::View : Role::None;
}

QString roleName(Role role) {
    switch (role) {
    case Role::Control:
        return QStringLiteral("control");
    case Role::View:
        return QStringLiteral("view");
    case Role::None:
        // An out-of-range value also falls through to "none".
        break;
    }
    return QStringLiteral("none");
}

} // namespace quorvane::remote
