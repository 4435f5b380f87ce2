#include "scratchfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include "pathutil.h"

namespace scratchfiles {

namespace {

const QString journals = QStringLiteral("(-journal|-wal|-shm)?");

QString hex32() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool matches(const QString& pattern, const QString& name) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(name).hasMatch();
}

QFileInfoList filesOf(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

QString compactionCopy(const QString& folder) {
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".dat"));
}

QString restoreCopy(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(".restore-") + hex32() + QStringLiteral(".dat"));
}

QString deletionAside(const QString& file) {
    const QFileInfo info(file);
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".delete-") + hex32());
}

QString backupPart(const QString& target) {
    return target + QStringLiteral(".part-") + hex32();
}

QString automaticCopyPart(const QString& programFolder) {
    return pathutil::withSlash(programFolder) + QStringLiteral(".part-") + hex32() + QStringLiteral(".mbk");
}

bool isDataFolderScratch(const QString& fileName) {
    return matches(
               QStringLiteral(R"(\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\}\.dat)") + journals,
               fileName) ||
           matches(QStringLiteral(R"(\.restore-[0-9a-f]{32}\.dat)") + journals, fileName);
}

QString setAsideFrom(const QString& fileName) {
    static const QRegularExpression aside(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\.([0-9A-Za-z]+\.dat)\.delete-[0-9a-f]{32})")));
    const auto m = aside.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

void removeLeftovers(const QString& programFolder) {
    for (const QFileInfo& file : filesOf(programFolder)) {
        if (matches(QStringLiteral(R"(\.part-[0-9a-f]{32}\.mbk)"), file.fileName())) QFile::remove(file.filePath());
    }
    const QString data = QDir(programFolder).filePath(QStringLiteral("data"));
    for (const QFileInfo& file : filesOf(data)) {
        if (isDataFolderScratch(file.fileName())) {
            QFile::remove(file.filePath());
            continue;
        }
        const QString original = setAsideFrom(file.fileName());
        if (original.isEmpty()) continue;
        const QString home = QDir(data).filePath(original);
        // An invoice file is never thrown away on a guess: back it goes unless its name is taken.
        if (!QFileInfo::exists(home))
            QFile::rename(file.filePath(), home);
        else
            QFile::remove(file.filePath());
    }
}

void removeBackupParts(const QString& folder) {
    for (const QFileInfo& file : filesOf(folder)) {
        if (matches(QStringLiteral(R"(.+\.part-[0-9a-f]{32})"), file.fileName())) QFile::remove(file.filePath());
    }
}

}  // namespace scratchfiles
