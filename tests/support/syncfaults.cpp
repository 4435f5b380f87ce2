#include "syncfaults.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

namespace syncfaults {

namespace {

struct State {
    std::mutex mutex;
    std::optional<QRegularExpression> failing;
    int error = 0;
    int failed = 0;
    bool recording = false;
    QStringList calls;
};

State& state() {
    static State s;
    return s;
}

QString pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path);
    return n > 0 ? QFile::decodeName(QByteArray(path, int(n))) : QString();
}

template <typename Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

FailingSync::FailingSync(const QString& pattern, int error) {
    std::lock_guard lock(state().mutex);
    state().failing = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    state().error = error;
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

SyncLog::SyncLog() {
    std::lock_guard lock(state().mutex);
    state().recording = true;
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
    return QRegularExpression::escape(QDir(folder).canonicalPath());
}

}  // namespace syncfaults

using namespace syncfaults;

extern "C" int fsync(int fd) {
    static const auto real = next<int(int)>("fsync");
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.recording || s.failing) {
            const QString path = pathOf(fd);
            if (s.recording) s.calls << QStringLiteral("fsync ") + path;
            if (s.failing && s.failing->match(path).hasMatch()) {
                ++s.failed;
                errno = s.error;
                return -1;
            }
        }
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = next<int(const char*, const char*)>("rename");
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (s.recording) s.calls << QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to));
    }
    return real(from, to);
}
