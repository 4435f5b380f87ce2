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

// Writes the four keys of section out of set.ini in the program folder; false when the file could
// not be written.
bool writeHandOff(const QString& programFolder, const HandOff& handOff);

struct Outcome {
    bool ok = false;
    QString reason;  // why the encryption is not done, for the run's own log
};

// Runs the encryptor from the program folder and waits for it (timeoutMs at most; it is then
// killed). Done only when it ran, exited with 0 and left a non-empty datFile.
Outcome run(const QString& programFolder, const QString& datFile, int timeoutMs = 180000);

}  // namespace packageencryptor
