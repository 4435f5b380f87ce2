#include "scratchfiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <QUuid>

#include "enterprises.h"
#include "inifile.h"
#include "partfile.h"
#include "pathutil.h"

namespace scratchfiles {

namespace {

// What SQLite makes beside a database file of that name, or nothing.
const QString journals = QStringLiteral("(-journal|-wal|-shm)?");
const char* const journalSuffixes[] = {"-journal", "-wal", "-shm"};
// A QUuid as its text without braces gives it.
const QString uuidText = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

bool matches(const QString& pattern, const QString& name) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(name).hasMatch();
}

QFileInfoList filesOf(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool sameFolder(const QString& a, const QString& b) {
    const QString canonical = QDir(a).canonicalPath();
    return !canonical.isEmpty() && canonical == QDir(b).canonicalPath();
}

// A file named after an exchange document as the export names it: one of the type codes, the
// enterprise's tax id, the 14-digit moment the writing started, then the rest. Captures the tax id
// and the moment.
QString exchangeName(const QString& typeCodes, const QString& rest) {
    return QRegularExpression::anchoredPattern(typeCodes + QStringLiteral("(.+)([0-9]{14})") + rest);
}

bool namedAsExported(const QRegularExpression& name, const QString& fileName) {
    const auto m = name.match(fileName);
    if (!m.hasMatch()) return false;
    const QString taxId = m.captured(1);
    return enterprises::validTaxIdLength(taxId.size()) && enterprises::isSafeTaxId(taxId) &&
           QDate::fromString(m.captured(2).left(8), QStringLiteral("yyyyMMdd")).isValid() &&
           QTime::fromString(m.captured(2).right(6), QStringLiteral("HHmmss")).isValid();
}

// The package the last encrypted export handed to the encryptor, when it is still there. Only the
// hand-off in set.ini tells it from an operator's own plain export saved into the program folder,
// which has a name of the same shape; the name is checked as well, as set.ini is edited by hand.
void removeHandedOnPackage(const QString& programFolder) {
    const QString named = IniFile(pathutil::withSlash(programFolder) + QStringLiteral("set.ini"))
                              .readString(QStringLiteral("out"), QStringLiteral("zipfile"));
    if (named.isEmpty()) return;
    const QFileInfo package(named);
    if (isPendingPackage(package.fileName()) && package.isFile() && sameFolder(package.absolutePath(), programFolder))
        QFile::remove(package.absoluteFilePath());
}

}  // namespace

QString compactionCopy(const QString& folder) {
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".dat"));
}

QString restoreCopy(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(".restore-") + partfile::randomTag() + QStringLiteral(".dat"));
}

QString deletionAside(const QString& file) {
    const QFileInfo info(file);
    return info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".delete-") +
                                       partfile::randomTag());
}

QString backupPart(const QString& target) {
    return partfile::nameFor(target);
}

QString automaticCopyPart(const QString& programFolder) {
    return pathutil::withSlash(programFolder) + partfile::newSuffix() + QStringLiteral(".mbk");
}

QString workbookPart(const QString& folder) {
    return QDir(folder).filePath(QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                 QStringLiteral(".xlsx"));
}

void removeDataScratch(const QString& path) {
    QFile::remove(path);
    for (const char* suffix : journalSuffixes) QFile::remove(path + QLatin1String(suffix));
}

bool isCompactionCopy(const QString& fileName) {
    return matches(QStringLiteral(R"(\{)") + uuidText + QStringLiteral(R"(\}\.dat)") + journals, fileName);
}

bool isDataFolderScratch(const QString& fileName) {
    return isCompactionCopy(fileName) ||
           matches(QStringLiteral(R"(\.restore-)") + partfile::tagPattern() + QStringLiteral(R"(\.dat)") + journals,
                   fileName);
}

QString setAsideFrom(const QString& fileName) {
    static const QRegularExpression aside(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\.([0-9A-Za-z]+\.dat)\.delete-)") + partfile::tagPattern()));
    const auto m = aside.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool isPendingPackage(const QString& fileName) {
    static const QRegularExpression name(exchangeName(QStringLiteral("RZ00100"), QStringLiteral(R"(\.zip)")));
    return namedAsExported(name, fileName);
}

bool isPackagePart(const QString& fileName) {
    // Ours alone, or libzip's beside it while it writes: ours and six of 0-9 and a-z.
    static const QRegularExpression name(
        exchangeName(QStringLiteral("RZ0010[02]"),
                     QStringLiteral(R"(\.zip)") + partfile::suffixPattern() + QStringLiteral(R"((\.[0-9a-z]{6})?)")));
    return namedAsExported(name, fileName);
}

bool isEncryptedPart(const QString& fileName) {
    static const QRegularExpression name(
        exchangeName(QStringLiteral("RZ00100"), QStringLiteral(R"(\.dat)") + partfile::suffixPattern()));
    return namedAsExported(name, fileName);
}

void removeLeftovers(const QString& programFolder) {
    for (const QFileInfo& file : filesOf(programFolder)) {
        if (matches(partfile::suffixPattern() + QStringLiteral(R"(\.mbk)"), file.fileName()) ||
            isCompactionCopy(file.fileName()))
            QFile::remove(file.filePath());
    }
    removeHandedOnPackage(programFolder);
    removeExportParts(programFolder);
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
        if (matches(QStringLiteral(".+") + partfile::suffixPattern() + journals, file.fileName()) ||
            isPackagePart(file.fileName()))
            QFile::remove(file.filePath());
    }
}

void removeWorkbookParts(const QString& folder) {
    for (const QFileInfo& file : filesOf(folder)) {
        if (matches(QStringLiteral(R"(\.)") + uuidText + QStringLiteral(R"(\.xlsx)"), file.fileName()))
            QFile::remove(file.filePath());
    }
}

void removeExportParts(const QString& folder) {
    for (const QFileInfo& file : filesOf(folder)) {
        if (isPackagePart(file.fileName()) || isEncryptedPart(file.fileName())) QFile::remove(file.filePath());
    }
}

}  // namespace scratchfiles
