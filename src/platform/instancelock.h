#pragma once

#include <QLockFile>
#include <QString>

// Only one instance of the program runs on a program folder at a time.
class InstanceLock {
public:
    explicit InstanceLock(const QString& programFolder);
    bool tryLock();
    static QString lockFileName() { return QStringLiteral("program.lock"); }

private:
    QLockFile m_lock;
};
