#include "tempfolder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <string>
#include <string_view>
#include <vector>

namespace {

const QString prefix = QStringLiteral("fpcj-");

std::function<void(const QString&)>& sweepHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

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

// The same, for name in the folder open as dirFd.
bool stillNamesAt(int dirFd, const char* name, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The names in the folder open as dirFd, but for . and .. . Read whole before anything is removed, so
// no removal can make the listing skip a name.
std::vector<std::string> entryNames(int dirFd) {
    std::vector<std::string> names;
    // A descriptor of its own, so reading moves no offset of dirFd's; "." cannot be swapped for a link.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Deeper than any run makes its folder; a tree deeper still is left rather than run out of descriptors.
constexpr int maxDepth = 32;

bool removeEntryAt(int dirFd, const char* name, int depth);

// Removes all the folder open as dirFd holds, going by descriptors only and never through a symbolic
// link: what was checked is what is emptied, whatever its path names meanwhile.
bool removeContents(int dirFd, int depth) {
    bool removed = true;
    for (const std::string& name : entryNames(dirFd)) removed = removeEntryAt(dirFd, name.c_str(), depth) && removed;
    return removed;
}

// Removes name from the folder open as dirFd: a folder with all it holds, anything else (a symbolic
// link to a folder too) as itself. An entry may change its kind between the look and the removal;
// then it is looked at again.
bool removeEntryAt(int dirFd, const char* name, int depth) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return true;
        // Linux refuses to unlink a folder with EISDIR, POSIX with EPERM.
        if (errno != EISDIR && errno != EPERM) return false;
        const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            if (errno == ENOENT) return true;
            if (errno == ENOTDIR || errno == ELOOP) continue;  // no folder any more
            return false;
        }
        const bool emptied = depth < maxDepth && removeContents(sub, depth + 1);
        ::close(sub);
        if (!emptied) return false;
        if (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
        if (errno != ENOTDIR && errno != ENOTEMPTY && errno != EEXIST) return false;
    }
    return false;
}

// Removes the folder open as fd, which was name in the folder open as parentFd: its contents through
// fd, then the emptied folder by its name, but only while that name still names it; otherwise it is
// left, empty, wherever it went.
void removeFolder(int parentFd, const char* name, int fd) {
    if (removeContents(fd, 0) && stillNamesAt(parentFd, name, fd)) ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

// Removes the folders of ended runs from the temporary folder: only our own, of the name mkdtemp gave
// them, and none a running program holds. Where the temporary folder lacks the sticky bit, anyone may
// put a link or a folder of their own in a checked folder's place; so every step goes by the
// descriptors that were checked, none by a path.
void removeEndedRuns() {
    static const QRegularExpression runName(
        QRegularExpression::anchoredPattern(prefix + QStringLiteral("[A-Za-z0-9]{6}")));
    // The temporary folder itself is the operator's to choose, through a link too.
    const int temp = ::open(QFile::encodeName(QDir::tempPath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0) return;
    for (const std::string& name : entryNames(temp)) {
        if (!runName.match(QFile::decodeName(name.c_str())).hasMatch()) continue;
        const int fd = ::openat(temp, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // Another user's folder is not ours to judge; a lock that is not free belongs to a running program.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            stillNamesAt(temp, name.c_str(), fd)) {
            if (sweepHook()) {
                sweepHook()(QDir(QDir::tempPath()).filePath(QFile::decodeName(name.c_str())) + QLatin1Char('/'));
            }
            // Removed while locked: a run that opened it meanwhile waits for the lock, then finds it gone.
            removeFolder(temp, name.c_str(), fd);
        }
        ::close(fd);
    }
    ::close(temp);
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
        // On a file system without locks no sweep can lock the folder either, so it stays ours.
        if (locked != 0 || stillNames(path, fd)) {
            m_folder = fd;
            m_path = QFile::decodeName(path) + QLatin1Char('/');
            return;
        }
        ::close(fd);
    }
}

void RunTempFolder::setSweepHook(std::function<void(const QString& folder)> hook) {
    sweepHook() = std::move(hook);
}

RunTempFolder::~RunTempFolder() {
    remove();
}

void RunTempFolder::remove() {
    if (m_folder < 0) return;
    // Removed while still locked, so no sweep takes part in it; through its descriptor, as the sweep
    // does, for its name may have been given to a link or another folder meanwhile.
    const QFileInfo folder(QDir::cleanPath(m_path));
    const int parent = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        removeFolder(parent, QFile::encodeName(folder.fileName()).constData(), m_folder);
        ::close(parent);
    } else {
        removeContents(m_folder, 0);
    }
    m_path.clear();
    ::close(m_folder);
    m_folder = -1;
}
