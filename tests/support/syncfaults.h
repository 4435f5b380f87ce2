#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cerrno>

// fsync and rename of the test programs built with syncfaults.cpp: both go on to the C library's,
// unless a test makes fsync fail for the files it names or records the calls. SQLite syncs with
// fdatasync, which is left alone: what fails or is recorded is the program's own fsync.
namespace syncfaults {

// While it lives, fsync of a file or folder whose path (as /proc/self/fd tells it) matches pattern
// fails with error, syncing nothing.
class FailingSync {
public:
    explicit FailingSync(const QString& pattern, int error = EIO);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;
    // How many calls failed so far.
    int failed() const;
};

// While it lives, records fsync and rename in the order they come: "fsync <path>" and
// "rename <from> <to>".
class SyncLog {
public:
    SyncLog();
    ~SyncLog();
    SyncLog(const SyncLog&) = delete;
    SyncLog& operator=(const SyncLog&) = delete;
    QStringList calls() const;
};

// A pattern for the path of folder itself, for a FailingSync of its sync.
QString folderPattern(const QString& folder);

}  // namespace syncfaults
