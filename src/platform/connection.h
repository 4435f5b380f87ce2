#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include "dberror.h"

// One SQLite database file reached through Qt SQL, standing in for an ADO connection.
// Each Connection owns a Qt connection of a unique name; datasets attached to it close when it
// closes.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(const QString& name, QObject* parent = nullptr);
    ~Connection() override;

    QString name() const { return m_name; }
    // Opens an existing database file. False (with lastError) when the file is missing or is not
    // an SQLite database; a missing file is never created.
    bool open(const QString& filePath);
    void close();
    bool isOpen() const;
    QString filePath() const { return m_filePath; }
    QString lastError() const { return m_lastError; }
    QSqlDatabase database() const;

    // Runs one statement with bound values; throws DbError on failure. The query is positioned
    // before the first row.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {});
    // First column of the first row, or an invalid QVariant when there is no row. Throws DbError.
    QVariant scalar(const QString& sql, const QVariantList& values = {});

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }

    // Column names of a table, in order (empty when it does not exist).
    QStringList columns(const QString& table);

signals:
    void opened();
    void aboutToClose();

private:
    QString m_name;
    QString m_qtName;
    QString m_filePath;
    QString m_lastError;
    bool m_inTransaction = false;
};

// Runs body inside a transaction of conn: commits when it returns, rolls back and rethrows when
// it throws.
template <typename F>
void inTransaction(Connection& conn, F&& body) {
    conn.beginTrans();
    try {
        body();
    } catch (...) {
        conn.rollbackTrans();
        throw;
    }
    conn.commitTrans();
}

// Stored text form of dates: "yyyy-MM-dd HH:mm:ss".
namespace dbvalue {
QString dateTimeText(const QDateTime& moment);
QString dateText(const QDate& day);               // "yyyy-MM-dd 00:00:00"
QDateTime parseDateTime(const QVariant& stored);  // invalid when not a stored date
// Turns values a caller hands over into what is bound: QDate/QDateTime to text, bool to 0/1.
QVariant toStored(const QVariant& value);
}  // namespace dbvalue
