// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an HTTP request asks for, read from its method, path, query and Authorization header
// alone: a command of the API (/api/v1/<command>), a page or one of its files, or nothing we
// serve. Everything arrives percent-encoded and hostile; nothing here touches a timer.

#include "remote/command.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace quorvane::remote {

inline constexpr int kMaxQueryParameters = 16;

struct ApiRequest {
    enum class Kind { Command, Page, Refused };
    Kind kind = Kind::Refused;
    // Command: the command's name and argument (a text, as queries carry them) and the timer.
    QString command;
    Arguments arguments;
    QString timer;
    QByteArray key; // ?key= or Authorization: Bearer; empty when neither
    // Page: the resource to answer with, and its Content-Type.
    QString resource;
    QByteArray contentType;
    // Refused: the status and a one-line reason.
    int status = 0;
    QString reason;
};

// path and query: as on the request line, still percent-encoded (query without the '?').
// resources: the file names the pages may use (under /web/), e.g. "show.js".
ApiRequest readApiRequest(QByteArrayView method, QByteArrayView path, QByteArrayView query,
                          QByteArrayView authorization, const QStringList& resources);

// Content-Type for a page's file by its name; empty for a kind we do not serve.
QByteArray contentTypeOf(QStringView name);

} // namespace quorvane::remote
