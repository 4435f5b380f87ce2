#include "instancelock.h"

#include "pathutil.h"

InstanceLock::InstanceLock(const QString& programFolder) : m_lock(pathutil::withSlash(programFolder) + lockFileName()) {
    // A lock left by a crashed run names a process that no longer exists; QLockFile then takes it
    // over. The age limit is off so a long-running instance never loses its lock.
    m_lock.setStaleLockTime(0);
}

bool InstanceLock::tryLock() {
    return m_lock.isLocked() || m_lock.tryLock(0);
}
