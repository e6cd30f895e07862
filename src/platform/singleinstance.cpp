// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/singleinstance.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {

namespace {

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The lock's folder must be a real directory owned by us that nobody else can write to: in a
// folder others can write, another user could hold the name first and keep us from ever starting
// as the only copy, or point it somewhere through a symlink.
QString folderProblem(const QByteArray& folder) {
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0)
        return errnoText(errno);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("the folder is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("the folder belongs to user %1").arg(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("others can write to the folder (mode %1)")
            .arg(st.st_mode & 07777, 4, 8, QChar(u'0'));
    return {};
}

} // namespace

FlockInstance::FlockInstance(const QString& path) : path_(path) {}

FlockInstance::~FlockInstance() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FlockInstance::claim() {
    if (fd_ >= 0)
        return true;
    problem_.clear();

    const QByteArray folder = QFile::encodeName(QFileInfo(path_).absolutePath());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return unchecked(errnoText(errno));
    if (const QString why = folderProblem(folder); !why.isEmpty())
        return unchecked(why);

    // O_NOFOLLOW: a symlink at the path is refused rather than followed.
    const int fd =
        ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return unchecked(errno == ELOOP ? QStringLiteral("a symbolic link is in the way") : errnoText(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        return unchecked(errnoText(error));
    }
    fd_ = fd;
    // Only for a person looking at the file; the lock itself is what counts, not the contents.
    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd_, pid.constData(), size_t(pid.size()));
    }
    return true;
}

bool FlockInstance::unchecked(const QString& why) {
    problem_ = QStringLiteral("%1: %2").arg(path_, why);
    std::fprintf(stderr, "quorvane: cannot check for another running copy: %s; starting anyway\n",
                 qPrintable(problem_));
    return true;
}

QString FlockInstance::defaultPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir(runtime).filePath(QStringLiteral("quorvane.lock"));
    const QString folder = QStringLiteral("quorvane-%1").arg(::geteuid());
    return QDir(QDir::tempPath()).filePath(folder + QStringLiteral("/quorvane.lock"));
}

} // namespace quorvane
