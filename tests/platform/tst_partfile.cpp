// A file given its name through putInPlace lasts: its bytes are synced before the rename and its
// folder after, and a failed sync is a failed write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

#include "partfile.h"
#include "readall.h"
#include "syncfaults.h"

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A finished part beside an older file of the name it is to take.
struct Folder {
    Folder() {
        put(target, "old");
        put(part, "new");
    }
    QTemporaryDir dir;
    QString path = QDir(dir.path()).canonicalPath();
    QString target = path + QStringLiteral("/file.dat");
    QString part = partfile::nameFor(target);
};

TEST(PartFile, TheFileIsSyncedBeforeItTakesItsNameAndItsFolderAfter) {
    Folder f;
    syncfaults::SyncLog log;
    bool named = false;
    ASSERT_TRUE(partfile::putInPlace(f.part, f.target, &named));
    EXPECT_TRUE(named);
    EXPECT_EQ(log.calls(),
              (QStringList{QStringLiteral("fsync ") + f.part, QStringLiteral("rename %1 %2").arg(f.part, f.target),
                           QStringLiteral("fsync ") + f.path}));
    EXPECT_EQ(readAll(f.target), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(f.part));
}

// Whatever step fails, the call fails with its cause; up to the rename the older file stays and the
// part is still there, after it the file has its name.
TEST(PartFile, AFailedSyncOrRenameFailsWithItsCause) {
    const struct {
        const char* what;
        bool partSyncFails, folderSyncFails, folderInTheWay;
        int error;
        bool named;
    } cases[] = {
        {"the part's sync", true, false, false, EIO, false},
        {"the part's sync, disk full", true, false, false, ENOSPC, false},
        {"the rename", false, false, true, EISDIR, false},
        {"the folder's sync", false, true, false, EIO, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        if (c.folderInTheWay) {
            ASSERT_TRUE(QFile::remove(f.target));
            ASSERT_TRUE(QDir().mkpath(f.target + QStringLiteral("/inside")));
        }
        std::optional<syncfaults::FailingSync> sync;
        if (c.partSyncFails) sync.emplace(QRegularExpression::escape(f.part), c.error);
        if (c.folderSyncFails) sync.emplace(syncfaults::folderPattern(f.path), c.error);
        bool named = !c.named;
        errno = 0;
        const bool placed = partfile::putInPlace(f.part, f.target, &named);
        const int error = errno;
        EXPECT_FALSE(placed);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(QFile::exists(f.part), !c.named);
        if (c.named) {
            EXPECT_EQ(readAll(f.target), QByteArray("new"));
        } else if (!c.folderInTheWay) {
            EXPECT_EQ(readAll(f.target), QByteArray("old"));
            EXPECT_EQ(readAll(f.part), QByteArray("new"));
        }
    }
}

// A file system without a sync of folders says so; the file is in place as far as it can be.
TEST(PartFile, AFolderTheFileSystemCannotSyncIsNoFailure) {
    for (const int unsupported : {EINVAL, ENOTSUP}) {
        Folder f;
        syncfaults::FailingSync sync(syncfaults::folderPattern(f.path), unsupported);
        EXPECT_TRUE(partfile::putInPlace(f.part, f.target)) << unsupported;
        EXPECT_EQ(sync.failed(), 1);
        EXPECT_EQ(readAll(f.target), QByteArray("new"));
        EXPECT_FALSE(QFile::exists(f.part));
    }
}

}  // namespace
