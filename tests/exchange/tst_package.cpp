// The package written while its document is: whatever the sizes of the writes, and however far the
// writer runs ahead of the compressing thread, the entry holds the bytes written, in order, as the
// one deflated entry at the highest level; a package given up on or not completed leaves no file,
// nor any scratch file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

#include "package.h"
#include "packagereader.h"

namespace {

// Text that deflate has real work on: numbered lines with a varying tail.
QByteArray documentOf(qsizetype size) {
    QByteArray bytes;
    bytes.reserve(size + 64);
    for (quint32 n = 0; bytes.size() < size; ++n)
        bytes += "<row id=\"" + QByteArray::number(n) + "\">" + QByteArray::number(n * 2654435761u, 36) + "</row>";
    bytes.truncate(size);
    return bytes;
}

TEST(PackageEntry, HoldsEveryByteWrittenWhateverTheWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        qsizetype size;
        qsizetype write;  // bytes per write
    } cases[] = {
        {"empty", 0, 1},
        {"one byte", 1, 1},
        {"small writes", 300 * 1024 + 7, 1},
        // More than the writer may run ahead of the compressing thread, in uneven writes.
        {"beyond the backlog", 20 * 1024 * 1024 + 13, 100003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray document = documentOf(c.size);
        const QString zip = dir.filePath(QStringLiteral("RZ.zip"));
        {
            package::EntryWriter entry(zip, QStringLiteral("RZ.xml"));
            for (qsizetype at = 0; at < document.size(); at += c.write) {
                const QByteArray piece = document.mid(at, c.write);
                ASSERT_EQ(entry.write(piece), piece.size());
            }
            entry.finish();
        }
        const PackageContents package = readPackage(zip);
        ASSERT_TRUE(package.opened);
        EXPECT_EQ(package.entries, 1);
        EXPECT_EQ(package.name, QStringLiteral("RZ.xml"));
        EXPECT_EQ(package.method, ZIP_CM_DEFLATE);
        EXPECT_EQ(package.flags & 0x6, 0x2) << "deflate at its highest level";
        EXPECT_TRUE(package.bytes == document) << "entry of " << package.bytes.size() << " bytes";
    }
}

TEST(PackageEntry, NoFileUnlessTheEntryIsFinished) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("RZ.zip"));
    {
        package::EntryWriter entry(zip, QStringLiteral("RZ.xml"));
        entry.write(documentOf(5 * 1024 * 1024));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // A folder that is gone by the time the package is written.
    const QString gone = dir.filePath(QStringLiteral("gone/RZ.zip"));
    package::EntryWriter entry(gone, QStringLiteral("RZ.xml"));
    entry.write(documentOf(1024));
    EXPECT_THROW(entry.finish(), package::PackError);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// While libzip writes the package it lies beside its place under libzip's scratch name: the name the
// package is written under (its own, ".part-" and 32 hex digits) and six more characters; once
// complete, under that name until it takes its own. Whatever goes wrong at either moment (here what is
// told of it throws) is not let through libzip: the package fails and no file at all is left.
TEST(PackageEntry, FailureWhileThePackageIsWrittenLeavesNoFile) {
    const QString part = QStringLiteral(R"(RZ\.zip\.part-[0-9a-f]{32})");
    const struct {
        const char* moment;
        bool complete;
        QString name;
    } moments[] = {{"being written", false, part + QStringLiteral(R"(\.[0-9a-z]{6})")}, {"complete", true, part}};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.moment);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        package::EntryWriter entry(dir.filePath(QStringLiteral("RZ.zip")), QStringLiteral("RZ.xml"));
        entry.write(documentOf(1024));
        QStringList seen;
        const auto stop = [&] {
            seen = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            throw std::runtime_error("stopped");
        };
        if (m.complete) {
            EXPECT_THROW(entry.finish({}, stop), std::runtime_error);
        } else {
            EXPECT_THROW(entry.finish(stop), package::PackError);
        }
        ASSERT_EQ(seen.size(), 1);
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(m.name)).match(seen.first()).hasMatch())
            << seen.first().toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// A file of the package's name (an export of the same second) gives way to the new package.
TEST(PackageEntry, ReplacesAFileOfItsName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zip = dir.filePath(QStringLiteral("RZ.zip"));
    {
        QFile earlier(zip);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    const QByteArray document = documentOf(1024);
    package::EntryWriter entry(zip, QStringLiteral("RZ.xml"));
    entry.write(document);
    entry.finish();
    EXPECT_TRUE(readPackage(zip).bytes == document);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("RZ.zip")});
}

}  // namespace
