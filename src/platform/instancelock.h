#pragma once

#include <QLockFile>
#include <QString>

// Only one instance of the program runs on a program folder at a time.
class InstanceLock {
public:
    explicit InstanceLock(const QString& programFolder);
    bool tryLock();
    // Why the last tryLock failed, as the operator reads it: another instance holds the lock, or the
    // lock file cannot be written at all, which is a program folder the program cannot run in.
    QString refusalText() const;
    static QString lockFileName() { return QStringLiteral("program.lock"); }

private:
    QString m_folder;
    QLockFile m_lock;
};
