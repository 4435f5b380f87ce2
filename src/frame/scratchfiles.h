#pragma once

#include <QString>

// The names of the files our own steps write before they put a file in place (compaction, restore,
// deletion of an enterprise, backups, Excel exports, exchange packages and their encryption), and of
// the package an encrypted export leaves for the encryptor. A run killed half-way leaves them behind;
// they are recognised by these exact shapes and by nothing looser, so that no file of the operator's
// is ever taken for one.
namespace scratchfiles {

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.dat" in folder: the copy a compaction writes.
QString compactionCopy(const QString& folder);
// ".restore-<32 hex>.dat" in folder: the checked copy of a backup before it replaces the data file.
QString restoreCopy(const QString& folder);
// ".<name>.delete-<32 hex>" beside file: where a file of an enterprise being deleted waits.
QString deletionAside(const QString& file);
// "<target>.part-<32 hex>": a backup being written.
QString backupPart(const QString& target);
// ".part-<32 hex>.mbk" in the program folder: the automatic copy being written.
QString automaticCopyPart(const QString& programFolder);

// ".<xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx>.xlsx" in folder: an Excel export being written.
QString workbookPart(const QString& folder);

// Removes a scratch copy SQLite wrote into (a backup, a compaction or restore copy) with what SQLite
// makes beside it: its "-journal", "-wal" and "-shm". A copy whose writing failed or was killed may
// leave its journal behind, which means nothing once the copy is gone.
void removeDataScratch(const QString& path);

// A file name (no folder) of a compaction copy, or of its journals: in the data folder, or in the
// program folder beside the template.
bool isCompactionCopy(const QString& fileName);
// A file name (no folder) of a compaction or restore copy, or of their journals.
bool isDataFolderScratch(const QString& fileName);
// The file a deletion set aside, by its name: the name it had, or empty when fileName is not one.
QString setAsideFrom(const QString& fileName);

// "RZ00100<tax id><yyyyMMddHHmmss>.zip": the name of a pending invoices' package, which an encrypted
// export makes in the program folder for the encryptor.
bool isPendingPackage(const QString& fileName);
// "<package>.part-<32 hex>" beside a package of either exchange document ("RZ00100" or "RZ00102"),
// alone or followed by "." and six of 0-9 and a-z: a package is written under the first name (libzip
// writes it under the second and renames it to the first once complete) and takes its own name after.
bool isPackagePart(const QString& fileName);
// "RZ00100<tax id><yyyyMMddHHmmss>.dat.part-<32 hex>": the encrypted file being written by the
// encryptor, which gives it its name once it is complete.
bool isEncryptedPart(const QString& fileName);

// Removes the leftovers of killed runs in the program folder and its data folder, among them the
// copies of compactions (the template's is written in the program folder), the package an encrypted
// export handed to the encryptor (a plain copy of the invoices it holds) and the exports' unfinished
// packages and encrypted files. Called at start, where the instance lock makes sure no other run of
// ours is using them. A file set aside by a deletion that never finished goes
// back to its name when that name is free (the enterprise's row may still be there), else it goes.
// Failures are left for the next start.
void removeLeftovers(const QString& programFolder);
// Removes unfinished backups ("<name>.part-<32 hex>", and the journal SQLite left beside one) from
// the folder a backup is about to go to.
// An export's unfinished package or encrypted file there goes with them, the package under libzip's
// name too (isPackagePart): it is as much a killed run's leftover, and no export of ours is writing
// while a backup is made.
void removeBackupParts(const QString& folder);
// Removes unfinished Excel exports (".<uuid>.xlsx") from the folder an Excel export is about to go to.
void removeWorkbookParts(const QString& folder);
// Removes unfinished packages and encrypted files of exports (isPackagePart, isEncryptedPart) from a
// folder an export is about to write into.
void removeExportParts(const QString& folder);

}  // namespace scratchfiles
