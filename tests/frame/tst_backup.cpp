// Backup, restore and clearing from the settings window: the copies made and recorded, a restore
// that brings back everything of the enterprise or changes nothing, and clearing at the month
// boundary together with the goods lines.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <cerrno>
#include <cstring>

#include "backup.h"
#include "monthstatistics.h"
#include "readall.h"
#include "silentabort.h"
#include "sqlitefixture.h"
#include "syncfaults.h"
#include "sysconf_fixture.h"

namespace {

class BackupTest : public SettingsFixture {
protected:
    Connection& data() { return *dm->ADOConnection1; }
    void addInvoice(const QString& fpdm, const QString& fphm, const QString& rzrq, const QString& nsdjh = taxId) {
        data().exec(QStringLiteral("INSERT INTO dktemp (fpdm, fphm, nsdjh, rzrq, jg, jhjje, jhjse, sy) "
                                   "VALUES (?, ?, ?, ?, '06', 100, 13, ?)"),
                    {fpdm, fphm, nsdjh, rzrq, fpdm.right(4) + fphm});
    }
    void addGoods(const QString& fpdm, const QString& fphm, int lines) {
        for (int i = 1; i <= lines; ++i)
            data().exec(
                QStringLiteral(
                    "INSERT INTO BarCodeInvDetail (fpdm, fphm, GoodsIndex, GoodsName) VALUES (?, ?, ?, '货物')"),
                {fpdm, fphm, i});
    }
    void addStaged(const QString& sy, const QString& rq) {
        data().exec(QStringLiteral("INSERT INTO dkdatain (sy, rq, jg) VALUES (?, ?, '00')"), {sy, rq});
    }
    int count(const char* sql) { return data().scalar(QLatin1String(sql)).toInt(); }
    QString list(const char* sql) { return data().scalar(QLatin1String(sql)).toString(); }

    void backupTo(const QString& path) {
        messages.answerPath(path);
        control<QPushButton>("RzBitBtn_backup")->click();
    }
    void restoreFrom(const QString& path) {
        messages.answer(MsgAnswer::Ok);
        messages.answerPath(path);
        control<QPushButton>("RzBitBtn_recover")->click();
    }
    QStringList automaticCopies() {
        return QDir(folder.path()).entryList({QStringLiteral("*.mbk")}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList dataFolder() {
        return QDir(folder.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

TEST(BackupNames, ExtensionAndAutomaticCopy) {
    const std::pair<const char*, const char*> names[] = {{"/b/x", "/b/x.mbk"},
                                                         {"/b/x.mbk", "/b/x.mbk"},
                                                         {"/b/x.MBK", "/b/x.MBK.mbk"},
                                                         {"/b/x.mbk.bak", "/b/x.mbk.bak.mbk"}};
    for (const auto& [given, expected] : names)
        EXPECT_EQ(backup::withBackupExtension(QLatin1String(given)), QLatin1String(expected));
    EXPECT_EQ(backup::automaticCopyName(QStringLiteral("/app/"), QDateTime(QDate(2026, 3, 4), QTime(15, 6, 7))),
              QStringLiteral("/app/.0304150607.mbk"));
}

TEST_F(BackupTest, BackupWritesTheCopyAndTheHiddenCopyAndRecordsBoth) {
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-12-01 00:00:00"));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("backups"))));
    // A recorded path that is not one of our copies is never deleted.
    ASSERT_TRUE(QFile(folder.file(QStringLiteral("keep.mbk"))).open(QIODevice::WriteOnly));
    system().exec(QStringLiteral("UPDATE qvsys SET f_back_path = ?"), {folder.file(QStringLiteral("keep.mbk"))});
    openSettings();

    const QString target = folder.file(QStringLiteral("backups/first.mbk"));
    backupTo(folder.file(QStringLiteral("backups/first")));
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据备份成功"));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("数据备份"));
    EXPECT_EQ(sqliteScalar(target, QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 1);
    const QString firstCopy = folder.file(QStringLiteral(".1212103000.mbk"));
    EXPECT_EQ(automaticCopies(), (QStringList{QStringLiteral(".1212103000.mbk"), QStringLiteral("keep.mbk")}));
    EXPECT_EQ(column("f_back_path").toString(), firstCopy);
    EXPECT_EQ(column("f_back_date").toString(), QStringLiteral("2026-12-12 00:00:00"));
    EXPECT_EQ(logRows().last(), QStringLiteral("备份数据到") + target);
    // The reminder reads the date at the next sign-in.
    EXPECT_EQ(dm->BackDate, QDate(2000, 1, 1));

    // The same file again: replaced after the question; only the newer hidden copy remains.
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000002"), QStringLiteral("2026-12-01 00:00:00"));
    Clock::advance(65);
    messages.answer(MsgAnswer::Ok);
    backupTo(target);
    EXPECT_EQ(messageTexts().mid(1),
              (QStringList{QStringLiteral("目标文件已存在,是否覆盖"), QStringLiteral("数据备份成功")}));
    EXPECT_EQ(sqliteScalar(target, QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 2);
    EXPECT_EQ(automaticCopies(), (QStringList{QStringLiteral(".1212103105.mbk"), QStringLiteral("keep.mbk")}));
    EXPECT_EQ(column("f_back_path").toString(), folder.file(QStringLiteral(".1212103105.mbk")));

    // Cancel leaves the file and the records alone.
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000003"), QStringLiteral("2026-12-01 00:00:00"));
    Clock::advance(10);
    const int logged = logRows().size();
    messages.answer(MsgAnswer::Cancel);
    backupTo(target);
    EXPECT_EQ(sqliteScalar(target, QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 2);
    EXPECT_EQ(automaticCopies().size(), 2);
    EXPECT_EQ(logRows().size(), logged);
}

TEST_F(BackupTest, AFailedBackupRecordsNothing) {
    openSettings();
    const QVariant before = column("f_back_date");
    const QStringList logged = logRows();
    backupTo(folder.file(QStringLiteral("no/such/folder/x")));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("数据备份"));
    EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
    // The target the operator chose, not the scratch name it is written under.
    EXPECT_TRUE(lastMessage().text.contains(folder.file(QStringLiteral("no/such/folder/x.mbk"))))
        << lastMessage().text.toStdString();
    EXPECT_FALSE(lastMessage().text.contains(QStringLiteral(".part-"))) << lastMessage().text.toStdString();
    EXPECT_FALSE(messageTexts().contains(QStringLiteral("数据备份成功")));
    EXPECT_TRUE(automaticCopies().isEmpty());
    EXPECT_EQ(column("f_back_date"), before);
    EXPECT_EQ(logRows(), logged);
}

// A folder that takes no new file is told by the system's own cause, not as a database that cannot be
// opened; nothing is left there or recorded.
TEST_F(BackupTest, ABackupIntoAFolderThatTakesNoFileSaysWhy) {
    const QString backups = folder.file(QStringLiteral("backups/"));
    ASSERT_TRUE(QDir().mkpath(backups));
    openSettings();
    const QStringList logged = logRows();
    for (const int error : {EROFS, ENOSPC}) {
        SCOPED_TRACE(error);
        messages.clear();
        syncfaults::FailingCreate refused(QRegularExpression::escape(backups) + QStringLiteral(".*"), error);

        backupTo(backups + QStringLiteral("b"));

        EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
        EXPECT_EQ(lastMessage().text,
                  QStringLiteral("数据备份失败：无法写入 %1：%2")
                      .arg(backups + QStringLiteral("b.mbk"), QString::fromLocal8Bit(std::strerror(error))));
        EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(logRows(), logged);
    }
}

// A backup killed half-way leaves its part beside the target; the next backup into that folder
// removes such parts, and only those, with an export's unfinished package there, also under the name
// libzip writes it under.
TEST_F(BackupTest, PartsOfKilledBackupsGoWhenTheNextBackupStartsInTheirFolder) {
    const QString backups = folder.file(QStringLiteral("backups/"));
    ASSERT_TRUE(QDir().mkpath(backups));
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString package = QStringLiteral("RZ0010011010112345678920261212103000.zip");
    const QStringList parts{QStringLiteral("first.mbk.part-") + hex, QStringLiteral("other.mbk.part-") + hex,
                            package + QStringLiteral(".part-") + hex,
                            package + QStringLiteral(".part-") + hex + QStringLiteral(".k3x9q0")};
    const QStringList kept{QStringLiteral("first.mbk.part-") + hex.left(31), QStringLiteral("notes.txt"),
                           QStringLiteral("first.mbk.partial"),
                           QStringLiteral("first.mbk.part-") + hex + QStringLiteral(".k3x9q0")};
    for (const QString& name : parts + kept) {
        QFile f(backups + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left");
    }
    openSettings();
    backupTo(backups + QStringLiteral("first"));
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据备份成功"));
    QStringList expected = kept;
    expected << QStringLiteral("first.mbk");
    expected.sort();
    QStringList left = QDir(backups).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);
}

// A backup is one only once it lasts: when its file cannot be synced before it takes its name, the
// backup fails with the cause and nothing is recorded; the file that had the name stays as it was and
// no scratch file is left. When only its folder cannot be synced after, the backup has replaced the
// earlier one, whole: it stays, counts as made, and the operator is told what could not be done.
TEST_F(BackupTest, ABackupThatCannotBeSyncedKeepsTheEarlierOrTheNewFileAndSaysWhy) {
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-12-01 00:00:00"));
    const QString backups = folder.file(QStringLiteral("backups/"));
    ASSERT_TRUE(QDir().mkpath(backups));
    const QString target = backups + QStringLiteral("saved.mbk");
    const struct {
        const char* what;
        QString failing;
        int error;
        bool replaced;
    } cases[] = {
        {"its file", QStringLiteral(R"(.*/saved\.mbk\.part-[0-9a-f]{32})"), EIO, false},
        {"its folder", syncfaults::folderPattern(backups), EIO, true},
        // A folder one may write but not read cannot be opened for its sync.
        {"its folder, unreadable", syncfaults::folderPattern(backups), EACCES, true},
    };
    openSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier backup");
        earlier.close();
        Clock::advance(65);
        const QVariant before = column("f_back_date");
        const QStringList logged = logRows();
        const QStringList copiesBefore = automaticCopies();
        messages.clear();
        messages.answer(MsgAnswer::Ok);
        syncfaults::FailingSync sync(c.failing, c.error);

        backupTo(target);

        EXPECT_GT(sync.failed(), 0);
        EXPECT_EQ(lastMessage().caption, QStringLiteral("数据备份"));
        EXPECT_TRUE(lastMessage().text.contains(QString::fromLocal8Bit(std::strerror(c.error))))
            << lastMessage().text.toStdString();
        EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saved.mbk")});
        if (c.replaced) {
            EXPECT_EQ(lastMessage().icon, MsgIcon::Warning);
            EXPECT_TRUE(
                lastMessage().text.startsWith(QStringLiteral("数据备份成功，但备份文件所在的文件夹无法同步到磁盘")))
                << lastMessage().text.toStdString();
            EXPECT_EQ(sqliteScalar(target, QStringLiteral("SELECT count(*) FROM dktemp")).toInt(), 1);
            EXPECT_EQ(logRows().last(), QStringLiteral("备份数据到") + target);
            EXPECT_EQ(column("f_back_date").toString(), QStringLiteral("2026-12-12 00:00:00"));
            EXPECT_EQ(automaticCopies().size(), 1);
            EXPECT_NE(automaticCopies(), copiesBefore);
        } else {
            EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
            EXPECT_TRUE(lastMessage().text.contains(target)) << lastMessage().text.toStdString();
            EXPECT_EQ(readAll(target), QByteArray("earlier backup"));
            EXPECT_EQ(column("f_back_date"), before);
            EXPECT_EQ(logRows(), logged);
            EXPECT_EQ(automaticCopies(), copiesBefore);
        }
    }
}

// The automatic copy beside the program lasts too, or is not made: the backup the operator asked for
// still succeeds, the earlier copy stays and no scratch file is left beside the program. A copy whose
// folder alone could not be synced is whole under its name, and taken as made.
TEST_F(BackupTest, AnAutomaticCopyThatCannotBeSyncedIsNotMadeOrKeptWhole) {
    const QString backups = folder.file(QStringLiteral("backups/"));
    ASSERT_TRUE(QDir().mkpath(backups));
    openSettings();
    backupTo(backups + QStringLiteral("first"));
    ASSERT_EQ(automaticCopies(), QStringList{QStringLiteral(".1212103000.mbk")});
    const QString earlier = folder.file(QStringLiteral(".1212103000.mbk"));
    const QByteArray earlierBytes = readAll(earlier);

    const struct {
        const char* what;
        QString failing;
        bool made;
    } cases[] = {
        {"file", QStringLiteral(R"(.*/\.part-[0-9a-f]{32}\.mbk)"), false},
        {"folder", syncfaults::folderPattern(folder.path()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clock::advance(65);
        const QString copy = backup::automaticCopyName(folder.path(), Clock::now());
        const QString recorded = column("f_back_path").toString();
        messages.clear();
        syncfaults::FailingSync sync(c.failing);

        backupTo(backups + QLatin1String(c.what));

        EXPECT_GT(sync.failed(), 0);
        EXPECT_EQ(lastMessage().text, QStringLiteral("数据备份成功"));
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden),
                  QStringList());
        if (c.made) {
            EXPECT_EQ(readAll(copy), readAll(backups + QLatin1String(c.what) + QStringLiteral(".mbk")));
            EXPECT_EQ(column("f_back_path").toString(), copy);
            EXPECT_EQ(automaticCopies(), QStringList{QFileInfo(copy).fileName()});
        } else {
            EXPECT_FALSE(QFile::exists(copy));
            EXPECT_EQ(column("f_back_path").toString(), recorded);
            EXPECT_EQ(automaticCopies(), QStringList{QStringLiteral(".1212103000.mbk")});
            EXPECT_EQ(readAll(earlier), earlierBytes);
        }
    }
}

// A restore whose file cannot be synced before it takes the data file's name is reported as one that
// could not replace the data file, which stays as it was, and is not logged. One whose folder alone
// cannot be synced after has restored the data: the restored file is the data file, the data module
// works on it, the restore is logged, and the operator is told that a power cut may yet bring back the
// data as it was before. Nothing is left beside the data file.
TEST_F(BackupTest, ARestoreThatCannotBeSyncedSaysWhatItDid) {
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-12-01 00:00:00"));
    const QString saved = folder.file(QStringLiteral("saved.mbk"));
    ASSERT_TRUE(backup::writeBackup(data(), saved, dm->AppPath, Clock::now()).ok);
    const struct {
        const char* what;
        QString failing;
        bool restored;
    } cases[] = {
        {"its file", QStringLiteral(R"(.*/data/\.restore-[0-9a-f]{32}\.dat)"), false},
        {"its folder", syncfaults::folderPattern(folder.file(QStringLiteral("data"))), true},
    };
    openSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000002"), QStringLiteral("2026-12-01 00:00:00"));
        const QStringList logged = logRows();
        messages.clear();
        syncfaults::FailingSync sync(c.failing);

        restoreFrom(saved);

        EXPECT_GT(sync.failed(), 0);
        EXPECT_EQ(lastMessage().caption, QStringLiteral("数据导入"));
        if (c.restored) {
            EXPECT_EQ(lastMessage().icon, MsgIcon::Warning);
            EXPECT_EQ(
                lastMessage().text,
                QStringLiteral("数据导入成功，但数据文件所在的文件夹无法同步到磁盘：%1\n断电后可能回到导入前的数据")
                    .arg(QString::fromLocal8Bit(std::strerror(EIO))));
            EXPECT_EQ(count("SELECT count(*) FROM dktemp"), 1);
            EXPECT_EQ(logRows().size(), logged.size() + 1);
            EXPECT_EQ(logRows().last(), QStringLiteral("从") + saved + QStringLiteral("恢复数据"));
        } else {
            EXPECT_EQ(lastMessage().text, QStringLiteral("数据导入出错,请检查是否另一个程序正在运行"));
            EXPECT_EQ(count("SELECT count(*) FROM dktemp"), 2);
            EXPECT_EQ(logRows(), logged);
        }
        EXPECT_TRUE(dm->dd_dktemp->isActive());
        EXPECT_EQ(dataFolder(), (QStringList{taxId + QStringLiteral(".dat"), taxId + QStringLiteral("b.dat")}));
    }
}

// A backup whose scratch copy SQLite cannot sync fails with nothing of it left beside the target, its
// journal included; a journal a killed backup left there goes with its scratch name at the next backup
// into that folder. What is left is the backups alone.
TEST_F(BackupTest, NoJournalOfAScratchCopyIsLeftBesideTheBackups) {
    const QString backups = folder.file(QStringLiteral("backups/"));
    ASSERT_TRUE(QDir().mkpath(backups));
    openSettings();
    backupTo(backups + QStringLiteral("first"));
    ASSERT_EQ(lastMessage().text, QStringLiteral("数据备份成功"));
    {
        syncfaults::FailingSync sync(QStringLiteral(R"(.*/second\.mbk\.part-[0-9a-f]{32})"), EIO,
                                     syncfaults::Syncs::SqlitesToo);
        backupTo(backups + QStringLiteral("second"));
        EXPECT_GT(sync.failed(), 0);
    }
    EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("first.mbk")});

    // As a backup killed during its copy leaves them.
    const QString killed = backups + QStringLiteral("third.mbk.part-0123456789abcdef0123456789abcdef");
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile f(killed + QLatin1String(suffix));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left");
    }
    const QStringList operators{QStringLiteral("first.mbk-journal"), QStringLiteral("notes.txt-journal")};
    for (const QString& name : operators) {
        QFile f(backups + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    backupTo(backups + QStringLiteral("second"));
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据备份成功"));
    QStringList expected = operators + QStringList{QStringLiteral("first.mbk"), QStringLiteral("second.mbk")};
    expected.sort();
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST_F(BackupTest, RestoreBringsBackOperatorsInvoicesStagedResultsAndGoodsLines) {
    data().exec(QStringLiteral("INSERT INTO qv_user (f_user, f_name) VALUES ('clerk', '录入员')"));
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-12-01 00:00:00"));
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000002"), QStringLiteral("2026-12-02 00:00:00"));
    addGoods(QStringLiteral("1100000001"), QStringLiteral("00000001"), 3);
    addStaged(QStringLiteral("000100000001"), QStringLiteral("2026-12-05 00:00:00"));
    openSettings();
    const QString saved = folder.file(QStringLiteral("saved.mbk"));
    backupTo(saved);

    // Work after the backup, which the restore takes back; the log stays.
    data().exec(QStringLiteral("DELETE FROM qv_user WHERE f_user = 'clerk'"));
    data().exec(QStringLiteral("DELETE FROM dktemp"));
    data().exec(QStringLiteral("DELETE FROM BarCodeInvDetail"));
    data().exec(QStringLiteral("DELETE FROM dkdatain"));
    addInvoice(QStringLiteral("3300000009"), QStringLiteral("00000009"), QStringLiteral("2026-12-10 00:00:00"));
    WriteRizi(QStringLiteral("after the backup"));
    const QStringList logged = logRows();

    // A backup of a layout before the running month totals gains them, counted from its invoices.
    ASSERT_TRUE(makeSqliteFile(saved, {QStringLiteral("DROP TABLE dktemp_totals")}));

    messages.clear();
    restoreFrom(saved);
    EXPECT_EQ(messageTexts(), (QStringList{QStringLiteral("数据恢复将断开与现数据库之间的连接，是否继续?"),
                                           QStringLiteral("数据导入成功")}));
    EXPECT_EQ(lastMessage().caption, QStringLiteral("数据导入"));
    EXPECT_EQ(list("SELECT group_concat(fphm) FROM (SELECT fphm FROM dktemp ORDER BY fphm)"),
              QStringLiteral("00000001,00000002"));
    EXPECT_TRUE(MonthStatistics::hasTotals(data()));
    EXPECT_EQ(count("SELECT total(n) FROM dktemp_totals"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM qv_user WHERE f_user = 'clerk'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM BarCodeInvDetail"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM dkdatain"), 1);
    EXPECT_EQ(logRows(), logged + QStringList{QStringLiteral("从") + saved + QStringLiteral("恢复数据")});
    for (DataSet* set : {dm->ds_user, dm->dd_dktemp, dm->dd_dktemp2, dm->dd_jgmc, dm->dd_dkdatain, dm->dd_rizi})
        EXPECT_TRUE(set->isActive()) << set->name().toStdString();
    EXPECT_EQ(dm->dd_dktemp->recordCount(), 2);
    EXPECT_EQ(mw->findChild<QLabel*>(QStringLiteral("lbl_month_ylr"))->text(), QStringLiteral("2"));
    EXPECT_EQ(dataFolder(), (QStringList{taxId + QStringLiteral(".dat"), taxId + QStringLiteral("b.dat")}));
}

TEST_F(BackupTest, ARefusedRestoreChangesNothing) {
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-12-01 00:00:00"));
    const QString text = folder.file(QStringLiteral("text.mbk"));
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("this is no database, just some text that is long enough to look like one\n");
    textFile.close();
    const QString empty = folder.file(QStringLiteral("empty.mbk"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), empty));
    const QString other = folder.file(QStringLiteral("other.mbk"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), other));
    ASSERT_TRUE(makeSqliteFile(
        other, {QStringLiteral("INSERT INTO dktemp (fpdm, nsdjh) VALUES ('1', '310101987654321')"),
                QStringLiteral("INSERT INTO dktemp (fpdm, nsdjh) VALUES ('2', '") + taxId + QStringLiteral("')")}));
    const QString system = folder.file(QStringLiteral("system.mbk"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("Mfcqv.dll")), system));
    const QString live = folder.file(QStringLiteral("live.mbk"));
    ASSERT_TRUE(QFile::link(dataFile(), live));

    const std::pair<QString, const char*> cases[] = {
        {text, "文件格式不对或文件已损坏"},
        {system, "文件格式不对或文件已损坏"},
        {empty, "备份数据为空!"},
        {other, "备份数据不是此分支机构的备份数据!"},
        {live, "不能用正在使用的数据文件恢复数据"},
    };
    openSettings();
    const QStringList logged = logRows();
    for (const auto& [file, refusal] : cases) {
        SCOPED_TRACE(refusal);
        messages.clear();
        restoreFrom(file);
        EXPECT_EQ(lastMessage().caption, QStringLiteral("数据恢复"));
        EXPECT_EQ(lastMessage().text, QString::fromUtf8(refusal));
        EXPECT_EQ(lastMessage().icon, MsgIcon::Error);
        EXPECT_EQ(count("SELECT count(*) FROM dktemp"), 1);
        EXPECT_TRUE(dm->dd_dktemp->isActive());
        EXPECT_EQ(logRows(), logged);
        EXPECT_EQ(dataFolder(), (QStringList{taxId + QStringLiteral(".dat"), taxId + QStringLiteral("b.dat")}));
    }

    // Cancel at the first question: no dialog follows.
    messages.clear();
    messages.answer(MsgAnswer::Cancel);
    control<QPushButton>("RzBitBtn_recover")->click();
    EXPECT_EQ(messages.shown().size(), 1);
}

TEST_F(BackupTest, ClearingDeletesEarlierMonthsWithTheirGoodsLines) {
    // staged result of this month left, success message shown
    const std::pair<bool, bool> cases[] = {{false, true}, {true, false}};
    for (const auto& [stagedThisMonth, reported] : cases) {
        SCOPED_TRACE(stagedThisMonth);
        data().exec(QStringLiteral("DELETE FROM dktemp"));
        data().exec(QStringLiteral("DELETE FROM BarCodeInvDetail"));
        data().exec(QStringLiteral("DELETE FROM dkdatain"));
        Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(0, 0, 5)));
        addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-11-30 23:59:59"));
        addGoods(QStringLiteral("1100000001"), QStringLiteral("00000001"), 2);
        addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000002"), QStringLiteral("2026-12-01 00:00:00"));
        addGoods(QStringLiteral("1100000001"), QStringLiteral("00000002"), 1);
        addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000003"), QStringLiteral("2025-05-03 00:00:00"));
        // An older invoice with the code and number of one that stays: the goods lines stay too.
        addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000002"), QStringLiteral("2026-10-15 00:00:00"));
        addStaged(QStringLiteral("A"), QStringLiteral("2026-11-30 00:00:00"));
        if (stagedThisMonth) addStaged(QStringLiteral("B"), QStringLiteral("2026-12-01 00:00:00"));
        dm->dd_dktemp->requery();
        openSettings();

        messages.clear();
        messages.answer(MsgAnswer::Ok);
        control<QPushButton>("RzBitBtn_delAll")->click();
        ASSERT_FALSE(messages.shown().isEmpty());
        EXPECT_EQ(messages.shown().first().text, QStringLiteral("数据库清空将清空本月以前的数据!!\n是否清空数据库?"));
        EXPECT_EQ(messages.shown().first().caption, QStringLiteral("数据清空"));
        EXPECT_EQ(messages.shown().first().icon, MsgIcon::Question);
        EXPECT_EQ(messageTexts().contains(QStringLiteral("数据清空成功  ")), reported);

        EXPECT_EQ(list("SELECT group_concat(rzrq) FROM dktemp"), QStringLiteral("2026-12-01 00:00:00"));
        EXPECT_EQ(list("SELECT group_concat(fphm) FROM BarCodeInvDetail"), QStringLiteral("00000002"));
        EXPECT_EQ(list("SELECT group_concat(sy) FROM dkdatain"), stagedThisMonth ? QStringLiteral("B") : QString());
        EXPECT_EQ(dm->dd_dktemp->recordCount(), 1);
        EXPECT_EQ(mw->findChild<QLabel*>(QStringLiteral("lbl_month_ylr"))->text(), QStringLiteral("1"));
        delete frm_sysconf->parentWidget();
    }
}

TEST_F(BackupTest, ClearingNeedsTheQuestionAnsweredAndTheRight) {
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-01-01 00:00:00"));
    openSettings();
    messages.answer(MsgAnswer::Cancel);
    control<QPushButton>("RzBitBtn_delAll")->click();
    EXPECT_EQ(count("SELECT count(*) FROM dktemp"), 1);

    // Reached without the right (the button is disabled), the handler does nothing.
    dm->IsAdmin = false;
    messages.clear();
    runGuarded([&] { frm_sysconf->RzBitBtn_delAllClick(); });
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM dktemp"), 1);
}

// ---- The workflows without the window ----

TEST_F(BackupTest, WithoutTheRightsTheWorkflowsAskNothingAndTouchNothing) {
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-01-01 00:00:00"));
    dm->IsAdmin = false;
    dm->PowerBack = false;
    dm->PowerRest = false;
    settings::SettingsStore store(dm->AppPath, taxId);
    ASSERT_TRUE(store.open(nullptr));
    const QStringList logged = logRows();

    backup::backUpToChosenFile(*dm, store);
    EXPECT_FALSE(backup::restoreFromChosenFile(*dm));
    EXPECT_FALSE(backup::clearEarlierMonths(*dm, Clock::today()));

    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(automaticCopies().isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM dktemp"), 1);
    EXPECT_EQ(logRows(), logged);
}

// The window refreshes its views of the data exactly when the restore says the data file was touched.
TEST_F(BackupTest, ARestoreSaysWhetherTheDataFileWasTouched) {
    addInvoice(QStringLiteral("1100000001"), QStringLiteral("00000001"), QStringLiteral("2026-12-01 00:00:00"));
    const QString saved = folder.file(QStringLiteral("saved.mbk"));
    ASSERT_TRUE(backup::writeBackup(data(), saved, dm->AppPath, Clock::now()).ok);
    const QString text = folder.file(QStringLiteral("text.mbk"));
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("no database\n");
    textFile.close();

    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(backup::restoreFromChosenFile(*dm));
    messages.answer(MsgAnswer::Ok);
    messages.answerPath(QString());
    EXPECT_FALSE(backup::restoreFromChosenFile(*dm));
    messages.answer(MsgAnswer::Ok);
    messages.answerPath(text);
    EXPECT_FALSE(backup::restoreFromChosenFile(*dm));
    messages.answer(MsgAnswer::Ok);
    messages.answerPath(saved);
    EXPECT_TRUE(backup::restoreFromChosenFile(*dm));
    EXPECT_EQ(lastMessage().text, QStringLiteral("数据导入成功"));
}

}  // namespace
