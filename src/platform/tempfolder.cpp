#include "tempfolder.h"

#include <stdlib.h>

#include <QDir>
#include <QFile>

RunTempFolder::RunTempFolder() {
    // mkdtemp makes the folder under a name nobody else can have taken, readable only by us.
    QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("fpcj-XXXXXX")));
    if (mkdtemp(pattern.data())) m_path = QFile::decodeName(pattern) + QLatin1Char('/');
}

RunTempFolder::~RunTempFolder() {
    remove();
}

void RunTempFolder::remove() {
    if (m_path.isEmpty()) return;
    QDir(m_path).removeRecursively();
    m_path.clear();
}
