#include "enterprises.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "pathutil.h"
#include "scratchfiles.h"

namespace enterprises {

namespace {

const QString taxIdChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// A file this action put in place (copied, or moved to the new name) and how to take it back.
struct Change {
    QString path;
    QString movedFrom;  // empty: copied
};

void undo(const QList<Change>& changes) {
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        if (it->movedFrom.isEmpty())
            QFile::remove(it->path);
        else
            QFile::rename(it->path, it->movedFrom);
    }
}

}  // namespace

FormCheck checkNewEnterprise(const QString& nsdjh, const QString& qymc) {
    if (nsdjh.isEmpty()) return {FormCheck::TaxId, QStringLiteral("纳税登记号为空")};
    if (!validTaxIdLength(nsdjh.size()))
        return {FormCheck::TaxId, QStringLiteral("纳税登记号位数不正确，正确为15位，17位，18位或者20位")};
    if (qymc.isEmpty()) return {FormCheck::Name, QStringLiteral("企业名称为空")};
    return {};
}

bool validTaxIdLength(qsizetype length) {
    return length == 15 || length == 17 || length == 18 || length == 20;
}

bool isSafeTaxId(const QString& nsdjh) {
    if (nsdjh.isEmpty()) return false;
    for (const QChar c : nsdjh) {
        if (!taxIdChars.contains(c)) return false;
    }
    return true;
}

EnterpriseStore::EnterpriseStore(Connection& system, const QString& programFolder)
    : m_system(system), m_programFolder(pathutil::withSlash(programFolder)) {}

QString EnterpriseStore::dataFile(const QString& nsdjh) const {
    if (nsdjh.isEmpty()) return {};
    return pathutil::childPath(m_programFolder + QStringLiteral("data"), nsdjh + QStringLiteral(".dat"));
}

QString EnterpriseStore::logFile(const QString& nsdjh) const {
    if (nsdjh.isEmpty()) return {};
    return pathutil::childPath(m_programFolder + QStringLiteral("data"), nsdjh + QStringLiteral("b.dat"));
}

bool EnterpriseStore::exists(const QString& nsdjh) const {
    // Compared without regard to case whatever the column's collation in an older file.
    return m_system.scalar(QStringLiteral("SELECT count(*) FROM qvsys WHERE nsdjh = ? COLLATE NOCASE"), {nsdjh})
               .toInt() > 0;
}

namespace {

const QString unsafeTaxIdText = QStringLiteral("纳税登记号只能由数字和大写字母组成");

// Puts the enterprise's two files in place without ever replacing one: the files of the old tax id
// are moved to the new one when only the case differs (on Windows they were the same file), and what
// is still missing is copied from the templates.
bool provideFiles(const EnterpriseStore& store, const QString& programFolder, const QString& oldNsdjh,
                  const QString& nsdjh, QList<Change>& changes, QString& failure) {
    const struct {
        QString target;
        QString previous;
        QString templateName;
    } files[] = {
        {store.dataFile(nsdjh), store.dataFile(oldNsdjh), QStringLiteral("mfcbuild.dll")},
        {store.logFile(nsdjh), store.logFile(oldNsdjh), QStringLiteral("mfcbuildb.dll")},
    };
    for (const auto& file : files) {
        if (file.target.isEmpty()) {
            failure = unsafeTaxIdText;
            return false;
        }
        if (QFileInfo::exists(file.target)) continue;
        if (!file.previous.isEmpty() && file.previous != file.target && QFileInfo::exists(file.previous)) {
            if (!QFile::rename(file.previous, file.target)) {
                failure = QStringLiteral("无法将文件 %1 改名为 %2").arg(file.previous, file.target);
                return false;
            }
            changes.append({file.target, file.previous});
            continue;
        }
        if (!QFile::copy(programFolder + file.templateName, file.target)) {
            failure = QStringLiteral("无法建立数据文件 %1").arg(file.target);
            return false;
        }
        changes.append({file.target, {}});
        // The template may be read-only in an installed program folder; the enterprise's file is written.
        QFile::setPermissions(file.target, QFile::permissions(file.target) | QFileDevice::WriteOwner);
    }
    return true;
}

}  // namespace

QVariant EnterpriseStore::imageFolder() const {
    const QString images = m_programFolder + QStringLiteral("image");
    return QFileInfo(images).isDir() ? QVariant(images) : QVariant();
}

Outcome EnterpriseStore::create(const QString& nsdjh, const QString& qymc) {
    if (!isSafeTaxId(nsdjh)) return Outcome::failure(unsafeTaxIdText);
    QList<Change> changes;
    QString failure;
    if (!provideFiles(*this, m_programFolder, {}, nsdjh, changes, failure)) {
        undo(changes);
        return Outcome::failure(failure);
    }
    const QVariant picture = imageFolder();
    try {
        m_system.exec(
            QStringLiteral("INSERT INTO qvsys (nsdjh, qymc, f_picture, f_scan_type, f_cs_date, f_back, "
                           "f_back_date, f_begin, f_fpdm, f_scan_para, f_threshold, f_Brightness, f_Contrast) "
                           "VALUES (?, ?, ?, '1', '01', '30', ?, '0', 0, '1', 128, 0, 0)"),
            {nsdjh, qymc, picture, dbvalue::dateText(Clock::today())});
    } catch (const DbError& error) {
        undo(changes);
        return Outcome::failure(QStringLiteral("无法登记机构 %1：%2").arg(nsdjh, error.text()));
    }
    return {};
}

Outcome EnterpriseStore::rename(const QString& nsdjh, const QString& qymc) {
    if (!isSafeTaxId(nsdjh)) return Outcome::failure(unsafeTaxIdText);
    QString existing;
    try {
        existing = m_system.scalar(QStringLiteral("SELECT nsdjh FROM qvsys WHERE nsdjh = ? COLLATE NOCASE"), {nsdjh})
                       .toString();
    } catch (const DbError& error) {
        return Outcome::failure(error.text());
    }
    if (existing.isEmpty()) return Outcome::failure(QStringLiteral("机构 %1 已不存在").arg(nsdjh));
    QList<Change> changes;
    QString failure;
    if (!provideFiles(*this, m_programFolder, existing, nsdjh, changes, failure)) {
        undo(changes);
        return Outcome::failure(failure);
    }
    try {
        // A registration again also points the enterprise at the program's image folder, as a new one.
        const QSqlQuery query =
            m_system.exec(QStringLiteral("UPDATE qvsys SET nsdjh = ?, qymc = ?, f_picture = coalesce(?, f_picture) "
                                         "WHERE nsdjh = ? COLLATE NOCASE"),
                          {nsdjh, qymc, imageFolder(), existing});
        if (query.numRowsAffected() == 0) throw DbError(QStringLiteral("机构 %1 已不存在").arg(existing));
    } catch (const DbError& error) {
        undo(changes);
        return Outcome::failure(QStringLiteral("无法登记机构 %1：%2").arg(nsdjh, error.text()));
    }
    return {};
}

Outcome EnterpriseStore::remove(const QString& nsdjh) {
    // Both files are set aside under scratch names before anything is removed, so that a file that
    // cannot go leaves the enterprise whole: its row, its data file and its log file.
    struct Aside {
        QString file;
        QString aside;
    };
    QList<Aside> moved;
    const auto putBack = [&moved] {
        QStringList stranded;
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            if (!QFile::rename(it->aside, it->file)) stranded << QDir::toNativeSeparators(it->aside);
        }
        return stranded;
    };
    const auto failed = [&](const QString& text) {
        const QStringList stranded = putBack();
        if (stranded.isEmpty()) return Outcome::failure(text);
        return Outcome::failure(
            text + QStringLiteral("；文件 %1 无法改回原名，请手工改回").arg(stranded.join(QStringLiteral("、"))));
    };
    // An id that cannot name a file inside data/ never had files there; its row still goes.
    for (const QString& file : {dataFile(nsdjh), logFile(nsdjh)}) {
        if (file.isEmpty()) continue;
        const QFileInfo info(file);
        if (!info.exists() && !info.isSymLink()) continue;
        const QString aside = scratchfiles::deletionAside(file);
        if (!info.isFile() || !QFile::rename(file, aside))
            return failed(QStringLiteral("无法删除文件 %1，机构没有删除").arg(QDir::toNativeSeparators(file)));
        moved.append({file, aside});
    }
    try {
        m_system.exec(QStringLiteral("DELETE FROM qvsys WHERE nsdjh = ? COLLATE NOCASE"), {nsdjh});
    } catch (const DbError& error) {
        return failed(QStringLiteral("无法删除机构 %1 的登记，机构没有删除：%2").arg(nsdjh, error.text()));
    }
    // The enterprise is gone; a file that cannot be removed now is a leftover the next start clears.
    for (const Aside& file : std::as_const(moved)) QFile::remove(file.aside);
    return {};
}

QString EnterpriseStore::storedBranchPassword() const {
    return m_system.scalar(QStringLiteral("SELECT f_pass FROM pass ORDER BY rowid LIMIT 1")).toString();
}

bool EnterpriseStore::verifyBranchPassword(const QString& typed) const {
    try {
        return TDataModule1::VerifyPassword(typed, storedBranchPassword());
    } catch (const DbError&) {
        return false;
    }
}

Outcome EnterpriseStore::changeBranchPassword(const QString& newPassword) {
    try {
        const QSqlQuery query =
            m_system.exec(QStringLiteral("UPDATE pass SET f_pass = ? WHERE rowid = (SELECT min(rowid) FROM pass)"),
                          {TDataModule1::EncodePassword(newPassword.toUpper())});
        if (query.numRowsAffected() == 0) return Outcome::failure(QStringLiteral("密码修改失败"));
    } catch (const DbError&) {
        return Outcome::failure(QStringLiteral("密码修改失败"));
    }
    return {};
}

}  // namespace enterprises
