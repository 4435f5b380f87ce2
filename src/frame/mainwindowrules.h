#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

namespace mainwindow {

// The backup reminder's text when a backup is due: never for the "no backup yet" date 2000/01/01;
// due when today is later than the last backup plus the interval. A non-numeric interval counts as 0.
std::optional<QString> backupReminder(const QDate& backDate, const QString& backDays, const QDate& today);

// The page image files of this run to delete at exit, for image numbers 1 .. nextImageNo - 1.
QStringList pageImagesOfRun(const QString& scanType, int nextImageNo, const QString& tempPath, const QString& appPath);

// Repairs index keys of the earlier layout (tax id characters 10-15 where volume and page stand)
// once per data file, in one transaction; later sign-ins leave every key alone. Throws DbError.
void repairIndexKeys(Connection& conn, const QString& taxId);

// The exit log sentences for the invoices stored since sign-in (none for a count of 0).
QStringList exitLogRows(int scanStored, int manualStored);

}  // namespace mainwindow
