/*
 * Fails or records file syncs, file creation and renames in the test program by defining fsync,
 * fdatasync, open, open64 and rename, which take the C library's place. Each wrapper consults one
 * process-wide State under its mutex, then either sets errno and returns -1 or forwards to the
 * next definition found with dlsym. FailingSync, FailingCreate and SyncLog are scoped guards:
 * their constructors fill their part of State and their destructors clear it. Guards of one kind
 * share one slot, so a second FailingSync replaces the first's pattern, and either destructor ends
 * both.
 */
#include "syncfaults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>

namespace syncfaults {

namespace {

// The one set of settings every wrapper reads. The patterns are anchored, so they must match a
// whole path, and failed counts fsync and fdatasync failures together.
struct State {
    std::mutex mutex;
    std::optional<QRegularExpression> failing;
    int error = 0;
    bool dataSyncsToo = false;
    int failed = 0;
    std::optional<QRegularExpression> refusedCreation;
    int creationError = 0;
    bool recording = false;
    QStringList calls;
};

// A function-local static is built on its first call, so a wrapper called before any guard exists
// still finds it.
State& state() {
    static State s;
    return s;
}

// readlink writes no terminating NUL, so only its n bytes are used. A failed lookup, such as on a
// closed descriptor, gives an empty path.
QString pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path);
    return n > 0 ? QFile::decodeName(QByteArray(path, int(n))) : QString();
}

// RTLD_NEXT skips this program's own definition, so the wrappers reach the library's function
// rather than calling themselves.
template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

FailingSync::FailingSync(const QString& pattern, int error, Syncs syncs) {
    std::lock_guard lock(state().mutex);
    // Anchored, a pattern such as /tmp/a fails /tmp/ab rather than matching part of it.
    state().failing = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    state().error = error;
    state().dataSyncsToo = syncs == Syncs::SqlitesToo;
    // Only here is the count reset, so failed() counts from the latest FailingSync.
    state().failed = 0;
}

FailingSync::~FailingSync() {
    std::lock_guard lock(state().mutex);
    state().failing.reset();
}

int FailingSync::failed() const {
    std::lock_guard lock(state().mutex);
    return state().failed;
}

FailingCreate::FailingCreate(const QString& pattern, int error) {
    std::lock_guard lock(state().mutex);
    state().refusedCreation = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    state().creationError = error;
}

FailingCreate::~FailingCreate() {
    std::lock_guard lock(state().mutex);
    state().refusedCreation.reset();
}

SyncLog::SyncLog() {
    std::lock_guard lock(state().mutex);
    state().recording = true;
    // Cleared, the log holds only the calls made while this SyncLog lives.
    state().calls.clear();
}

SyncLog::~SyncLog() {
    std::lock_guard lock(state().mutex);
    state().recording = false;
    state().calls.clear();
}

QStringList SyncLog::calls() const {
    std::lock_guard lock(state().mutex);
    return state().calls;
}

QString folderPattern(const QString& folder) {
    // canonicalPath resolves links as /proc/self/fd does, so the pattern meets the path fsync
    // sees. It is empty for a folder that does not exist.
    return QRegularExpression::escape(QDir(folder).canonicalPath());
}

}  // namespace syncfaults

using namespace syncfaults;

extern "C" int fsync(int fd) {
    static const auto real = next<int(int)>("fsync");
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // The path is looked up only when it is needed, which spares every other fsync the
        // readlink.
        if (s.recording || s.failing) {
            const QString path = pathOf(fd);
            // The call is logged before it may be failed, so the log also holds failed syncs.
            if (s.recording) s.calls << QStringLiteral("fsync ") + path;
            if (s.failing && s.failing->match(path).hasMatch()) {
                ++s.failed;
                errno = s.error;
                return -1;
            }
        }
    }
    // The lock is released before the real sync, so a slow sync does not hold up other threads'
    // wrappers.
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int(int)>("fdatasync");
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // fdatasync is never logged, and it fails only under SqlitesToo.
        if (s.failing && s.dataSyncsToo && s.failing->match(pathOf(fd)).hasMatch()) {
            ++s.failed;
            errno = s.error;
            return -1;
        }
    }
    return real(fd);
}

namespace {

bool creationRefused(const char* path, int flags) {
    // Opens without O_CREAT pass even for a matching path. The path is matched as the caller gave
    // it, not resolved as fsync's is.
    if (!(flags & O_CREAT)) return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.refusedCreation || !s.refusedCreation->match(QFile::decodeName(path)).hasMatch()) return false;
    errno = s.creationError;
    return true;
}

using Open = int(const char*, int, ...);

int openUnlessRefused(Open* real, const char* path, int flags, va_list args) {
    // O_TMPFILE holds the bits of O_DIRECTORY: an open of a folder passes no mode, so only the whole
    // flag says one follows, as glibc reads it.
    const bool modeFollows = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = modeFollows ? mode_t(va_arg(args, int)) : 0;
    if (creationRefused(path, flags)) return -1;
    // When no mode was passed, 0 goes on, and open ignores it.
    return real(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    static const auto real = next<Open>("open");
    va_list args;
    va_start(args, flags);
    const int fd = openUnlessRefused(real, path, flags, args);
    va_end(args);
    return fd;
}

// open64 is a symbol of its own, so large-file callers would otherwise bypass the check.
extern "C" int open64(const char* path, int flags, ...) {
    static const auto real = next<Open>("open64");
    va_list args;
    va_start(args, flags);
    const int fd = openUnlessRefused(real, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = next<int(const char*, const char*)>("rename");
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        // rename is only recorded, never failed.
        if (s.recording) s.calls << QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to));
    }
    return real(from, to);
}
