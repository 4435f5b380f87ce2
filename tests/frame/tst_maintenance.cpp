// Compaction and the upgrades of older database layouts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "connection.h"
#include "dbmaintenance.h"
#include "partfile.h"
#include "readall.h"
#include "scratchfiles.h"
#include "scriptedmessageservice.h"
#include "sqlitefixture.h"
#include "syncfaults.h"
#include "testprogramfolder.h"

namespace {

// Tests the maintenance run at start: compaction of one file, or of every data file and the
// template, the removal of scratch files left by killed runs, and the layout upgrades of data and
// system databases. Files are made in temporary folders by makeSqliteFile, by writing bytes or by
// copying the template. They are read back by their bytes, by sqliteScalar, by declared column
// type, or by listing a folder's files, hidden ones included, sorted by name. The scripted message
// service records what the maintenance shows, and most tests require it to show nothing.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Gives an empty string when the file cannot be opened as a database; otherwise it gives the
// declared type as dbmaintenance reads it.
QString typeOf(const QString& file, const QString& table, const QString& column) {
    Connection conn(QStringLiteral("check"));
    if (!conn.open(file)) return {};
    return dbmaintenance::declaredType(conn, table, column);
}

// Each test gets its own temporary folder and message service.
class Compaction : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedMessageService messages;
};

TEST_F(Compaction, KeepsNameAndRowsAndLeavesNoCopy) {
    const QString file = dir.filePath(QStringLiteral("9144.dat"));
    // 2000 rows of 500 characters are written and all but 10 deleted, so most pages are free for
    // compaction to give back.
    ASSERT_TRUE(makeSqliteFile(
        file, {QStringLiteral("CREATE TABLE t (a TEXT)"),
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                              "INSERT INTO t SELECT printf('%0500d', i) FROM n"),
               QStringLiteral("DELETE FROM t WHERE rowid > 10")}));
    const qint64 before = QFileInfo(file).size();
    CompactDataFile(file);
    EXPECT_LT(QFileInfo(file).size(), before);
    EXPECT_EQ(sqliteScalar(file, QStringLiteral("SELECT count(*) FROM t")).toInt(), 10);
    // Afterwards the folder holds only the data file under its own name; the copy compaction
    // worked in is gone.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("9144.dat")});
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(Compaction, FilesThatAreNotDatabasesStayAsTheyWereSilently) {
    const QString junk = dir.filePath(QStringLiteral("junk.dat"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
    f.close();
    CompactDataFile(junk);
    // A missing file is passed as well, and it must not be created.
    CompactDataFile(dir.filePath(QStringLiteral("missing.dat")));
    EXPECT_EQ(readAll(junk), QByteArray(3000, 'x'));
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("junk.dat")});
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(Compaction, AllDataFilesOfAnyCaseAndTheTemplate) {
    TestProgramFolder folder;
    const QString data = folder.file(QStringLiteral("data/"));
    // A template copy with an upper-case extension counts as a data file; a folder named with .dat
    // and a file that is no database are passed over.
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), data + QStringLiteral("A1.DAT")));
    QFile junk(data + QStringLiteral("junk.dat"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    QDir(data).mkdir(QStringLiteral("folder.dat"));
    dbmaintenance::compactAllData(folder.path());
    EXPECT_EQ(filesIn(data), (QStringList{QStringLiteral("A1.DAT"), QStringLiteral("junk.dat")}));
    // The compacted copy still holds the template's 6 jgmc rows.
    EXPECT_EQ(sqliteScalar(data + QStringLiteral("A1.DAT"), QStringLiteral("SELECT count(*) FROM jgmc")).toInt(), 6);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A file with little free space is not rewritten: the copy would cost a read and a write of the
// whole file for nothing. Rewriting replaces the file, so its inode tells.
TEST_F(Compaction, FileWithLittleFreeSpaceIsLeftInPlace) {
    const QString file = dir.filePath(QStringLiteral("full.dat"));
    ASSERT_TRUE(makeSqliteFile(
        file, {QStringLiteral("CREATE TABLE t (a TEXT)"),
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                              "INSERT INTO t SELECT printf('%0500d', i) FROM n"),
               QStringLiteral("DELETE FROM t WHERE rowid <= 20")}));
    // Deleting 20 of 2000 rows leaves some free pages, yet too few for a rewrite.
    ASSERT_GT(sqliteScalar(file, QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
    // Replacing the file would give it a new inode, so an unchanged inode shows it was not
    // rewritten.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    CompactDataFile(file);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(sqliteScalar(file, QStringLiteral("SELECT count(*) FROM t")).toInt(), 1980);
}

// Compaction only saves space. When its copy cannot be synced before it replaces the data file, by
// us or by SQLite while it writes the copy, the data file stays exactly as it was and the copy goes
// with the journal SQLite made beside it; when the folder cannot be synced after, the copy, holding
// the same rows, has replaced it and stays. Either way without a word.
TEST_F(Compaction, ACopyThatCannotBeSyncedLeavesNoCopyAndTheRows) {
    // failing is a path pattern of the files whose sync fails, syncs chooses whether only the
    // program's syncs fail or SQLite's as well, and replaced is the outcome each case expects.
    const struct {
        const char* what;
        QString failing;
        syncfaults::Syncs syncs;
        bool replaced;
    } cases[] = {
        {"its copy", QStringLiteral(R"(.*/\{[-0-9a-f]{36}\}\.dat)"), syncfaults::Syncs::Ours, false},
        {"its copy, by SQLite", QStringLiteral(R"(.*/\{[-0-9a-f]{36}\}\.dat)"), syncfaults::Syncs::SqlitesToo, false},
        {"its folder", syncfaults::folderPattern(dir.path()), syncfaults::Syncs::Ours, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("9144.dat"));
        // Each case starts from a fresh file at the same path.
        QFile::remove(file);
        ASSERT_TRUE(makeSqliteFile(
            file, {QStringLiteral("CREATE TABLE t (a TEXT)"),
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                  "INSERT INTO t SELECT printf('%0500d', i) FROM n"),
                   QStringLiteral("DELETE FROM t WHERE rowid > 10")}));
        // The bytes are kept to show, in the cases that keep the file, that not one changed.
        const QByteArray before = readAll(file);
        syncfaults::FailingSync sync(c.failing, EIO, c.syncs);

        CompactDataFile(file);

        // The fault must actually have been hit; otherwise the case would show nothing.
        EXPECT_GT(sync.failed(), 0);
        if (c.replaced)
            EXPECT_LT(QFileInfo(file).size(), before.size());
        else
            EXPECT_EQ(readAll(file), before);
        // In every case the 10 rows can be read, and no copy or journal is left beside the file.
        EXPECT_EQ(sqliteScalar(file, QStringLiteral("SELECT count(*) FROM t")).toInt(), 10);
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("9144.dat")});
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

// Runs killed half-way leave their copies in data/ and the program folder; the next start removes
// exactly those, puts back a file a deletion had set aside, and never compacts a copy as data.
TEST_F(Compaction, LeftoversOfKilledRunsGoAtStartAndNothingElse) {
    TestProgramFolder folder;
    const QString data = folder.file(QStringLiteral("data/"));
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString guid = QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}");
    // put writes a file with the given bytes and fails the test if it cannot be created.
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), data + QStringLiteral("A1.dat")));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), data + guid + QStringLiteral(".dat")));
    put(data + guid + QStringLiteral(".dat-journal"), "journal");
    // A dot, restore-, 32 hex digits and .dat form a restore copy's scratch name.
    put(data + QStringLiteral(".restore-") + hex + QStringLiteral(".dat"), "restore copy");
    // A deletion killed before its row went: the file comes back. One whose name is taken again goes.
    put(data + QStringLiteral(".B2.dat.delete-") + hex, "set aside");
    // A1.dat exists, so this set-aside copy is removed rather than put back.
    put(data + QStringLiteral(".A1.dat.delete-") + hex, "older copy");
    // The automatic copy's scratch name in the program folder: a dot, part-, 32 hex digits and
    // .mbk.
    put(folder.file(QStringLiteral(".part-") + hex + QStringLiteral(".mbk")), "automatic copy");
    // The template is compacted beside itself, in the program folder.
    const QStringList programFiles = filesIn(folder.path());
    // A compaction copy of the template with its journal in the program folder; both go.
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), folder.file(guid + QStringLiteral(".dat"))));
    put(folder.file(guid + QStringLiteral(".dat-journal")), "journal");
    // Names one step from a compaction copy's form, by a suffix, upper case, a digit short or no
    // braces; all of them stay.
    const QStringList programKept{guid + QStringLiteral(".dat.bak"),
                                  QStringLiteral("x.dat"),
                                  QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}.dat"),
                                  QStringLiteral("{01234567-89ab-cdef-0123-456789abcde}.dat"),
                                  QStringLiteral("01234567-89ab-cdef-0123-456789abcdef.dat"),
                                  guid + QStringLiteral(".dat-journal.bak")};
    for (const QString& name : programKept) put(folder.file(name), "mine");
    // Near misses are the operator's.
    const QStringList kept{QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}.dat"),
                           guid + QStringLiteral(".dat.bak"),
                           QStringLiteral(".restore-") + hex.left(31) + QStringLiteral(".dat"),
                           QStringLiteral("notes.delete-") + hex, QStringLiteral("x.mbk.part-") + hex};
    for (const QString& name : kept) put(data + name, "mine");
    // Without the leading dot this name is not the automatic copy's, so it stays.
    put(folder.file(QStringLiteral("part-") + hex + QStringLiteral(".mbk")), "mine");

    dbmaintenance::compactAllData(folder.path());

    QStringList expected = kept;
    // data/ keeps the near misses and A1.dat, and gains B2.dat put back from its set-aside copy.
    expected << QStringLiteral("A1.dat") << QStringLiteral("B2.dat");
    expected.sort();
    QStringList left = filesIn(data);
    left.sort();
    EXPECT_EQ(left, expected);
    // The put-back file keeps its bytes.
    EXPECT_EQ(readAll(data + QStringLiteral("B2.dat")), QByteArray("set aside"));
    EXPECT_EQ(sqliteScalar(data + QStringLiteral("A1.dat"), QStringLiteral("SELECT count(*) FROM jgmc")).toInt(), 6);
    QStringList programExpected = programFiles + programKept;
    programExpected << QStringLiteral("part-") + hex + QStringLiteral(".mbk");
    programExpected.removeAll(QStringLiteral(".part-") + hex + QStringLiteral(".mbk"));
    programExpected.sort();
    QStringList programLeft = filesIn(folder.path());
    programLeft.sort();
    EXPECT_EQ(programLeft, programExpected);
    // The template keeps its 6 jgmc rows.
    EXPECT_EQ(
        sqliteScalar(folder.file(QStringLiteral("mfcbuild.dll")), QStringLiteral("SELECT count(*) FROM jgmc")).toInt(),
        6);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// The scratch names the program makes are the ones its clean-ups know: the start's in the program
// folder and its data folder, and the one before a backup in the backup's folder.
TEST_F(Compaction, ScratchNamesMadeAreTheOnesTheCleanUpsTake) {
    TestProgramFolder folder;
    const QString data = folder.file(QStringLiteral("data"));
    // An export base name used to make the package and encrypted-file scratch names.
    const QString exported = QStringLiteral("RZ0010011010112345678920261212103000");
    const struct {
        const char* what;
        QString path;
    } made[] = {
        {"automatic copy", scratchfiles::automaticCopyPart(folder.path())},
        {"restore copy", scratchfiles::restoreCopy(data)},
        {"compaction copy", scratchfiles::compactionCopy(data)},
        {"the template's compaction copy", scratchfiles::compactionCopy(folder.path())},
        {"package", partfile::nameFor(folder.file(exported + QStringLiteral(".zip")))},
        {"encrypted file", partfile::nameFor(folder.file(exported + QStringLiteral(".dat")))},
        {"backup", scratchfiles::backupPart(dir.filePath(QStringLiteral("saved.mbk")))},
        {"package beside a backup", partfile::nameFor(dir.filePath(exported + QStringLiteral(".zip")))},
    };
    for (const auto& m : made) {
        // Each scratch file is created empty; only its name matters to the clean-ups.
        QFile f(m.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << m.what;
    }

    scratchfiles::removeLeftovers(folder.path());
    scratchfiles::removeBackupParts(dir.path());

    // Every name a maker returned must be gone after the two clean-ups.
    for (const auto& m : made) EXPECT_FALSE(QFile::exists(m.path)) << m.what << ": " << m.path.toStdString();
}

// An encrypted export killed while its encryptor ran leaves the plain package it handed over in the
// program folder. The next start removes the one set.ini's hand-off names, and only when it is such a
// package there: an operator's own plain export saved into the program folder looks the same.
TEST_F(Compaction, PackageLeftForTheEncryptorGoesAtStart) {
    // folder is where the package is written; removed is whether the start's clean-up takes it.
    const struct {
        const char* what;
        const char* folder;  // "program" or "other"
        const char* name;
        bool removed;
    } cases[] = {
        {"handed on, tax id of 15", "program", "RZ0010011010112345678820261212103000.zip", true},
        {"handed on, tax id of 20", "program", "RZ001001101011234567881234A20261212103000.zip", true},
        {"in another folder", "other", "RZ0010011010112345678820261212103000.zip", false},
        {"tax id of 16", "program", "RZ00100110101123456788120261212103000.zip", false},
        {"lower-case tax id", "program", "RZ0010011010112345678a20261212103000.zip", false},
        {"no such day", "program", "RZ0010011010112345678820261312103000.zip", false},
        {"no such time", "program", "RZ0010011010112345678820261212253000.zip", false},
        {"certified invoices' package", "program", "RZ0010211010112345678820261212103000.zip", false},
        {"other extension", "program", "RZ0010011010112345678820261212103000.zip.bak", false},
        {"a database", "program", "Mfcqv.dll", false},
    };
    // A second package in the program folder that set.ini does not name; it stays in every case.
    const QString operators = QStringLiteral("RZ0010011010112345678820261101090000.zip");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh folders for each case, so nothing carries over.
        QTemporaryDir program;
        QTemporaryDir other;
        const QString path = QDir(QLatin1String(c.folder) == QLatin1String("program") ? program.path() : other.path())
                                 .filePath(QLatin1String(c.name));
        // Both files start with PK as a zip does, so only name and place tell them apart.
        for (const QString& file : {path, program.filePath(operators)}) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("PK");
        }
        QFile ini(program.filePath(QStringLiteral("set.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The [out] section names the package and an encrypted file in the other folder.
        ini.write("[out]\nzipfile=" + path.toUtf8() + "\ndatfile=" + other.filePath("x.dat").toUtf8() + "\n");
        ini.close();

        scratchfiles::removeLeftovers(program.path());

        // With EXPECT_NE the file has to exist exactly when it is meant to stay.
        EXPECT_NE(QFile::exists(path), c.removed);
        EXPECT_TRUE(QFile::exists(program.filePath(operators)));
    }
}

// An export killed while its package or its encrypted file was being written leaves it beside its
// place under the scratch name it was written under: its own name, ".part-" and 32 hex digits, and
// while libzip writes a package, six more characters of 0-9 and a-z. The next start removes those
// from the program folder, the next export into a folder from that folder, and neither removes a file
// of the operator's however much its name looks like an export's, whatever its tax id and age.
TEST_F(Compaction, UnfinishedExportFilesGoAndNothingElse) {
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString pending = QStringLiteral("RZ0010011010112345678920261212103000");
    const QString certified = QStringLiteral("RZ0010211010112345678920261212103000");
    // The removed names have the scratch form named above the test. Each kept name differs from
    // that form by one feature: hex case or count, suffix length or case, a result document's
    // prefix, a 16-character tax id, an impossible day, or a form the writer never uses.
    const struct {
        const char* what;
        QString name;
        bool removed;
    } files[] = {
        {"pending package being written", pending + QStringLiteral(".zip.part-") + hex + QStringLiteral(".k3x9q0"),
         true},
        {"pending package complete", pending + QStringLiteral(".zip.part-") + hex, true},
        {"certified package being written", certified + QStringLiteral(".zip.part-") + hex + QStringLiteral(".000000"),
         true},
        {"certified package complete", certified + QStringLiteral(".zip.part-") + hex, true},
        {"tax id of 20", QStringLiteral("RZ001001101011234567881234A20261212103000.zip.part-") + hex, true},
        {"encrypted file being written", pending + QStringLiteral(".dat.part-") + hex, true},
        // The operator's copies, of another enterprise and another year.
        {"copy named backup", QStringLiteral("RZ0010031010198765432120190301080000.zip.backup"), false},
        {"copy named copy01", QStringLiteral("RZ0010031010198765432120190301080000.zip.copy01"), false},
        {"copy named before", QStringLiteral("RZ0010031010198765432120190301080000.zip.before"), false},
        {"encrypted copy named backup", QStringLiteral("RZ0010031010198765432120190301080000.dat.backup"), false},
        {"encrypted copy named Origin", QStringLiteral("RZ0010031010198765432120190301080000.dat.Origin"), false},
        {"certified copy named backup", QStringLiteral("RZ0010231010198765432120190301080000.zip.backup"), false},
        {"six letters after a package", pending + QStringLiteral(".zip.k3x9q0"), false},
        {"six letters after an encrypted file", pending + QStringLiteral(".dat.wWNrCz"), false},
        {"a plain export saved here", pending + QStringLiteral(".zip"), false},
        {"an encrypted file saved here", pending + QStringLiteral(".dat"), false},
        {"a copy of a package", pending + QStringLiteral(".zip.bak"), false},
        {"another zip's part", QStringLiteral("foo.zip.part-") + hex, false},
        {"upper-case hex", pending + QStringLiteral(".zip.part-") + hex.toUpper(), false},
        {"31 hex digits", pending + QStringLiteral(".zip.part-") + hex.left(31), false},
        {"33 hex digits", pending + QStringLiteral(".zip.part-") + hex + QStringLiteral("0"), false},
        {"upper case after the part", pending + QStringLiteral(".zip.part-") + hex + QStringLiteral(".K3X9Q0"), false},
        {"five after the part", pending + QStringLiteral(".zip.part-") + hex + QStringLiteral(".k3x9q"), false},
        {"seven after the part", pending + QStringLiteral(".zip.part-") + hex + QStringLiteral(".k3x9q0z"), false},
        {"a result document's name", QStringLiteral("RZ0010111010112345678920261212103000.zip.part-") + hex, false},
        {"tax id of 16", QStringLiteral("RZ00100110101123456789120261212103000.zip.part-") + hex, false},
        {"no such day", QStringLiteral("RZ0010011010112345678920261312103000.zip.part-") + hex, false},
        {"libzip never writes an encrypted file",
         pending + QStringLiteral(".dat.part-") + hex + QStringLiteral(".k3x9q0"), false},
        {"certified invoices are never encrypted", certified + QStringLiteral(".dat.part-") + hex, false},
    };
    // Both clean-ups run on fresh folders with the same files and must agree on every name.
    const struct {
        const char* what;
        void (*cleanUp)(const QString&);
    } cleanUps[] = {{"at start", scratchfiles::removeLeftovers}, {"before an export", scratchfiles::removeExportParts}};
    for (const auto& c : cleanUps) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const auto& f : files) {
            QFile file(folder.filePath(f.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.what;
            file.write("PK");
        }

        c.cleanUp(folder.path());

        for (const auto& f : files) EXPECT_NE(QFile::exists(folder.filePath(f.name)), f.removed) << f.what;
    }
}

class Upgrades : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedMessageService messages;
};

// A data file of an older layout: narrow tax ids, the cipher as a short text column.
TEST_F(Upgrades, OlderDataFileGainsWideTaxIdsAndMemoCiphersWithItsRows) {
    const QString file = dir.filePath(QStringLiteral("old.dat"));
    // The old layout: tax ids of 15 characters, one of them CHAR with NOCASE, mw as VARCHAR(255),
    // an index on sy, and one row in each table.
    ASSERT_TRUE(makeSqliteFile(
        file, {QStringLiteral("CREATE TABLE dktemp (fpdm VARCHAR(10), fphm VARCHAR(8), xfdjh CHAR(15) COLLATE NOCASE, "
                              "nsdjh VARCHAR(15), mw VARCHAR(255), sy VARCHAR(16))"),
               QStringLiteral("CREATE INDEX dktemp_sy ON dktemp (sy)"),
               QStringLiteral(
                   "CREATE TABLE dkdatain (sy VARCHAR(31), xfdjh VARCHAR(15), nsdjh VARCHAR(15), mw VARCHAR(255))"),
               QStringLiteral("INSERT INTO dktemp VALUES ('1100000000', '00000001', '110101123456789', "
                              "'310101987654321', '<<>>+-*/0123', '2612000101A01010')"),
               QStringLiteral(
                   "INSERT INTO dkdatain VALUES ('2612000101A01010', '110101123456789', '310101987654321', 'x')")}));
    dbmaintenance::upgradeDataFile(file);

    EXPECT_TRUE(messages.shown().isEmpty());
    for (const char* table : {"dktemp", "dkdatain"}) {
        // In both tables the tax id columns become VARCHAR(20) and the cipher column becomes TEXT.
        EXPECT_EQ(typeOf(file, QLatin1String(table), QStringLiteral("xfdjh")), QStringLiteral("VARCHAR(20)")) << table;
        EXPECT_EQ(typeOf(file, QLatin1String(table), QStringLiteral("nsdjh")), QStringLiteral("VARCHAR(20)")) << table;
        EXPECT_EQ(typeOf(file, QLatin1String(table), QStringLiteral("mw")), QStringLiteral("TEXT")) << table;
    }
    // Joining every column of the one row shows that each value came through unchanged and in its
    // own column.
    EXPECT_EQ(
        sqliteScalar(file, QStringLiteral("SELECT fpdm || fphm || xfdjh || nsdjh || mw || sy FROM dktemp")).toString(),
        QStringLiteral("110000000000000001110101123456789310101987654321<<>>+-*/01232612000101A01010"));
    // Constraints and indexes of the old table survive the rebuild.
    EXPECT_EQ(sqliteScalar(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'dktemp_sy'")).toInt(),
              1);
    EXPECT_TRUE(sqliteScalar(file, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'dktemp'"))
                    .toString()
                    .contains(QLatin1String("COLLATE NOCASE")));
    // The upgrade marks the file with the current layout number.
    EXPECT_EQ(sqliteScalar(file, QStringLiteral("PRAGMA user_version")).toInt(), dbmaintenance::currentLayout);
    // A value the old width refused fits now.
    EXPECT_TRUE(makeSqliteFile(file, {QStringLiteral("UPDATE dktemp SET xfdjh = '12345678901234567890'")}));
}

TEST_F(Upgrades, CurrentLayoutIsLeftAlone) {
    TestProgramFolder folder;
    const QString file = folder.file(QStringLiteral("mfcbuild.dll"));
    // The whole schema text before the upgrade, to compare with the text after it.
    const QString before =
        sqliteScalar(file, QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString();
    dbmaintenance::upgradeTemplates(folder.path());
    EXPECT_EQ(sqliteScalar(file, QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString(),
              before);
    EXPECT_EQ(typeOf(file, QStringLiteral("dktemp"), QStringLiteral("xfdjh")), QStringLiteral("CHAR(20)"));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(Upgrades, DateIndexesOfEarlierFilesGainTheIndexKey) {
    TestProgramFolder folder;
    // A copy of the template, made writable, then set back to the earlier date indexes and layout
    // number 1.
    const QString file = folder.file(QStringLiteral("data/110101123456789.dat"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(makeSqliteFile(
        file, {QStringLiteral("DROP INDEX dktemp_csrq_sy"), QStringLiteral("DROP INDEX dktemp_rzrq_sy"),
               QStringLiteral("CREATE INDEX dktemp_csrq ON dktemp (csrq)"),
               QStringLiteral("CREATE INDEX dktemp_rzrq ON dktemp (rzrq, jg, ybs, jhjje, jhjse)"),
               QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, csrq, rzrq) VALUES ('1100261130', '00000001', "
                              "'2612000101A01010', '2027-01-01 00:00:00', '2026-12-01 00:00:00')"),
               QStringLiteral("PRAGMA user_version = 1")}));
    // The names of dktemp's indexes, in name order, as one line.
    const QString indexes = QStringLiteral(
        "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
        "'dktemp' ORDER BY name)");
    // The upgrade runs twice; the second run finds the new indexes in place and changes nothing.
    for (int run = 0; run < 2; ++run) {
        dbmaintenance::upgradeDataFile(file);
        EXPECT_EQ(sqliteScalar(file, indexes).toString(),
                  QStringLiteral("dktemp_csrq_sy dktemp_fpdm_fphm dktemp_rzrq_sy dktemp_sy"));
    }
    // The row written before the upgrade is still there.
    EXPECT_EQ(sqliteScalar(file, QStringLiteral("SELECT fphm FROM dktemp")).toString(), QStringLiteral("00000001"));
    // The layout number keeps telling whether the earliest keys were repaired.
    EXPECT_EQ(sqliteScalar(file, QStringLiteral("PRAGMA user_version")).toInt(), 1);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A file with the month totals of an earlier version gains this version's table and triggers at
// sign-in, and its totals stay right through the writes that follow.
TEST_F(Upgrades, MonthTotalsOfAnEarlierVersionAreBroughtToThisOne) {
    // The earlier update trigger deletes nothing, so updates would not move the totals.
    const QStringList earlierUpdateTrigger{
        QStringLiteral("DROP TRIGGER dktemp_totals_update"),
        QStringLiteral("CREATE TRIGGER dktemp_totals_update AFTER UPDATE OF rzrq, jg, ybs, jhjje, jhjse ON dktemp "
                       "BEGIN DELETE FROM dktemp_totals WHERE 0; END")};
    // A table with a row id of its own, holding totals that are no longer right.
    const QStringList earlierTable{
        QStringLiteral("DROP TABLE dktemp_totals"),
        QStringLiteral("CREATE TABLE dktemp_totals (rzrq DATETIME NOT NULL, jg VARCHAR(2) NOT NULL, ybs INTEGER NOT "
                       "NULL, n INTEGER NOT NULL, jhjje INTEGER NOT NULL, jhjse INTEGER NOT NULL, PRIMARY KEY (rzrq, "
                       "jg, ybs))"),
        QStringLiteral("INSERT INTO dktemp_totals VALUES ('2026-12-01 00:00:00', '06', 1, 5, 0, 0)")};
    // The totals table with its triggers and indexes, read as one text in name order so two files
    // can be compared.
    const QString layout = QStringLiteral(
        "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master WHERE name LIKE 'dktemp_totals%' "
        "ORDER BY name)");
    for (const QStringList& earlier : {earlierUpdateTrigger, earlierTable}) {
        SCOPED_TRACE(earlier.last().toStdString());
        TestProgramFolder folder;
        // fresh is upgraded from the template and kept as the reference for this version's layout.
        const QString fresh = folder.file(QStringLiteral("data/110101123456788.dat"));
        const QString file = folder.file(QStringLiteral("data/110101123456789.dat"));
        // Both files start from the template with the same two invoices of one date, jg and ybs,
        // and are upgraded.
        for (const QString& path : {fresh, file}) {
            ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), path));
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ASSERT_TRUE(makeSqliteFile(
                path, {QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, rzrq, jhjje, jhjse) VALUES "
                                      "('1100261130', '00000001', '2612000101A01010', '06', 1, "
                                      "'2026-12-01 00:00:00', 100, 13), ('1100261130', '00000002', "
                                      "'2612000102A01010', '06', 1, '2026-12-01 00:00:00', 200, 26)")}));
            dbmaintenance::upgradeDataFile(path);
        }
        // Only file is set back to an earlier form, and the assertion shows that its layout then
        // differs from fresh.
        ASSERT_TRUE(makeSqliteFile(file, earlier));
        ASSERT_NE(sqliteScalar(file, layout), sqliteScalar(fresh, layout));

        for (int run = 0; run < 2; ++run) {
            // Each of two runs must reach fresh's layout and keep the totals equal to a recount of
            // dktemp.
            dbmaintenance::upgradeDataFile(file);
            EXPECT_EQ(sqliteScalar(file, layout), sqliteScalar(fresh, layout));
            EXPECT_EQ(keptMonthTotals(file), countedMonthTotals(file));
        }
        // One write moves an invoice to another jg and ybs, the other changes an amount, and the
        // totals must follow both.
        ASSERT_TRUE(
            makeSqliteFile(file, {QStringLiteral("UPDATE dktemp SET jg = '00', ybs = 0 WHERE fphm = '00000001'"),
                                  QStringLiteral("UPDATE dktemp SET jhjje = 210 WHERE fphm = '00000002'")}));
        // Invoice 00000001 moved to jg 00 and ybs 0; its 100 and 13 appear in that row's totals as
        // 10000 and 1300, counted once.
        EXPECT_TRUE(keptMonthTotals(file).contains(QLatin1String("|00|0|1|10000|1300")));
        EXPECT_EQ(keptMonthTotals(file), countedMonthTotals(file));
    }
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(Upgrades, UnreadableFileOrMissingTableShowsTheConnectionError) {
    const QString junk = dir.filePath(QStringLiteral("junk.dat"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no database here");
    f.close();
    // A file that is no database and a database without the table both get the connection error,
    // shown with no icon.
    dbmaintenance::fixTextColumn(QStringLiteral("dktemp"), junk, QStringLiteral("xfdjh"));
    const QString empty = dir.filePath(QStringLiteral("empty.dat"));
    ASSERT_TRUE(makeSqliteFile(empty, {QStringLiteral("CREATE TABLE other (a TEXT)")}));
    dbmaintenance::fixMemoColumn(QStringLiteral("dktemp"), empty, QStringLiteral("mw"));

    // Each failure shows exactly one message.
    ASSERT_EQ(messages.shown().size(), 2);
    for (const auto& shown : messages.shown()) {
        EXPECT_EQ(shown.text, QStringLiteral("数据库连接错误"));
        EXPECT_EQ(shown.icon, MsgIcon::None);
    }
    // The file that is no database is left byte for byte as it was.
    EXPECT_EQ(readAll(junk), QByteArray("no database here"));
}

TEST_F(Upgrades, OlderSystemDatabaseGainsSettingsColumnsOnce) {
    const QString file = dir.filePath(QStringLiteral("Mfcqv.dll"));
    // An older qvsys with only the tax id and name columns and one row.
    ASSERT_TRUE(makeSqliteFile(file, {QStringLiteral("CREATE TABLE qvsys (nsdjh VARCHAR(20), qymc TEXT)"),
                                      QStringLiteral("INSERT INTO qvsys VALUES ('110101123456789', '甲')")}));
    Connection conn(QStringLiteral("system"));
    ASSERT_TRUE(conn.open(file));
    // The second call finds the columns already there and leaves the table's text unchanged.
    dbmaintenance::addQvsysColumns(conn);
    const QString after = conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'qvsys'")).toString();
    dbmaintenance::addQvsysColumns(conn);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'qvsys'")).toString(), after);
    // The existing row gets the new columns' defaults, 128, 0, 0 and 0, with f_fpdm left null.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT f_threshold || '/' || f_Contrast || '/' || f_Brightness || '/' || "
                                         "f_scan_para || '/' || ifnull(f_fpdm, 'null') FROM qvsys"))
                  .toString(),
              QStringLiteral("128/0/0/0/null"));
    // The scan parameter column is declared CHAR(1).
    EXPECT_EQ(dbmaintenance::declaredType(conn, QStringLiteral("qvsys"), QStringLiteral("f_scan_para")),
              QStringLiteral("CHAR(1)"));
}

}  // namespace
