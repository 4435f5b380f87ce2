#include "partfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>

namespace partfile {

namespace {

// Flushes what the file system holds of the file or folder at path to its medium. fsync on any
// descriptor of a file flushes the file, whoever wrote it and however.
bool sync(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

}  // namespace

QString randomTag() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString tagPattern() {
    return QStringLiteral("[0-9a-f]{32}");
}

QString newSuffix() {
    return QStringLiteral(".part-") + randomTag();
}

QString suffixPattern() {
    return QStringLiteral(R"(\.part-)") + tagPattern();
}

QString nameFor(const QString& target) {
    return target + newSuffix();
}

bool putInPlace(const QString& part, const QString& target, bool* named) {
    if (named) *named = false;
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(target);
    // Without it, the name may reach the disk before the bytes: after a power cut the name would hold
    // an empty or partly written file, and the old one would be gone.
    if (!sync(from, O_RDONLY)) return false;
    // rename(2) replaces the target in one step, where QFile::rename refuses an existing one.
    if (std::rename(from.constData(), to.constData()) != 0) return false;
    if (named) *named = true;
    // The new name is an entry of the folder: until the folder is on disk, a power cut may take it.
    // Some file systems (a memory stick through FUSE, network shares) have no sync of a folder and
    // say so with EINVAL: they keep names as they can, and refusing them every export would help no one.
    if (sync(QFile::encodeName(QFileInfo(target).absolutePath()), O_RDONLY | O_DIRECTORY)) return true;
    return errno == EINVAL || errno == ENOTSUP;
}

}  // namespace partfile
