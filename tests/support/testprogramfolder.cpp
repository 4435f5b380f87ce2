/*
 * Builds a fresh program folder for one test in a QTemporaryDir, which is removed with the object.
 * It copies each listed file found among the staged files, makes the copies owner-writable, and
 * creates the data and image folders.
 */
#include "testprogramfolder.h"

#include <QDir>
#include <QFile>

TestProgramFolder::TestProgramFolder() {
    // Without a temporary folder m_ok stays false, so isValid() reports the failure.
    if (!m_dir.isValid()) return;
    const QDir staged(QStringLiteral(STAGED_APP_DIR));
    m_ok = true;
    for (const char* name :
         {"Mfcqv.dll", "mfcbuild.dll", "mfcbuildb.dll", "mfcdou.dll", "VerSet.Config", "SPECIAL.txt"}) {
        const QString from = staged.filePath(QString::fromLatin1(name));
        // A file missing from staging is skipped. Only a failed copy marks the folder invalid.
        if (QFile::exists(from) && !QFile::copy(from, m_dir.filePath(QString::fromLatin1(name)))) m_ok = false;
        // QFile::copy keeps the source's permissions, so this lets tests write to the copies.
        QFile::setPermissions(m_dir.filePath(QString::fromLatin1(name)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("image"));
}

QString TestProgramFolder::path() const {
    return m_dir.path() + QLatin1Char('/');
}
