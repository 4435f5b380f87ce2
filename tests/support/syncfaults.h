#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cerrno>

// fsync, fdatasync, rename and open of the test programs built with syncfaults.cpp: all go on to the
// C library's, unless a test makes a sync or the creation of a file fail for the files it names, or
// records the calls. SQLite
// syncs with fdatasync, which is left alone unless a test asks for it: what fails or is recorded is
// the program's own fsync.
namespace syncfaults {

enum class Syncs { Ours, SqlitesToo };

// While it lives, fsync of a file or folder whose path (as /proc/self/fd tells it) matches pattern
// fails with error, syncing nothing; with SqlitesToo, fdatasync of such a file fails as well.
class FailingSync {
public:
    explicit FailingSync(const QString& pattern, int error = EIO, Syncs syncs = Syncs::Ours);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;
    // How many calls failed so far.
    int failed() const;
};

// While it lives, creating a file whose path matches pattern with open(2) fails with error, as it
// does in a folder that takes no new file (a read-only mount, a full disk).
class FailingCreate {
public:
    explicit FailingCreate(const QString& pattern, int error = EROFS);
    ~FailingCreate();
    FailingCreate(const FailingCreate&) = delete;
    FailingCreate& operator=(const FailingCreate&) = delete;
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
