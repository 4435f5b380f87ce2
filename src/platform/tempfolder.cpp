#include "tempfolder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString prefix = QStringLiteral("fpcj-");

// An open descriptor of the directory path itself, never of what a symbolic link names; -1 when
// there is none. Closed on exec: a program started from this one must not keep the folder alive.
int openFolder(const QByteArray& path) {
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether path still names the directory open as fd: a sweep may have removed it meanwhile, and
// mkdtemp may have given its name to another folder since.
bool stillNames(const QByteArray& path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Removes the folders of ended runs from the temporary folder: only our own, of the name mkdtemp gave
// them, and none a running program holds.
void removeEndedRuns() {
    static const QRegularExpression runName(
        QRegularExpression::anchoredPattern(prefix + QStringLiteral("[A-Za-z0-9]{6}")));
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({prefix + QLatin1Char('*')},
                                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!runName.match(name).hasMatch()) continue;
        const QByteArray path = QFile::encodeName(temp.filePath(name));
        const int fd = openFolder(path);
        if (fd < 0) continue;
        struct stat st {};
        // Another user's folder is not ours to judge; a lock that is not free belongs to a running program.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNames(path, fd)) {
            // Removed while locked: a run that opened it meanwhile waits for the lock, then finds it gone.
            // removeRecursively removes a symbolic link inside, never what it names.
            QDir(QFile::decodeName(path)).removeRecursively();
        }
        ::close(fd);
    }
}

}  // namespace

RunTempFolder::RunTempFolder() {
    removeEndedRuns();
    // mkdtemp makes the folder under a name nobody else can have taken, readable only by us. Another
    // instance's sweep may take it before it is locked; then it is made again.
    const QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("XXXXXX")));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray path = pattern;
        if (!::mkdtemp(path.data())) return;
        const int fd = openFolder(path);
        if (fd < 0) continue;
        int locked = 0;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            // A file system without locks: no sweep can lock the folder either, so it stays ours.
            ::close(fd);
            m_path = QFile::decodeName(path) + QLatin1Char('/');
            return;
        }
        if (stillNames(path, fd)) {
            m_lock = fd;
            m_path = QFile::decodeName(path) + QLatin1Char('/');
            return;
        }
        ::close(fd);
    }
}

RunTempFolder::~RunTempFolder() {
    remove();
}

void RunTempFolder::remove() {
    if (!m_path.isEmpty()) {
        // Removed while still locked, so no sweep takes part in it.
        QDir(m_path).removeRecursively();
        m_path.clear();
    }
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}
