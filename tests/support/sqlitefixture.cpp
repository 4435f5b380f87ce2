#include "sqlitefixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

template <typename F>
auto withDatabase(const QString& path, F&& body) {
    const QString name = QUuid::createUuid().toString();
    auto result = [&] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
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
        if (!q.exec() || !q.next()) return QVariant();
        return q.value(0);
    });
}
