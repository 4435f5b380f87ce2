#include "backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>

#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "dbmaintenance.h"
#include "messageservice.h"
#include "partfile.h"
#include "pathutil.h"
#include "scratchfiles.h"
#include "settings.h"

namespace backup {

namespace {

bool samePath(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Removes a scratch file, with what SQLite made beside it, when it goes out of scope unless it was
// handed on.
class ScratchFile {
public:
    explicit ScratchFile(const QString& path) : m_path(path) {}
    ~ScratchFile() {
        if (!m_path.isEmpty()) scratchfiles::removeDataScratch(m_path);
    }
    QString path() const { return m_path; }
    void release() { m_path.clear(); }

private:
    QString m_path;
};

// The outcome of looking into a copy of a backup.
RestoreOutcome examine(const QString& file, const QString& taxId) {
    Connection conn(QStringLiteral("restore_check"));
    if (!conn.open(file)) return RestoreOutcome::NotADatabase;
    try {
        if (conn.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok"))
            return RestoreOutcome::NotADatabase;
        for (const char* table : {"dktemp", "dkdatain", "qv_user", "jgmc", "BarCodeInvDetail"}) {
            if (conn.columns(QLatin1String(table)).isEmpty()) return RestoreOutcome::NotADatabase;
        }
        const QVariant first = conn.scalar(QStringLiteral("SELECT nsdjh FROM dktemp ORDER BY rowid LIMIT 1"));
        const QString owner = first.toString().trimmed();
        if (owner.isEmpty()) return RestoreOutcome::Empty;
        if (owner.compare(taxId.trimmed(), Qt::CaseInsensitive) != 0) return RestoreOutcome::OtherEnterprise;
    } catch (const DbError&) {
        return RestoreOutcome::NotADatabase;
    }
    return RestoreOutcome::Restored;
}

}  // namespace

QString withBackupExtension(const QString& name) {
    return name.endsWith(QLatin1String(".mbk"), Qt::CaseSensitive) ? name : name + QStringLiteral(".mbk");
}

QString automaticCopyName(const QString& appPath, const QDateTime& moment) {
    return pathutil::withSlash(appPath) + QLatin1Char('.') + moment.toString(QStringLiteral("MMddHHmmss")) +
           QStringLiteral(".mbk");
}

bool isAutomaticCopy(const QString& path, const QString& appPath) {
    static const QRegularExpression name(QStringLiteral(R"(^\.?\d{10}\.mbk$)"));
    const QFileInfo info(path);
    if (!name.match(info.fileName()).hasMatch()) return false;
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return !folder.isEmpty() && folder == QDir(appPath).canonicalPath();
}

BackupResult writeBackup(Connection& data, const QString& target, const QString& appPath, const QDateTime& moment) {
    BackupResult result;
    const QString finalName = QFileInfo(target).absoluteFilePath();
    // Backups killed half-way into this folder left their parts; they go before a new one is written.
    scratchfiles::removeBackupParts(QFileInfo(finalName).absolutePath());
    const QString shownTarget = QDir::toNativeSeparators(finalName);
    const auto notWritten = [&](const QString& why) {
        result.error = QStringLiteral("无法写入 %1：%2").arg(shownTarget, why);
        return result;
    };
    // Made here, empty, for SQLite to fill: a folder that takes no new file (read-only, full, not
    // ours) is told by the system's own words, where SQLite would only say it cannot open a database.
    const QString partName = scratchfiles::backupPart(finalName);
    const int created = ::open(QFile::encodeName(partName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (created < 0) return notWritten(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(created);
    ScratchFile part(partName);
    try {
        // A consistent copy of the open database, whatever the data sets are doing with it.
        data.exec(QStringLiteral("VACUUM INTO ?"), {part.path()});
    } catch (const DbError& e) {
        // The operator chose the target; our scratch name beside it means nothing to them.
        return notWritten(QString(e.text()).replace(part.path(), finalName));
    }
    bool named = false;
    if (!partfile::putInPlace(part.path(), finalName, &named)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (!named) return notWritten(why);
        // Whole and on disk under its name, which replaced any earlier backup: it stays, for without
        // it the name would hold nothing. Only the name may yet be lost to a power cut.
        result.folderNotSynced = why;
    }
    part.release();
    result.ok = true;

    // The automatic copy is a convenience: one that cannot be made is silently left out.
    const QString automatic = automaticCopyName(appPath, moment);
    ScratchFile automaticPart(scratchfiles::automaticCopyPart(appPath));
    named = false;
    if (QFile::copy(finalName, automaticPart.path()) &&
        (partfile::putInPlace(automaticPart.path(), automatic, &named) || named)) {
        automaticPart.release();
        result.automaticCopy = automatic;
    }
    return result;
}

void recordBackup(settings::SettingsStore& store, const QString& automaticCopy, const QString& appPath,
                  const QDate& day) {
    QString recorded;
    try {
        recorded = store.load().backPath;
    } catch (const DbError&) {
        return;
    }
    const bool copyMade = !automaticCopy.isEmpty() && QFileInfo::exists(automaticCopy);
    // Only a copy of ours that is not the one just written: the name repeats within a second and
    // after a year, and the row may hold any text.
    if (copyMade && !recorded.isEmpty() && recorded != automaticCopy && !samePath(recorded, automaticCopy) &&
        isAutomaticCopy(recorded, appPath))
        QFile::remove(recorded);
    store.recordBackup(copyMade ? automaticCopy : QString(), day);
}

RestoreOutcome restore(TDataModule1& dm, const QString& backupFile, QString* folderNotSynced) {
    const QString live = dm.dataFilePath();
    if (live.isEmpty() || !QFileInfo(backupFile).isFile()) return RestoreOutcome::NotADatabase;
    if (samePath(backupFile, live)) return RestoreOutcome::LiveFile;

    const QString liveAbsolute = QFileInfo(live).absoluteFilePath();
    ScratchFile copy(scratchfiles::restoreCopy(QFileInfo(live).absolutePath()));
    if (!QFile::copy(backupFile, copy.path()))
        return QFileInfo(backupFile).isReadable() ? RestoreOutcome::NotReplaced : RestoreOutcome::NotADatabase;
    QFile::setPermissions(copy.path(), QFile::permissions(liveAbsolute));

    const RestoreOutcome checked = examine(copy.path(), dm.CurNsdjh);
    if (checked != RestoreOutcome::Restored) return checked;
    // A backup of an older layout is brought up to date before it takes the data file's place.
    dbmaintenance::upgradeDataFile(copy.path());

    dm.disconnectAll();
    bool named = false;
    const bool placed = partfile::putInPlace(copy.path(), liveAbsolute, &named);
    const QString why = placed ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (named) copy.release();
    dm.connectEnterprise();
    if (placed) return RestoreOutcome::Restored;
    if (!named) return RestoreOutcome::NotReplaced;
    // The restored file is the data file now, whole and on disk (the old one went with the rename);
    // only its name may yet be lost to a power cut, which would bring the old file back.
    if (folderNotSynced) *folderNotSynced = why;
    return RestoreOutcome::RestoredFolderNotSynced;
}

QDate firstDayOfMonth(const QDate& today) {
    return QDate(today.year(), today.month(), 1);
}

ClearResult clearBefore(TDataModule1& dm, const QDate& firstDay) {
    Connection& conn = *dm.ADOConnection1;
    const QString first = dbvalue::dateText(firstDay);
    ClearResult result;
    inTransaction(conn, [&] {
        // Goods lines go with their invoice, unless an invoice that stays carries the same code and
        // number.
        result.goodsLines =
            conn.exec(
                    QStringLiteral("DELETE FROM BarCodeInvDetail WHERE EXISTS (SELECT 1 FROM dktemp d WHERE d.rzrq < ? "
                                   "AND d.fpdm = BarCodeInvDetail.fpdm AND d.fphm = BarCodeInvDetail.fphm) "
                                   "AND NOT EXISTS (SELECT 1 FROM dktemp k WHERE (k.rzrq >= ? OR k.rzrq IS NULL) "
                                   "AND k.fpdm = BarCodeInvDetail.fpdm AND k.fphm = BarCodeInvDetail.fphm)"),
                    {first, first})
                .numRowsAffected();
        result.invoices = conn.exec(QStringLiteral("DELETE FROM dktemp WHERE rzrq < ?"), {first}).numRowsAffected();
        result.staged = conn.exec(QStringLiteral("DELETE FROM dkdatain WHERE rq < ?"), {first}).numRowsAffected();
    });
    result.stagedLeft = conn.scalar(QStringLiteral("SELECT count(*) FROM dkdatain")).toInt();

    for (DataSet* set : {dm.dd_dktemp, dm.dd_dkdatain}) {
        set->close();
        set->open();
    }
    // The other views of the invoices must not keep rows that are gone.
    for (DataSet* set : {dm.dd_dktemp2, dm.dd_dktemp3, dm.dd_dktemp4, dm.AdsBarCodeInvDetail}) {
        if (set->isActive()) set->requery();
    }
    return result;
}

void backUpToChosenFile(TDataModule1& dm, settings::SettingsStore& store) {
    if (!settings::rightsOf(dm).backup) return;
    const QString caption = QStringLiteral("数据备份");
    const QString chosen =
        MessageService::instance().saveFileName(QStringLiteral("备份"), QString(), QStringLiteral("备份文件 (*.mbk)"));
    if (chosen.isEmpty()) return;
    const QString target = QFileInfo(withBackupExtension(chosen)).absoluteFilePath();
    if (QFileInfo::exists(target) &&
        !msg::okCancel(caption, QStringLiteral("目标文件已存在,是否覆盖"), MsgIcon::Information))
        return;
    const BackupResult result = writeBackup(*dm.ADOConnection1, target, dm.AppPath, Clock::now());
    if (!result.ok) {
        msg::error(caption, QStringLiteral("数据备份失败：") + result.error);
        return;
    }
    if (result.folderNotSynced.isEmpty())
        msg::info(caption, QStringLiteral("数据备份成功"));
    else
        msg::warning(caption,
                     QStringLiteral("数据备份成功，但备份文件所在的文件夹无法同步到磁盘：%1\n断电后此备份可能丢失")
                         .arg(result.folderNotSynced));
    recordBackup(store, result.automaticCopy, dm.AppPath, Clock::today());
    WriteRizi(QStringLiteral("备份数据到") + target);
}

bool restoreFromChosenFile(TDataModule1& dm) {
    if (!settings::rightsOf(dm).restore) return false;
    const QString caption = QStringLiteral("数据恢复");
    if (!msg::okCancel(caption, QStringLiteral("数据恢复将断开与现数据库之间的连接，是否继续?"), MsgIcon::Information))
        return false;
    const QString chosen =
        MessageService::instance().openFileName(QStringLiteral("恢复"), QString(), QStringLiteral("备份文件 (*.mbk)"));
    if (chosen.isEmpty()) return false;
    const QString file = QFileInfo(chosen).absoluteFilePath();
    QString folderNotSynced;
    switch (restore(dm, file, &folderNotSynced)) {
        case RestoreOutcome::LiveFile:
            msg::error(caption, QStringLiteral("不能用正在使用的数据文件恢复数据"));
            return false;
        case RestoreOutcome::NotADatabase:
            msg::error(caption, QStringLiteral("文件格式不对或文件已损坏"));
            return false;
        case RestoreOutcome::Empty:
            msg::error(caption, QStringLiteral("备份数据为空!"));
            return false;
        case RestoreOutcome::OtherEnterprise:
            msg::error(caption, QStringLiteral("备份数据不是此分支机构的备份数据!"));
            return false;
        case RestoreOutcome::NotReplaced:
            msg::error(QStringLiteral("数据导入"), QStringLiteral("数据导入出错,请检查是否另一个程序正在运行"));
            return true;
        case RestoreOutcome::Restored:
            msg::info(QStringLiteral("数据导入"), QStringLiteral("数据导入成功"));
            WriteRizi(QStringLiteral("从") + file + QStringLiteral("恢复数据"));
            return true;
        case RestoreOutcome::RestoredFolderNotSynced:
            WriteRizi(QStringLiteral("从") + file + QStringLiteral("恢复数据"));
            msg::warning(
                QStringLiteral("数据导入"),
                QStringLiteral("数据导入成功，但数据文件所在的文件夹无法同步到磁盘：%1\n断电后可能回到导入前的数据")
                    .arg(folderNotSynced));
            return true;
    }
    return true;
}

bool clearEarlierMonths(TDataModule1& dm, const QDate& today) {
    if (!settings::rightsOf(dm).clear) return false;
    const QString caption = QStringLiteral("数据清空");
    if (!msg::okCancel(caption, QStringLiteral("数据库清空将清空本月以前的数据!!\n是否清空数据库?"), MsgIcon::Question))
        return false;
    const ClearResult result = clearBefore(dm, firstDayOfMonth(today));
    if (result.stagedLeft == 0 && result.invoices > 0) msg::info(caption, QStringLiteral("数据清空成功  "));
    return true;
}

}  // namespace backup
