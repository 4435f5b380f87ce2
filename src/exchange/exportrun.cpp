#include "exportrun.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "exchangedoc.h"
#include "messageservice.h"
#include "package.h"
#include "packageencryptor.h"
#include "pathutil.h"
#include "scratchfiles.h"

namespace exportrun {

namespace {

const QString exportCaption = QStringLiteral("数据导出");

class ExportFailure : public std::runtime_error {
public:
    explicit ExportFailure(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The files an export has made so far; an export that does not complete takes them away again.
class MadeFiles {
public:
    // A file of that name already there is never taken: once replaced, the new one is all there is.
    void addNew(const QString& path) {
        if (!QFileInfo::exists(path)) m_paths.append(path);
    }
    // Written and named, though its folder could not be synced: it stays.
    void keep(const QString& path) { m_paths.removeAll(path); }
    void removeAll() {
        for (const QString& path : std::as_const(m_paths)) QFile::remove(path);
        m_paths.clear();
    }

private:
    QStringList m_paths;
};

// The file is there under its name, whole, and nothing is marked: said before "数据导出失败".
QString folderNotSyncedText(const QString& file, const QString& cause) {
    return QStringLiteral("文件“%1”已写入，但其所在的文件夹无法同步到磁盘：%2。发票未标记为已导出，")
        .arg(QDir::toNativeSeparators(file), cause);
}

QString inFolder(const QString& folder, const QString& name) {
    const QString path = pathutil::childPath(folder, name);
    if (path.isEmpty()) throw ExportFailure(QStringLiteral("文件名不能放在该目录中: ") + name);
    return path;
}

// Exported (ybs 1); a refused invoice counts one more submission. All the written invoices or none,
// and exactly those: their rowids go to SQLite as one JSON array, so a large export is one statement.
// The marks are made in a transaction that only commit() ends: they are made while the last of the
// package is still being compressed, yet count only once the package (and for encrypted output the
// encrypted file) is complete; whatever fails before that takes them back.
class Marks {
public:
    Marks(Connection& data, const QVector<qint64>& rows) : m_data(data) {
        m_data.beginTrans();
        try {
            QSqlQuery update(m_data.database());
            if (!update.prepare(QStringLiteral("UPDATE dktemp SET ybs = 1, rzcs = CASE WHEN jg = '02' THEN "
                                               "coalesce(rzcs, 0) + 1 ELSE rzcs END "
                                               "WHERE rowid IN (SELECT value FROM json_each(?))")))
                throw DbError(update.lastError().text());
            update.bindValue(0, exchangedoc::rowIdArray(rows));
            if (!update.exec()) throw DbError(update.lastError().text());
            if (update.numRowsAffected() != rows.size()) throw DbError(QStringLiteral("发票在导出时发生了变化"));
        } catch (...) {
            m_data.rollbackTrans();
            throw;
        }
        m_open = true;
    }
    ~Marks() {
        if (m_open) m_data.rollbackTrans();
    }
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;

    void commit() {
        m_open = false;
        m_data.commitTrans();
    }

private:
    Connection& m_data;
    bool m_open = false;
};

void reach(const Context& context, Moment moment) {
    if (context.reached) context.reached(moment);
}

Result produce(exchangedoc::Type type, const SqlCondition& where, const Context& context, State& state) {
    state.failure.clear();
    const QString folder = MessageService::instance().folderName(QStringLiteral("请选择一个目录"), QString());
    if (folder.isEmpty()) return NotWritten;

    const QDateTime moment = Clock::now();
    const QString base = exchangedoc::baseName(type, context.taxId, moment);
    state.ExportBaseName = base;
    const bool pending = type == exchangedoc::Type::Pending;
    const bool encrypted = pending && context.outType != QLatin1String("0");

    MadeFiles made;
    try {
        if (!context.data) throw ExportFailure(QStringLiteral("数据库未连接"));
        const QString package = inFolder(encrypted ? context.programFolder : folder, base + QStringLiteral(".zip"));
        const QString datFile = encrypted ? inFolder(folder, base + QStringLiteral(".dat")) : QString();
        const packageencryptor::HandOff handOff{package, datFile, context.keyPath, context.taxId};
        if (encrypted) {
            // Refused before anything is written: set.ini cannot carry the value whole.
            const QString refusal = packageencryptor::handOffRefusal(context.programFolder, handOff);
            if (!refusal.isEmpty()) {
                state.ExportErrorPrefix = refusal;
                throw ExportFailure(refusal);
            }
        }
        // Exports killed while they wrote into this folder left their unfinished packages there (a
        // plain one holds the invoices in plain text) and encrypted files; they go before a new one.
        scratchfiles::removeExportParts(folder);
        // The document goes straight into its package, deflated while it is written; it never lies
        // uncompressed on disk, and the package appears under its name only once it is complete.
        made.addNew(package);
        package::EntryWriter entry(package, base + QStringLiteral(".xml"));
        const QVector<qint64> written = exchangedoc::write(
            *context.data, where, type, {context.taxId, context.enterpriseName, moment.date()}, entry);
        std::optional<Marks> marks;
        if (pending) marks.emplace(*context.data, written);
        // set.ini names the package before it has its name: a run killed at any later moment leaves a
        // package the next start knows as handed on (and not as the operator's plain export saved
        // beside the program) and removes.
        if (encrypted && !packageencryptor::writeHandOff(context.programFolder, handOff))
            throw ExportFailure(QStringLiteral("set.ini 写入失败"));
        try {
            entry.finish([&] { reach(context, Moment::PackageBeingWritten); },
                         [&] { reach(context, Moment::PackageComplete); });
        } catch (const package::FolderNotSynced& e) {
            made.keep(package);
            state.ExportErrorPrefix = folderNotSyncedText(package, QString::fromStdString(e.what()));
            throw;
        }
        reach(context, Moment::PackageWritten);

        if (encrypted) {
            made.addNew(datFile);
            const packageencryptor::Outcome outcome = packageencryptor::run(context.programFolder, datFile);
            if (!outcome.folderNotSynced.isEmpty()) {
                made.keep(datFile);
                state.ExportErrorPrefix = folderNotSyncedText(datFile, outcome.folderNotSynced);
            }
            if (!outcome.ok) throw ExportFailure(outcome.reason);
        }
        // This order is what makes an interrupted export safe: the package (and for encrypted output
        // the .dat) is complete under its final name before the marks commit. A run killed in between
        // leaves a file whose invoices are unmarked, so they are at worst exported once more; an
        // invoice is never marked exported without a file that holds it.
        if (marks) marks->commit();

        state.ExportFilePath = encrypted ? datFile : package;
        if (encrypted) state.leftPackage = package;
        return Written;
    } catch (const std::exception& e) {
        made.removeAll();
        state.failure = QString::fromUtf8(e.what());
        qWarning().noquote() << "export failed:" << state.failure;
        return Failed;
    }
}

void report(Result result, const State& state, bool pending) {
    if (result == Written) {
        WriteRizi(QStringLiteral("导出文件") + state.ExportFilePath);
        if (pending)
            msg::info(exportCaption, QStringLiteral("导出成功"));
        else
            msg::plain(QStringLiteral("     导出成功     "));
    } else if (result == Failed) {
        msg::plain(state.ExportErrorPrefix + QStringLiteral("数据导出失败"));
    }
}

bool refuseEmpty(const DataSet& selection) {
    if (selection.isActive() && selection.recordCount() > 0) return false;
    msg::bare(exportCaption, QStringLiteral("数据为空！"));
    return true;
}

}  // namespace

State& state() {
    static State programState;
    return programState;
}

Context Context::of(const TDataModule1& dm) {
    return {dm.ADOConnection1, dm.AppPath, dm.CurNsdjh, dm.CurQymc, dm.KeyPath, dm.OutType};
}

Result MakeXml(const SqlCondition& where, const Context& context, State& state) {
    state.ExportErrorPrefix.clear();
    return produce(exchangedoc::Type::Pending, where, context, state);
}

Result MakeXml2(const SqlCondition& where, const Context& context, State& state) {
    state.ExportErrorPrefix.clear();
    // The head names the enterprise; a document without it is refused before the operator picks a folder.
    if (context.taxId.isEmpty()) {
        state.ExportErrorPrefix = QStringLiteral("纳税登记号为空,");
        return Failed;
    }
    if (context.enterpriseName.isEmpty()) {
        state.ExportErrorPrefix = QStringLiteral("企业名称为空, ");
        return Failed;
    }
    return produce(exchangedoc::Type::CertifiedConsistent, where, context, state);
}

Result exportPending(DataSet& selection, const Context& context, State& state,
                     const settings::KeyOwnerReader& readOwner) {
    if (context.outType == QLatin1String("1")) {
        if (!QFileInfo(context.keyPath).isFile()) {
            msg::error(exportCaption, QStringLiteral("指定的Key文件不存在"));
            return NotWritten;
        }
        if (readOwner(context.keyPath) != context.taxId) {
            msg::error(QStringLiteral("Key错误"), QStringLiteral("不是本公司的Key"));
            return NotWritten;
        }
    }
    removeLeftPackage(state);
    if (refuseEmpty(selection)) return NotWritten;
    const Result result = MakeXml(selection.where(), context, state);
    report(result, state, true);
    // The grid shows the marks just made.
    if (result == Written) selection.requery();
    return result;
}

Result exportCertified(DataSet& selection, const Context& context, State& state) {
    if (refuseEmpty(selection)) return NotWritten;
    const Result result = MakeXml2(selection.where(), context, state);
    report(result, state, false);
    return result;
}

void removeLeftPackage(State& state) {
    if (state.leftPackage.isEmpty()) return;
    QFile::remove(state.leftPackage);
    state.leftPackage.clear();
}

}  // namespace exportrun
