#include "instancelock.h"

#include <QDir>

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

QString InstanceLock::refusalText() const {
    if (m_lock.error() == QLockFile::LockFailedError) return QStringLiteral("程序已经在运行");
    return QStringLiteral("程序文件夹 %1 不能写入，程序无法运行。请让该文件夹可以写入后再启动程序。")
        .arg(QDir::toNativeSeparators(m_folder));
}
