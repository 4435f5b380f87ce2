#include "dbmaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "codesearch.h"
#include "connection.h"
#include "messageservice.h"
#include "monthstatistics.h"
#include "partfile.h"
#include "scratchfiles.h"

namespace dbmaintenance {

namespace {

const QString connectionErrorText = QStringLiteral("数据库连接错误");

QString quoted(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Splits the column list of a CREATE TABLE statement at the commas outside parentheses and quotes.
QStringList splitTopLevel(const QString& text) {
    QStringList parts;
    int depth = 0;
    QChar quote;
    QString current;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

QString unquoted(QString name) {
    if (name.size() >= 2 &&
        (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('`') || name.front() == QLatin1Char('['))) {
        name = name.mid(1, name.size() - 2);
    }
    return name;
}

// One column definition with its type replaced: name, then the new type, then the constraints
// (COLLATE, DEFAULT, ...) as they were.
QString withNewType(const QString& definition, const QString& newType) {
    static const QRegularExpression shape(QStringLiteral(R"(^\s*("[^"]*"|`[^`]*`|\[[^\]]*\]|\S+)\s*(.*)$)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression constraint(
        QStringLiteral(R"(\b(CONSTRAINT|PRIMARY|NOT|NULL|UNIQUE|CHECK|DEFAULT|COLLATE|REFERENCES|GENERATED|AS)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = shape.match(definition);
    const QString name = m.captured(1);
    const QString rest = m.captured(2);
    const auto c = constraint.match(rest);
    const QString constraints = c.hasMatch() ? rest.mid(c.capturedStart()) : QString();
    return QLatin1Char('\n') + QStringLiteral("  ") + name + QLatin1Char(' ') + newType +
           (constraints.isEmpty() ? QString() : QLatin1Char(' ') + constraints.trimmed());
}

bool openFile(Connection& conn, const QString& file) {
    if (conn.open(file)) return true;
    msg::plain(connectionErrorText);
    return false;
}

// The shared steps of both column fixes: open, check that the table answers, change the column
// when needed, close. Any failure shows the connection error and stops.
template <typename NeedsChange>
void fixColumn(const QString& table, const QString& file, const QString& column, const QString& newType,
               NeedsChange needsChange) {
    Connection conn(QStringLiteral("con_Updata_DataBase"));
    if (!openFile(conn, file)) return;
    try {
        conn.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted(table)));
        const QString type = declaredType(conn, table, column);
        if (type.isEmpty()) throw DbError(QStringLiteral("no column %1 in %2").arg(column, table));
        if (needsChange(type)) alterColumnType(conn, table, column, newType);
    } catch (const DbError&) {
        msg::plain(connectionErrorText);
    }
    conn.close();
}

}  // namespace

int declaredWidth(const QString& type) {
    static const QRegularExpression width(QStringLiteral(R"(\(\s*(\d+)\s*\))"));
    const auto m = width.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString declaredType(Connection& conn, const QString& table, const QString& column) {
    QSqlQuery q = conn.exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
    while (q.next()) {
        if (q.value(0).toString().compare(column, Qt::CaseInsensitive) == 0) return q.value(1).toString().toUpper();
    }
    return {};
}

void alterColumnType(Connection& conn, const QString& table, const QString& column, const QString& newType) {
    const QString createSql =
        conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                    {table})
            .toString();
    if (createSql.isEmpty()) throw DbError(QStringLiteral("no table %1").arg(table));
    const int open = createSql.indexOf(QLatin1Char('('));
    const int close = createSql.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) throw DbError(QStringLiteral("cannot read the layout of %1").arg(table));

    QStringList definitions = splitTopLevel(createSql.mid(open + 1, close - open - 1));
    bool found = false;
    for (QString& definition : definitions) {
        const QString name = unquoted(definition.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0));
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            definition = withNewType(definition, newType);
            found = true;
        }
    }
    if (!found) throw DbError(QStringLiteral("no column %1 in %2").arg(column, table));

    QStringList indexes;
    QSqlQuery q = conn.exec(
        QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL"),
        {table});
    while (q.next()) indexes << q.value(0).toString();
    q.finish();

    const QString scratch = QStringLiteral("upgrade_") + table;
    inTransaction(conn, [&] {
        conn.exec(QStringLiteral("CREATE TABLE %1 (%2\n)").arg(quoted(scratch), definitions.join(QLatin1Char(','))));
        conn.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(quoted(scratch), quoted(table)));
        conn.exec(QStringLiteral("DROP TABLE %1").arg(quoted(table)));
        conn.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(scratch), quoted(table)));
        for (const QString& index : indexes) conn.exec(index);
    });
}

void fixTextColumn(const QString& table, const QString& file, const QString& column) {
    fixColumn(table, file, column, QStringLiteral("VARCHAR(20)"),
              [](const QString& type) { return declaredWidth(type) != 20; });
}

void fixMemoColumn(const QString& table, const QString& file, const QString& column) {
    fixColumn(table, file, column, QStringLiteral("TEXT"),
              [](const QString& type) { return type != QLatin1String("TEXT"); });
}

void compactAllData(const QString& appPath) {
    scratchfiles::removeLeftovers(appPath);
    const QDir data(QDir(appPath).filePath(QStringLiteral("data")));
    const QFileInfoList files = data.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        // A copy of ours that could not be removed is no enterprise's file.
        if (scratchfiles::isDataFolderScratch(file.fileName())) continue;
        if (file.suffix().compare(QLatin1String("dat"), Qt::CaseInsensitive) == 0) CompactDataFile(file.filePath());
    }
    CompactDataFile(QDir(appPath).filePath(QStringLiteral("mfcbuild.dll")));
}

namespace {

// The columns of the invoice and staging tables whose width and type older layouts got wrong.
void upgradeInvoiceTables(const QString& file, bool stagingFirst) {
    const QStringList tables = stagingFirst ? QStringList{QStringLiteral("dkdatain"), QStringLiteral("dktemp")}
                                            : QStringList{QStringLiteral("dktemp"), QStringLiteral("dkdatain")};
    for (const QString& table : tables) {
        fixTextColumn(table, file, QStringLiteral("xfdjh"));
        fixTextColumn(table, file, QStringLiteral("nsdjh"));
    }
    for (const QString& table : tables) fixMemoColumn(table, file, QStringLiteral("mw"));
}

// The date indexes of earlier layouts lacked the index key after the date, which left a list sorted
// by entry or copy-tax date to sort a million keys itself. Checked by name at every upgrade: the
// layout number already stands for the repair of the earliest keys, which must not be skipped.
void upgradeDateIndexes(const QString& file) {
    Connection conn(QStringLiteral("con_Updata_DataBase"));
    if (!conn.open(file)) return;
    try {
        inTransaction(conn, [&] {
            conn.exec(QStringLiteral("DROP INDEX IF EXISTS dktemp_csrq"));
            conn.exec(QStringLiteral("DROP INDEX IF EXISTS dktemp_rzrq"));
            conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS dktemp_csrq_sy ON dktemp (csrq, sy)"));
            conn.exec(QStringLiteral(
                "CREATE INDEX IF NOT EXISTS dktemp_rzrq_sy ON dktemp (rzrq, sy, jg, ybs, jhjje, jhjse)"));
        });
    } catch (const DbError&) {
        // Indexes only make lists faster; a file that refuses them works as it is.
    }
    conn.close();
}

void markCurrent(const QString& file) {
    Connection conn(QStringLiteral("con_Updata_DataBase"));
    if (!conn.open(file)) return;
    try {
        if (conn.scalar(QStringLiteral("PRAGMA user_version")).toInt() < currentLayout)
            conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(currentLayout));
    } catch (const DbError&) {
        // The layout mark only saves work next time; the file itself is already usable.
    }
    conn.close();
}

}  // namespace

QString damageOf(const QString& file) {
    Connection conn(QStringLiteral("con_check"));
    if (!conn.open(file)) return conn.lastError();
    try {
        const QString report = conn.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        return report == QLatin1String("ok") ? QString() : report;
    } catch (const DbError& e) {
        return e.text();
    }
}

void upgradeTemplates(const QString& appPath) {
    const QString templateFile = QDir(appPath).filePath(QStringLiteral("mfcbuild.dll"));
    const QString systemFile = QDir(appPath).filePath(QStringLiteral("Mfcqv.dll"));
    upgradeInvoiceTables(templateFile, true);
    upgradeDateIndexes(templateFile);
    fixTextColumn(QStringLiteral("qvsys"), systemFile, QStringLiteral("nsdjh"));
    fixTextColumn(QStringLiteral("pass"), systemFile, QStringLiteral("f_pos"));
    markCurrent(templateFile);
}

void upgradeDataFile(const QString& file) {
    upgradeInvoiceTables(file, false);
    upgradeDateIndexes(file);
    markCurrent(file);
    addMonthTotals(file);
    addCodeSearch(file);
}

void addMonthTotals(const QString& file) {
    Connection conn(QStringLiteral("con_Updata_DataBase"));
    if (!conn.open(file)) return;
    try {
        MonthStatistics::upgradeTotals(conn);
    } catch (const DbError&) {
        // The totals only make the statistics faster: without them they are recounted.
    }
    conn.close();
}

void addCodeSearch(const QString& file) {
    Connection conn(QStringLiteral("con_Updata_DataBase"));
    if (!conn.open(file)) return;
    try {
        if (!codesearch::isInstalled(conn)) codesearch::install(conn);
    } catch (const DbError&) {
        // The indexes only make searches faster: without them the rows are compared one by one.
    }
    conn.close();
}

void addQvsysColumns(Connection& system) {
    struct Addition {
        const char* column;
        const char* statement;
    };
    static const Addition additions[] = {
        {"f_fpdm", "ALTER TABLE qvsys ADD COLUMN f_fpdm BIT"},
        {"f_threshold", "ALTER TABLE qvsys ADD COLUMN f_threshold INTEGER DEFAULT 128"},
        {"f_Contrast", "ALTER TABLE qvsys ADD COLUMN f_Contrast INTEGER DEFAULT 0"},
        {"f_Brightness", "ALTER TABLE qvsys ADD COLUMN f_Brightness INTEGER DEFAULT 0"},
        {"f_scan_para", "ALTER TABLE qvsys ADD COLUMN f_scan_para CHAR(1) DEFAULT '0'"},
    };
    for (const Addition& addition : additions) {
        if (declaredType(system, QStringLiteral("qvsys"), QLatin1String(addition.column)).isEmpty())
            system.exec(QLatin1String(addition.statement));
    }
}

}  // namespace dbmaintenance

namespace {

// Copying a file costs about as much as reading it; worth it only when a good share of it is free.
bool worthCompacting(Connection& conn) {
    const qint64 pages = conn.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    const qint64 free = conn.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    const qint64 pageSize = conn.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    return free > 0 && (free * 10 >= pages || free * pageSize > dbmaintenance::compactionFreeBytes);
}

}  // namespace

void CompactDataFile(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.isFile()) return;
    const QString target = scratchfiles::compactionCopy(info.absolutePath());
    bool ok = false;
    {
        Connection conn(QStringLiteral("compact"));
        if (conn.open(info.absoluteFilePath())) {
            try {
                if (!worthCompacting(conn)) return;
                conn.exec(QStringLiteral("VACUUM INTO ?"), {target});
                ok = true;
            } catch (const DbError&) {
                // Compaction is an optimisation: a file it cannot copy stays as it was.
            }
            conn.close();
        }
    }
    // The copy replaces the original in one step, and only once it is on disk, so a crash or a power cut
    // leaves either the old or the new file. Failing only on the folder's sync, the copy has already
    // replaced it; it holds the same rows, so it stays.
    if (ok) ok = partfile::putInPlace(target, info.absoluteFilePath());
    if (!ok) scratchfiles::removeDataScratch(target);
}
