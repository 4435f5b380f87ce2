#pragma once

#include <QString>

class Connection;

// Compaction and the column upgrades that bring database files of older layouts to the current
// one. The login window runs them at its creation, at its show and at sign-in.
namespace dbmaintenance {

// Layout of a database file, kept in PRAGMA user_version: 1 once its columns are current, 2 once
// the index keys of the earliest layout are repaired (enterprise data files only).
constexpr int currentLayout = 1;
constexpr int keysRepairedLayout = 2;

// Compaction rewrites a file only when at least a tenth of it, or more than this, is free pages.
constexpr qint64 compactionFreeBytes = 8 * 1024 * 1024;

// Removes the leftovers of killed runs, then compacts every "*.dat" of the program folder's data
// folder (case ignored, our own scratch copies aside), then mfcbuild.dll.
void compactAllData(const QString& appPath);

// Widens a text column to 20 characters unless it already has that width. A file that cannot be
// opened or a statement that fails shows "数据库连接错误" and leaves the file as it was.
void fixTextColumn(const QString& table, const QString& file, const QString& column);
// Turns a column into a memo (TEXT) unless it already is one; failures as above.
void fixMemoColumn(const QString& table, const QString& file, const QString& column);

// SQLite's own check of a database file's pages and indexes (PRAGMA quick_check): empty when the
// file is sound, else the first fault it reports. A file that cannot be opened at all reports why.
QString damageOf(const QString& file);

// Upgrades of the template and the system database when the login window is created.
void upgradeTemplates(const QString& appPath);
// Upgrades of an enterprise data file at sign-in.
void upgradeDataFile(const QString& file);
// The running month totals the statistics read after every store, added to a file that lacks them
// and their triggers brought to this version's where an earlier one's stand (the stored trigger
// text is the mark: the numbering of user_version stays with the column and key upgrades). Silent
// on failure.
void addMonthTotals(const QString& file);
// The code and number search indexes (codesearch.h), added to a file that lacks them or part of
// them, checked by name like the running totals. Silent on failure.
void addCodeSearch(const QString& file);

// Adds the settings columns an older system database lacks (open connection on Mfcqv.dll).
// Throws DbError when a statement fails.
void addQvsysColumns(Connection& system);

// Rebuilds table with column declared as newType, keeping its rows, other columns' declarations
// and the table's indexes. Throws DbError.
void alterColumnType(Connection& conn, const QString& table, const QString& column, const QString& newType);
// Declared type of a column in upper case ("VARCHAR(20)"); empty when the table or column is missing.
QString declaredType(Connection& conn, const QString& table, const QString& column);
// Width of a declared type ("VARCHAR(20)" → 20), 0 when it has none.
int declaredWidth(const QString& type);

}  // namespace dbmaintenance

// Compacts one database file in place when a meaningful share of it is free: a consistent copy into
// a GUID-named file of the same folder, then renamed over the original. Silent whatever happens: a
// copy that cannot be made or synced goes and the original stays as it was; a copy that replaced the
// original but whose folder could not be synced holds the same rows, and stays. The file must not be
// open.
void CompactDataFile(const QString& fileName);
