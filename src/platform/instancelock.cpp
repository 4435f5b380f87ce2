#include "instancelock.h"

#include <QDir>
#include <QTemporaryFile>

#include "pathutil.h"

InstanceLock::InstanceLock(const QString& programFolder)
    : m_folder(programFolder), m_lock(pathutil::withSlash(programFolder) + lockFileName()) {
    // A lock left by a crashed run names a process that no longer exists; QLockFile then takes it
    // over. The age limit is off so a long-running instance never loses its lock.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::tryLock() {
    return m_lock.isLocked() || m_lock.tryLock(0);
}

namespace {

// Whether a new file can be made in folder, as the lock file would be.
bool takesNewFiles(const QString& folder) {
    QTemporaryFile probe(pathutil::withSlash(folder) + QStringLiteral(".lockprobe-XXXXXX"));
    return probe.open();
}

}  // namespace

QString InstanceLock::refusalText() const {
    // QLockFile reports a lock it found but could not take over as held, also a stale one it could
    // not remove from a folder that refuses changes: only a folder that takes files has a live holder.
    if (m_lock.error() == QLockFile::LockFailedError && takesNewFiles(m_folder))
        return QStringLiteral("程序已经在运行");
    return QStringLiteral("程序文件夹 %1 不能写入，程序无法运行。请让该文件夹可以写入后再启动程序。")
        .arg(QDir::toNativeSeparators(m_folder));
}
