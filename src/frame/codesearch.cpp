#include "codesearch.h"

#include <QSet>
#include <QStringList>

#include "connection.h"

namespace codesearch {

namespace {

const char* const columns[] = {"fpdm", "fphm"};

QString tableOf(const char* column) {
    return QStringLiteral("dktemp_%1_search").arg(QLatin1String(column));
}

const char* const triggerNames[] = {"dktemp_search_insert", "dktemp_search_delete", "dktemp_fpdm_search_update",
                                    "dktemp_fphm_search_update"};

// The rows' texts as the index took them: a contentless index forgets them, so a delete names the
// very texts it was given.
QString addRow(const char* column, const QString& row) {
    return QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3.rowid, %3.%2);")
        .arg(tableOf(column), QLatin1String(column), row);
}

QString takeRow(const char* column, const QString& row) {
    return QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', %3.rowid, %3.%2);")
        .arg(tableOf(column), QLatin1String(column), row);
}

// Sequences of three characters, each the index's unit: a row holding the text holds every one.
// A few suffice to narrow the rows to those that are worth comparing, so a long text stops there.
constexpr int maxTrigrams = 16;

QString matchExpression(const QString& text) {
    const QList<uint> codePoints = text.toUcs4();
    QStringList terms;
    QSet<QString> seen;
    for (qsizetype i = 0; i + 3 <= codePoints.size() && terms.size() < maxTrigrams; ++i) {
        const char32_t characters[3] = {codePoints.at(i), codePoints.at(i + 1), codePoints.at(i + 2)};
        const QString trigram = QString::fromUcs4(characters, 3);
        if (seen.contains(trigram)) continue;
        seen.insert(trigram);
        // A quoted string takes every character literally but the quote, which is doubled.
        terms << QLatin1Char('"') + QString(trigram).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                     QLatin1Char('"');
    }
    return terms.join(QStringLiteral(" AND "));
}

}  // namespace

bool isInstalled(Connection& conn) {
    return conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name IN (?, ?)) "
                                      "OR (type = 'trigger' AND name IN (?, ?, ?, ?))"),
                       {tableOf(columns[0]), tableOf(columns[1]), QLatin1String(triggerNames[0]),
                        QLatin1String(triggerNames[1]), QLatin1String(triggerNames[2]), QLatin1String(triggerNames[3])})
               .toInt() == 6;
}

void install(Connection& conn) {
    inTransaction(conn, [&] {
        for (const char* trigger : triggerNames) conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
        for (const char* column : columns) {
            const QString table = tableOf(column);
            conn.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
            // Trigram tokens fold case as LIKE does for ASCII (and beyond it), so the index finds
            // every row LIKE would; row ids alone (detail none) keep it small, the texts stay in dktemp.
            conn.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='', tokenize='trigram', "
                                     "detail='none', columnsize=0)")
                          .arg(table, QLatin1String(column)));
            conn.exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM dktemp")
                          .arg(table, QLatin1String(column)));
            // One segment instead of the many a bulk fill leaves: a search reads one list per trigram.
            conn.exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')").arg(table));
        }
        conn.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON dktemp BEGIN %2 %3 END")
                      .arg(QLatin1String(triggerNames[0]), addRow(columns[0], QStringLiteral("NEW")),
                           addRow(columns[1], QStringLiteral("NEW"))));
        conn.exec(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON dktemp BEGIN %2 %3 END")
                      .arg(QLatin1String(triggerNames[1]), takeRow(columns[0], QStringLiteral("OLD")),
                           takeRow(columns[1], QStringLiteral("OLD"))));
        for (int i = 0; i < 2; ++i) {
            // An update that writes a column's text back unchanged (the import does) leaves its index be.
            conn.exec(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON dktemp "
                                     "WHEN OLD.%2 IS NOT NEW.%2 COLLATE BINARY BEGIN %3 %4 END")
                          .arg(QLatin1String(triggerNames[2 + i]), QLatin1String(columns[i]),
                               takeRow(columns[i], QStringLiteral("OLD")), addRow(columns[i], QStringLiteral("NEW"))));
        }
    });
}

SqlCondition candidates(const char* column, const QString& text) {
    if (qstrcmp(column, columns[0]) != 0 && qstrcmp(column, columns[1]) != 0) return {};
    const QString match = matchExpression(text);
    if (match.isEmpty()) return {};
    const QString table = tableOf(column);
    return {QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(table), {match}};
}

}  // namespace codesearch
