// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One WebSocket message from a client, read from its text: a JSON object
// {"tag": …, "id": …, "payload": {…}}. The tag names hello, ping or a command; id, when given,
// is a short string or a whole number the answer carries back.

#include "remote/command.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quorvane::remote {

inline constexpr qsizetype kMaxMessage = 64 * 1024;
inline constexpr qsizetype kMaxClientName = 64;

struct WsMessage {
    QString tag;
    QJsonValue id; // Undefined when absent
    QJsonObject payload;
};

struct WsReading {
    bool ok = false;
    WsMessage message;
    QString reason; // when not ok
};

WsReading readWsMessage(const QByteArray& text);

struct Hello {
    int protocol = 0;
    QByteArray key;
    QString name;
    QString timer; // the open timer of that name to follow; empty: the panel opened last
};

// The hello's payload; a name is cut to kMaxClientName printable characters.
std::optional<Hello> readHello(const QJsonObject& payload, QString& reason);

// A command's payload: its argument by name (time, seconds, level) and timer.
Reading readWsCommand(const WsMessage& message);

// ping's t0: a finite number; nullopt otherwise.
std::optional<double> readPing(const QJsonObject& payload);

} // namespace quorvane::remote
