// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regularfile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileBytes readRegularFile(const QString& path, qint64 sizeLimit) {
    FileBytes out;
    // Non-blocking, so that opening a FIFO with no writer returns at once; fstat then refuses it.
    const Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        out.error = systemError(errno);
        return out;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        out.error = systemError(errno);
        return out;
    }
    if (!S_ISREG(info.st_mode)) {
        out.error = S_ISDIR(info.st_mode) ? QStringLiteral("is a directory")
                                          : QStringLiteral("is not a regular file");
        return out;
    }
    if (info.st_size > sizeLimit) {
        out.error = QStringLiteral("%1 bytes is over the limit of %2").arg(info.st_size).arg(sizeLimit);
        return out;
    }
    // The file may grow or shrink while it is read: never more than the limit, stop at its end.
    out.bytes.resize(qsizetype(info.st_size));
    qsizetype have = 0;
    while (have < out.bytes.size()) {
        const ssize_t got = ::read(fd.get(), out.bytes.data() + have, std::size_t(out.bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            out.error = systemError(errno);
            out.bytes.clear();
            return out;
        }
        if (got == 0)
            break;
        have += got;
    }
    out.bytes.truncate(have);
    return out;
}

} // namespace quorvane
