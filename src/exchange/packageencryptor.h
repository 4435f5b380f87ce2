#pragma once

#include <QString>

// The hand-off of a package to the encryptor in the program folder (tools/entest). The encryptor
// takes no arguments: it reads what to do from section out of set.ini beside it.
namespace packageencryptor {

// The encryptor's file name in the program folder.
QString programName();

struct HandOff {
    QString zipFile;  // the package, full path
    QString datFile;  // the encrypted file to be produced, full path
    QString keyFile;  // the enterprise's key certificate
    QString taxId;    // the enterprise it was issued to
};

// set.ini in the program folder holds one value a line, in the file's own encoding: a value with a
// line break would reach the encryptor cut short or as another key, one with characters the file
// cannot keep as another path. The reason put before the failure message, or empty when every
// value fits.
QString handOffRefusal(const QString& programFolder, const HandOff& handOff);

// Writes the four keys of section out of set.ini in the program folder; false when the file could
// not be written or a value does not fit (see handOffRefusal).
bool writeHandOff(const QString& programFolder, const HandOff& handOff);

struct Outcome {
    bool ok = false;
    QString reason;  // why the encryption is not done, for the run's own log
    // The file is written and stays, but its folder could not be synced: the cause; else empty.
    QString folderNotSynced = {};
};

// How long the encryptor may take before it is killed and the export counts as failed.
constexpr int timeLimitMs = 60000;

// The encryptor's exit codes, the same to both sides. On any failure but FolderNotSynced no datfile
// is left; the reason goes to standard error.
enum Exit {
    Done = 0,
    MissingSetting = 1,  // a key of set.ini is missing
    NoPackage = 2,       // the package cannot be read
    BadCertificate = 3,  // the certificate cannot be read or belongs to another tax id
    NotEncrypted = 4,    // the encryption failed
    NotWritten = 5,      // the datfile cannot be written
    // The datfile is written, synced and named, but its folder could not be synced: it stays, and
    // only its name may yet be lost to a power cut.
    FolderNotSynced = 6
};

// Runs the encryptor from the program folder and waits for it (timeoutMs at most; it is then
// killed). It is killed too when the program ends while it runs. Done only when it ran, exited with
// 0 and left a non-empty datFile.
Outcome run(const QString& programFolder, const QString& datFile, int timeoutMs = timeLimitMs);

}  // namespace packageencryptor
