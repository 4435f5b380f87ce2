#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <cstdio>
#include <functional>

#include "clock.h"
#include "inifile.h"
#include "instancelock.h"
#include "pathutil.h"
#include "registry.h"
#include "scopedenv.h"
#include "tempfolder.h"
#include "translation.h"

namespace {

// ---- Clock

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { Clock::reset(); }
};

TEST_F(ClockTest, FixedClockStandsStillAndAdvances) {
    const QDateTime moment(QDate(2009, 12, 31), QTime(23, 59, 30));
    Clock::setFixed(moment);
    EXPECT_EQ(Clock::now(), moment);
    EXPECT_EQ(Clock::today(), QDate(2009, 12, 31));
    Clock::advance(45);  // across midnight and the year
    EXPECT_EQ(Clock::now(), moment.addSecs(45));
    EXPECT_EQ(Clock::today(), QDate(2010, 1, 1));
}

TEST_F(ClockTest, FollowsTheSystemClockUntilFixedAndAfterReset) {
    const auto nearSystem = [](const QDateTime& t) { return qAbs(t.secsTo(QDateTime::currentDateTime())) <= 2; };
    EXPECT_TRUE(nearSystem(Clock::now()));
    EXPECT_EQ(Clock::now().timeSpec(), Qt::LocalTime);

    // Advancing a running clock fixes it that far ahead.
    Clock::advance(3600);
    const QDateTime ahead = Clock::now();
    EXPECT_TRUE(qAbs(ahead.secsTo(QDateTime::currentDateTime().addSecs(3600))) <= 2);
    EXPECT_EQ(Clock::now(), ahead);

    Clock::setFixed(QDateTime(QDate(2001, 1, 1), QTime(8, 0)));
    Clock::reset();
    EXPECT_TRUE(nearSystem(Clock::now()));
    EXPECT_EQ(Clock::today(), QDate::currentDate());
}

// ---- Registry

class RegistryTest : public ::testing::Test {
protected:
    QString file() const { return m_dir.filePath(Registry::defaultFileName()); }
    QTemporaryDir m_dir;
};

const QString hklm = QStringLiteral("HKEY_LOCAL_MACHINE");

TEST_F(RegistryTest, OpenKeyCreatesOnlyWhenAsked) {
    Registry reg(file());
    const QString key = QStringLiteral("\\Software\\Hongdai\\Capture");
    EXPECT_FALSE(reg.keyExists(hklm, key));
    EXPECT_FALSE(reg.openKey(hklm, key, false));
    EXPECT_FALSE(reg.writeString(QStringLiteral("Path"), QStringLiteral("x")));  // nothing open
    EXPECT_FALSE(QFile::exists(file()));

    ASSERT_TRUE(reg.openKey(hklm, key, true));
    reg.closeKey();
    // A created key exists even without values, also for a fresh reader of the file.
    Registry again(file());
    EXPECT_TRUE(again.keyExists(hklm, QStringLiteral("software\\HONGDAI\\capture")));
    EXPECT_TRUE(again.keyExists(hklm, QStringLiteral("Software\\Hongdai")));  // the parent, as in the registry
    EXPECT_FALSE(again.keyExists(hklm, QStringLiteral("Software\\Hong")));
    EXPECT_FALSE(again.keyExists(QStringLiteral("HKEY_CURRENT_USER"), key));
    EXPECT_TRUE(again.openKey(hklm, QStringLiteral("SOFTWARE\\hongdai\\CAPTURE"), false));
}

TEST_F(RegistryTest, ValuesWriteAndReadThroughTheOpenKey) {
    {
        Registry reg(file());
        ASSERT_TRUE(reg.openKey(hklm, QStringLiteral("Software\\Hongdai"), true));
        EXPECT_TRUE(reg.writeString(QStringLiteral("InstallDir"), QStringLiteral("/opt/采集")));
        EXPECT_TRUE(reg.writeString(QString(), QStringLiteral("default value")));
        EXPECT_EQ(reg.readString(QStringLiteral("installdir")), QStringLiteral("/opt/采集"));
        reg.closeKey();
        EXPECT_TRUE(reg.readString(QStringLiteral("InstallDir")).isEmpty());
    }
    Registry reg(file());
    ASSERT_TRUE(reg.openKey(hklm, QStringLiteral("\\software\\hongdai"), false));
    EXPECT_EQ(reg.readString(QStringLiteral("InstallDir")), QStringLiteral("/opt/采集"));
    EXPECT_EQ(reg.readString(QString()), QStringLiteral("default value"));
    EXPECT_TRUE(reg.readString(QStringLiteral("Missing")).isEmpty());
    // The file is an ordinary INI file with one section per key.
    EXPECT_TRUE(IniFile(file()).sectionExists(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Hongdai")));
}

// ---- pathutil

TEST(PathUtil, ChildPathAcceptsOnlyPlainNames) {
    const QString folder = QStringLiteral("/data/program");
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("110101199001011234.db"), QStringLiteral("/data/program/110101199001011234.db")},
        {QStringLiteral("发票.txt"), QStringLiteral("/data/program/发票.txt")},
        {QStringLiteral("..hidden"), QStringLiteral("/data/program/..hidden")},
        {QStringLiteral("a b"), QStringLiteral("/data/program/a b")},
        {QString(), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("../etc/passwd"), QString()},
        {QStringLiteral("/etc/passwd"), QString()},
        {QStringLiteral("sub/file"), QString()},
        {QStringLiteral("..\\..\\boot.ini"), QString()},
        {QStringLiteral("C:\\x"), QString()},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathutil::childPath(folder, c.name), c.expected) << c.name.toStdString();
    }
    EXPECT_EQ(pathutil::childPath(QStringLiteral("/data/program/"), QStringLiteral("a")),
              QStringLiteral("/data/program/a"));
    EXPECT_EQ(pathutil::childPath(QString(), QStringLiteral("a")), QString());
}

TEST(PathUtil, WithSlashEndsInExactlyOneSlash) {
    EXPECT_EQ(pathutil::withSlash(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(pathutil::withSlash(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(pathutil::withSlash(QStringLiteral("/a/b//")), QStringLiteral("/a/b/"));
    EXPECT_EQ(pathutil::withSlash(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(pathutil::withSlash(QStringLiteral("rel")), QStringLiteral("rel/"));
}

// ---- RunTempFolder

TEST(RunTempFolder, IsPrivateAndRemovedWhole) {
    QString path;
    {
        RunTempFolder temp;
        ASSERT_TRUE(temp.isValid());
        path = temp.path();
        EXPECT_TRUE(path.endsWith(QLatin1Char('/')));
        EXPECT_TRUE(path.startsWith(pathutil::withSlash(QDir::tempPath())));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        RunTempFolder other;
        EXPECT_NE(other.path(), path);

        ASSERT_TRUE(QDir(path).mkpath(QStringLiteral("sub/deeper")));
        QFile f(path + QStringLiteral("sub/deeper/x.tmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(RunTempFolder, RemoveIsIdempotent) {
    RunTempFolder temp;
    const QString path = temp.path();
    temp.remove();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(temp.isValid());
    temp.remove();
}

// A run of the program in a process of its own, holding its temporary folder with a page in it.
class HeldRun {
public:
    HeldRun() {
        m_process.start(QStringLiteral(TEMP_FOLDER_HOLDER), {});
        while (!m_process.canReadLine() && m_process.waitForReadyRead(-1)) {
        }
        m_path = QFile::decodeName(m_process.readLine().trimmed());
    }
    // With a trailing '/'; empty when the run did not get that far.
    QString path() const { return m_path; }
    void kill() {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    void terminate() {
        m_process.terminate();
        m_process.waitForFinished(-1);
    }
    // Ends as the program ends.
    void end() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(-1);
    }

private:
    QProcess m_process;
    QString m_path;
};

QStringList entriesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QString nameOf(const QString& folder) {
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

// A run ended by a signal leaves its folder with its pages; the next run removes it, and nothing a
// running program holds, nothing of another name or kind, another user's or named by a link inside.
TEST(RunTempFolder, TheNextRunRemovesTheFoldersOfKilledRunsOnly) {
    QTemporaryDir temp;
    QTemporaryDir outside;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(outside.isValid());
    {
        QFile file(outside.filePath(QStringLiteral("keep.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // QDir::tempPath, and so every run's folder here and in the programs started meanwhile, is there.
    const ScopedEnv at("TMPDIR", QFile::encodeName(temp.path()));

    HeldRun killed;
    HeldRun terminated;
    HeldRun live;
    for (const HeldRun* run : {&killed, &terminated, &live}) ASSERT_FALSE(run->path().isEmpty());
    ASSERT_TRUE(QFile::link(outside.path(), killed.path() + QStringLiteral("outside")));
    killed.kill();
    terminated.terminate();
    ASSERT_TRUE(QFileInfo::exists(killed.path() + QStringLiteral("qv0001.bmp")));
    ASSERT_TRUE(QFileInfo::exists(terminated.path() + QStringLiteral("qv0001.bmp")));

    QDir folder(temp.path());
    QStringList kept{nameOf(live.path())};
    for (const QString& name :
         {QStringLiteral("fpcj-abc"), QStringLiteral("fpcj-ABCDEFG"), QStringLiteral("fpcj-ab.123")}) {
        ASSERT_TRUE(folder.mkdir(name));
        kept << name;
    }
    ASSERT_TRUE(QFile::link(outside.path(), folder.filePath(QStringLiteral("fpcj-Link01"))));
    {
        QFile file(folder.filePath(QStringLiteral("fpcj-File01")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    kept << QStringLiteral("fpcj-Link01") << QStringLiteral("fpcj-File01");
    // Only root can give a folder to another user.
    if (::geteuid() == 0) {
        const QString other = folder.filePath(QStringLiteral("fpcj-Other1"));
        ASSERT_TRUE(folder.mkdir(QStringLiteral("fpcj-Other1")));
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        kept << QStringLiteral("fpcj-Other1");
    }

    RunTempFolder next;
    ASSERT_TRUE(next.isValid());

    QStringList expected = kept;
    expected << nameOf(next.path());
    expected.sort();
    EXPECT_EQ(entriesOf(temp.path()), expected);
    EXPECT_TRUE(QFileInfo::exists(live.path() + QStringLiteral("qv0001.bmp")));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));

    // A run that ends as the program does takes its own folder along.
    live.end();
    EXPECT_FALSE(QFileInfo::exists(live.path()));
}

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A temporary folder of its own, TMPDIR while it lives, and a folder outside it holding keep.txt, which
// no removal of a run's folder may reach.
struct TempWithOutside {
    TempWithOutside() {
        if (outside.isValid()) touch(outside.filePath(QStringLiteral("keep.txt")));
    }
    bool valid() const { return temp.isValid() && QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))); }

    QTemporaryDir temp;
    QTemporaryDir outside;
    const ScopedEnv at{"TMPDIR", QFile::encodeName(temp.path())};
};

// Sets the sweep's hook while it lives, so a failed assertion leaves no hook to the next test.
class SweepHook {
public:
    explicit SweepHook(std::function<void(const QString&)> hook) { RunTempFolder::setSweepHook(std::move(hook)); }
    ~SweepHook() { RunTempFolder::setSweepHook({}); }
    SweepHook(const SweepHook&) = delete;
    SweepHook& operator=(const SweepHook&) = delete;
};

// Where the temporary folder lacks the sticky bit, anyone may move a killed run's folder away after
// the sweep checked it and put a link or a folder of their own in its place. The sweep removes what
// it checked, however deep and never through a link inside, and nothing of what took its name: not
// even an empty folder, which a removal by name alone would take.
TEST(RunTempFolder, TheSweepRemovesTheFolderItCheckedNotWhatTookItsName) {
    const struct {
        const char* what;
        bool link, folder, empty;
    } cases[] = {
        {"nothing takes its name", false, false, false},
        {"a link to another folder takes its name", true, false, false},
        {"another folder takes its name", false, true, false},
        {"another, empty folder takes its name", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempWithOutside places;
        ASSERT_TRUE(places.valid());
        const QTemporaryDir& temp = places.temp;
        const QTemporaryDir& outside = places.outside;

        HeldRun killed;
        const QString run = killed.path();
        ASSERT_FALSE(run.isEmpty());
        ASSERT_TRUE(QDir(run).mkpath(QStringLiteral("a/b/c")));
        touch(run + QStringLiteral("a/b/c/qv0002.bmp"));
        ASSERT_TRUE(QFile::link(outside.path(), run + QStringLiteral("a/b/outside")));
        ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("keep.txt")), run + QStringLiteral("a/keep.txt")));
        killed.kill();

        const QString name = nameOf(run);
        const QString moved = temp.filePath(QStringLiteral("moved"));
        const QString substitute = temp.filePath(name);
        int swaps = 0;
        const SweepHook hook([&](const QString& folder) {
            if (nameOf(folder) != name || !(c.link || c.folder)) return;
            ++swaps;
            EXPECT_EQ(::rename(QFile::encodeName(substitute).constData(), QFile::encodeName(moved).constData()), 0);
            if (c.link) {
                EXPECT_TRUE(QFile::link(outside.path(), substitute));
            }
            if (c.folder) {
                EXPECT_TRUE(QDir(temp.path()).mkdir(name));
                if (!c.empty) touch(substitute + QStringLiteral("/theirs.txt"));
            }
        });

        RunTempFolder next;
        ASSERT_TRUE(next.isValid());

        QStringList expected{nameOf(next.path())};
        if (c.link || c.folder) {
            EXPECT_EQ(swaps, 1);
            expected << name << QStringLiteral("moved");
            // Emptied through the descriptor that was checked; its name no longer names it, so it stays.
            EXPECT_EQ(entriesOf(moved), QStringList());
        }
        expected.sort();
        EXPECT_EQ(entriesOf(temp.path()), expected);
        EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));
        if (c.link) {
            EXPECT_TRUE(QFileInfo(substitute).isSymLink());
        }
        if (c.folder) {
            EXPECT_TRUE(QFileInfo(substitute).isDir());
            EXPECT_EQ(entriesOf(substitute), c.empty ? QStringList() : QStringList{QStringLiteral("theirs.txt")});
        }
    }
}

// A run's own folder may be moved away while the run lives and a link put in its place, where the
// temporary folder lacks the sticky bit. The run empties its folder at exit, not what the link names.
TEST(RunTempFolder, RemoveEmptiesTheRunsFolderNotWhatTookItsName) {
    const TempWithOutside places;
    ASSERT_TRUE(places.valid());
    const QTemporaryDir& temp = places.temp;
    const QTemporaryDir& outside = places.outside;

    RunTempFolder run;
    ASSERT_TRUE(run.isValid());
    ASSERT_TRUE(QDir(run.path()).mkpath(QStringLiteral("sub")));
    touch(run.path() + QStringLiteral("sub/qv0001.bmp"));
    const QString named = QDir::cleanPath(run.path());
    const QString moved = temp.filePath(QStringLiteral("moved"));
    ASSERT_EQ(::rename(QFile::encodeName(named).constData(), QFile::encodeName(moved).constData()), 0);
    ASSERT_TRUE(QFile::link(outside.path(), named));

    run.remove();
    EXPECT_FALSE(run.isValid());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));
    EXPECT_TRUE(QFileInfo(named).isSymLink());
    EXPECT_EQ(entriesOf(moved), QStringList());
}

// ---- InstanceLock

TEST(InstanceLock, SecondLockOnTheSameFolderFailsWhileTheFirstIsHeld) {
    QTemporaryDir folder;
    QTemporaryDir otherFolder;
    {
        InstanceLock first(folder.path());
        ASSERT_TRUE(first.tryLock());
        EXPECT_TRUE(QFile::exists(folder.filePath(InstanceLock::lockFileName())));
        InstanceLock second(folder.path() + QLatin1Char('/'));
        EXPECT_FALSE(second.tryLock());
        InstanceLock elsewhere(otherFolder.path());
        EXPECT_TRUE(elsewhere.tryLock());
    }
    InstanceLock later(folder.path());
    EXPECT_TRUE(later.tryLock());
}

// A folder the lock file cannot be written in is no sign of another instance: the operator is told
// which folder must be writable. Permissions do not bind root, so as root only the folder that is
// not a folder stands for it.
TEST(InstanceLock, AFolderThatCannotHoldTheLockIsToldApartFromARunningInstance) {
    QTemporaryDir base;
    const QString readOnly = base.filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile plain(base.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QStringList folders{base.filePath(QStringLiteral("plain/sub"))};
    if (::geteuid() != 0) folders << readOnly;
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        InstanceLock lock(folder);
        EXPECT_FALSE(lock.tryLock());
        EXPECT_NE(lock.refusalText(), QStringLiteral("程序已经在运行"));
        EXPECT_TRUE(lock.refusalText().contains(folder)) << lock.refusalText().toStdString();
        EXPECT_TRUE(lock.refusalText().contains(QStringLiteral("不能写入")));
    }
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QTemporaryDir shared;
    InstanceLock first(shared.path());
    ASSERT_TRUE(first.tryLock());
    InstanceLock second(shared.path());
    EXPECT_FALSE(second.tryLock());
    EXPECT_EQ(second.refusalText(), QStringLiteral("程序已经在运行"));
}

// The lock file a killed run leaves behind: it names a process that no longer exists.
void writeStaleLock(const QString& folder) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());

    QFile stale(QDir(folder).filePath(InstanceLock::lockFileName()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(pid) + "\nfpcj\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");
    stale.close();
}

TEST(InstanceLock, LockLeftByAProcessThatIsGoneIsTakenOver) {
    // A crashed run leaves its lock file behind; the next start must not be refused for ever.
    QTemporaryDir folder;
    writeStaleLock(folder.path());

    InstanceLock lock(folder.path());
    EXPECT_TRUE(lock.tryLock());
}

// A killed run's lock in a folder that has become read-only cannot be taken over; that is a folder
// to be made writable, not a program that runs already. Permissions do not bind root, so as root the
// start is tried by a child process that has given up its rights.
TEST(InstanceLock, StaleLockInAReadOnlyFolderIsNoRunningInstance) {
    QTemporaryDir base;
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(base.path(), open));
    const QString folder = base.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeStaleLock(folder);
    ASSERT_TRUE(QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    EXPECT_EXIT(
        {
            constexpr uid_t nobody = 65534;
            if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) std::_Exit(2);
            InstanceLock lock(folder);
            const bool refused = !lock.tryLock();
            std::fprintf(stderr, "%s\n", qPrintable(lock.refusalText()));
            std::_Exit(refused && lock.refusalText().contains(QStringLiteral("不能写入")) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    QFile::setPermissions(folder, open);
}

}  // namespace

#include "adminrights.h"

namespace {

TEST(AdminRights, OnlyWindowsSevenAsksForAdministratorRights) {
    struct Case {
        const char* type;
        const char* version;
        bool needed;
    };
    const Case cases[] = {
        {"winnt", "6.1.7601", true},        {"winnt", "6.1", true},
        {"winnt", "10.0.19045", false},     {"winnt", "6.2.9200", false},
        {"linux", "6.1.0-28-amd64", false}, {"winnt", "garbage", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adminrights::needsAdministrator(QLatin1String(c.type), QLatin1String(c.version)), c.needed)
            << c.type << " " << c.version;
    EXPECT_TRUE(adminrights::startAllowed());  // never stops the start here
}

// ---- Qt's own texts

TEST(Translation, QtsOwnButtonsAndDialogsSpeakChinese) {
    ASSERT_TRUE(installChineseTranslation(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    // The other tests of this program keep Qt's untranslated texts.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
