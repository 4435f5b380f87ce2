/*
 * Runs SQL on a SQLite file through a throwaway connection, either to build a fixture database or
 * to read one value back. The month-total helpers use the one-value path to render a data file's
 * kept totals and a fresh count of its invoices as comparable text.
 */
#include "sqlitefixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

template <typename F>
auto withDatabase(const QString& path, F&& body) {
    // A fresh unique name keeps each call's connection apart from any other.
    const QString name = QUuid::createUuid().toString();
    // The database handle lives only inside this lambda, so it is gone before removeDatabase;
    // otherwise Qt reports the connection as still in use.
    auto result = [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The open result is not checked; a failed open shows up as a failed statement or an empty
        // result.
        db.open();
        return body(db);
    }();
    QSqlDatabase::removeDatabase(name);
    return result;
}

}  // namespace

bool makeSqliteFile(const QString& path, const QStringList& statements) {
    return withDatabase(path, [&](QSqlDatabase& db) {
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                qWarning("fixture statement failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                // Stops at the first failing statement, and earlier statements stay applied.
                return false;
            }
        }
        return true;
    });
}

QVariant sqliteScalar(const QString& path, const QString& sql, const QVariantList& values) {
    return withDatabase(path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        // A failed statement or no row gives an invalid QVariant, which groups turns into an empty
        // string.
        if (!q.exec() || !q.next()) return QVariant();
        return q.value(0);
    });
}

namespace {

QString groups(const QString& path, const QString& source) {
    // Joins one line per group with newlines, in key order, so two sources with the same groups
    // give the same text.
    return sqliteScalar(path,
                        QStringLiteral("SELECT group_concat(line, char(10)) FROM (SELECT rzrq || '|' || jg || '|' "
                                       "|| ybs || '|' || n || '|' || jhjje || '|' || jhjse AS line FROM (%1) "
                                       "ORDER BY rzrq, jg, ybs)")
                            .arg(source))
        .toString();
}

}  // namespace

QString keptMonthTotals(const QString& path) {
    return groups(path, QStringLiteral("SELECT * FROM dktemp_totals"));
}

QString countedMonthTotals(const QString& path) {
    // Converts amounts to whole fen: 12.34 becomes 1234, and a null amount counts as 0.
    const QString fen = QStringLiteral("sum(CAST(round(coalesce(%1, 0) * 100) AS INTEGER))");
    return groups(path,
                  QStringLiteral("SELECT rzrq, coalesce(jg, '') AS jg, coalesce(ybs = 1, 0) AS ybs, count(*) AS "
                                 "n, %1 AS jhjje, %2 AS jhjse FROM dktemp WHERE rzrq IS NOT NULL GROUP BY 1, 2, 3")
                      .arg(fen.arg(QStringLiteral("jhjje")), fen.arg(QStringLiteral("jhjse"))));
}
