#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "connection.h"

struct sqlite3;
struct sqlite3_stmt;

// One statement prepared on the SQLite handle of a Connection and stepped directly. Stepping a
// QSqlQuery costs more than SQLite's own work when a statement runs once for each of many
// thousands of rows, or returns that many; this one is prepared once and run again with new
// values. It takes part in whatever transaction the connection has open.
//
// Values read come as SQLite holds them: integer as qlonglong, real as double, text as QString,
// blob as QByteArray, NULL as an invalid QVariant. Throws DbError on any failure.
class PreparedStatement {
public:
    PreparedStatement(Connection& connection, const QString& sql);
    // Prepared and bound at once; the values must be as many as the statement's parameters.
    PreparedStatement(Connection& connection, const QString& sql, const QVariantList& values);
    // The same on a handle of its own, such as a reading thread's connection.
    PreparedStatement(sqlite3* db, const QString& sql, const QVariantList& values);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Parameters count from 1. A value is bound as the data layer stores it (dbvalue::toStored).
    void bind(int index, const QVariant& value);
    // Text is bound as text even when empty or null: an empty value is '' in the file, never NULL.
    void bindText(int index, const QString& text);
    void bindId(int index, qint64 id);

    // The next row; false when there is none left.
    bool next();
    // Runs a statement that returns no rows, and makes it ready to run again (bound values stay).
    void run();
    // Ready to run again from the start; bound values stay.
    void reset();

    qint64 id(int column) const;
    QVariant value(int column) const;
    bool isNull(int column) const;

private:
    PreparedStatement(sqlite3* db, const QString& sql);
    void prepare(const QString& sql);
    void bindAll(const QString& sql, const QVariantList& values);
    [[noreturn]] void fail() const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};
