#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class Connection;
class TDataModule1;

namespace settings {
class SettingsStore;
}

// Backup, restore and clearing of the enterprise data file, without windows. The log file is
// neither backed up, restored nor cleared here.
namespace backup {

// ".mbk" is appended unless the name already ends in exactly ".mbk" (case counts).
QString withBackupExtension(const QString& name);
// The hidden automatic copy of a backup made at that moment: program folder + "." + MMddhhmmss + ".mbk".
QString automaticCopyName(const QString& appPath, const QDateTime& moment);
// Whether a path names an automatic copy in the program folder (ours to delete).
bool isAutomaticCopy(const QString& path, const QString& appPath);

struct BackupResult {
    bool ok = false;
    QString error;            // why the backup failed
    QString folderNotSynced;  // written, but its folder could not be synced: the cause; else empty
    QString automaticCopy;    // full name of the automatic copy; empty when it could not be made
};
// Writes a consistent copy of the open data file to target (replacing an existing file only once
// the copy is complete and on disk), then the automatic copy in the program folder. A backup that
// took its name but whose folder could not be synced is kept and counts as written: the name held
// the earlier backup until then, and only the name may yet be lost to a power cut.
BackupResult writeBackup(Connection& data, const QString& target, const QString& appPath, const QDateTime& moment);
// Records a backup in the enterprise's qvsys row: f_back_date, and f_back_path when there is an
// automatic copy, whose predecessor is deleted (never the copy just written). Silent on failure.
void recordBackup(settings::SettingsStore& store, const QString& automaticCopy, const QString& appPath,
                  const QDate& day);

enum class RestoreOutcome {
    Restored,
    LiveFile,                 // the chosen file is the data file in use
    NotADatabase,             // unreadable, not a database, or not an enterprise data file
    Empty,                    // no invoice, or the first invoice has no buyer tax id
    OtherEnterprise,          // the first invoice belongs to another enterprise
    NotReplaced,              // the copy or the swap failed; the old data file is in place
    RestoredFolderNotSynced,  // restored, but the data folder could not be synced: a power cut may
                              // yet bring the old data file back
};
// Checks a backup and puts it in the place of the enterprise's data file. Checks run on a copy
// beside the data file; the data module is disconnected only for the swap and is connected again
// whatever the swap achieved (a failing reconnection throws DbError). folderNotSynced, when given,
// takes the cause of a RestoredFolderNotSynced.
RestoreOutcome restore(TDataModule1& dm, const QString& backupFile, QString* folderNotSynced = nullptr);

struct ClearResult {
    int invoices = 0;    // rows deleted from dktemp
    int goodsLines = 0;  // their goods lines deleted from BarCodeInvDetail
    int staged = 0;      // rows deleted from dkdatain
    int stagedLeft = 0;  // staged results remaining
    int deleted() const { return invoices + goodsLines + staged; }
};
// The workflows of the settings window's buttons. Each asks and tells the operator through the
// message service and does nothing without the operator's right.

// Backup: the target chosen (".mbk" added), an existing file replaced only after the question, the
// copy written, recorded in the store's row and in the log.
void backUpToChosenFile(TDataModule1& dm, settings::SettingsStore& store);
// Restore: after the question, the chosen backup checked and put in the data file's place. True
// when the data file was replaced or tried, so the views of the data must be refreshed.
bool restoreFromChosenFile(TDataModule1& dm);
// Clearing: after the question, everything before today's month deleted. True when it ran.
bool clearEarlierMonths(TDataModule1& dm, const QDate& today);

// The first day of today's month.
QDate firstDayOfMonth(const QDate& today);
// Deletes, in one transaction, the invoices entered before firstDay with their goods lines and the
// results certified before it, then reopens the invoice and staged data sets. Throws DbError (and
// deletes nothing) on failure.
ClearResult clearBefore(TDataModule1& dm, const QDate& firstDay);

}  // namespace backup
