// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a small file that the user may have replaced with anything: a FIFO, a device, a
// directory or a dangling link is refused without waiting on it, and so is a file too large.

#include <QByteArray>
#include <QString>

namespace quorvane {

struct FileBytes {
    QByteArray bytes;
    QString error; // empty when the whole file was read
};

FileBytes readRegularFile(const QString& path, qint64 sizeLimit);

} // namespace quorvane
