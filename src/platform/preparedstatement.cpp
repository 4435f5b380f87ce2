/*
 * Wraps one SQLite statement prepared on a raw sqlite3 handle, taken either from a Connection's Qt
 * driver or given directly. The constructors prepare the statement, and those taking values also
 * bind them all at once. After that, next steps through rows, while id, value and isNull read
 * columns of the current row. run steps to the end and resets. Every SQLite failure goes through
 * fail, which throws DbError with the handle's message, and the destructor finalizes the
 * statement.
 */
#include "preparedstatement.h"

#include <sqlite3.h>

#include <QSqlDriver>

PreparedStatement::PreparedStatement(Connection& connection, const QString& sql) {
    // The driver may be absent. Only a handle whose type name is "sqlite3*" comes from the SQLite
    // driver, so any other connection is refused here.
    const QVariant handle = connection.database().driver() ? connection.database().driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("数据库连接不是 SQLite 连接"));
    // The QVariant holds the sqlite3 pointer itself, so its data is read as a pointer to that
    // pointer. The handle stays the connection's and is never closed here.
    m_db = *static_cast<sqlite3* const*>(handle.constData());
    prepare(sql);
}

PreparedStatement::PreparedStatement(Connection& connection, const QString& sql, const QVariantList& values)
    : PreparedStatement(connection, sql) {
    // The delegated constructor has completed by now, so if binding throws, the destructor still
    // finalizes the prepared statement.
    bindAll(sql, values);
}

PreparedStatement::PreparedStatement(sqlite3* db, const QString& sql) : m_db(db) {
    prepare(sql);
}

// Delegating, so the statement is finalized also when a value cannot be bound.
PreparedStatement::PreparedStatement(sqlite3* db, const QString& sql, const QVariantList& values)
    : PreparedStatement(db, sql) {
    bindAll(sql, values);
}

void PreparedStatement::prepare(const QString& sql) {
    if (!m_db) throw DbError(QStringLiteral("数据库未连接"));
    const QByteArray text = sql.toUtf8();
    // The byte length is passed along, and with no tail pointer only the first statement in the
    // text is compiled.
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) fail();
}

void PreparedStatement::bindAll(const QString& sql, const QVariantList& values) {
    // For example, "a = ? AND b = ?" needs exactly two values; one or three throws, with the SQL
    // in the message.
    if (sqlite3_bind_parameter_count(m_stmt) != values.size())
        throw DbError(QStringLiteral("条件的参数个数不符：%1").arg(sql));
    // SQLite parameters count from 1, so values[0] goes to parameter 1.
    for (int i = 0; i < values.size(); ++i) bind(i + 1, values.at(i));
}

PreparedStatement::~PreparedStatement() {
    // Finalizing a null statement, as after a failed prepare, does nothing.
    sqlite3_finalize(m_stmt);
}

void PreparedStatement::fail() const {
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void PreparedStatement::bind(int index, const QVariant& given) {
    const QVariant value = dbvalue::toStored(given);
    int rc = SQLITE_OK;
    // An invalid or null value, after conversion, becomes SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                // All the listed integer types are widened to 64 bits.
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array is gone once
                // this block ends.
                rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Any other type, QString included, is bound as its toString text in UTF-8.
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
        }
    }
    if (rc != SQLITE_OK) fail();
}

void PreparedStatement::bindText(int index, const QString& text) {
    // An empty QString may give no usable pointer, and a null pointer would bind NULL; a static
    // empty array keeps the value ''.
    static const char16_t empty[] = u"";
    const void* units = text.isEmpty() ? static_cast<const void*>(empty) : static_cast<const void*>(text.utf16());
    // The length is in bytes, two per UTF-16 unit: "abc" gives 6.
    if (sqlite3_bind_text16(m_stmt, index, units, int(text.size() * 2), SQLITE_TRANSIENT) != SQLITE_OK) fail();
}

void PreparedStatement::bindId(int index, qint64 id) {
    if (sqlite3_bind_int64(m_stmt, index, id) != SQLITE_OK) fail();
}

bool PreparedStatement::next() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    // Any result other than a row or the end is an error and throws.
    if (rc != SQLITE_DONE) fail();
    return false;
}

void PreparedStatement::run() {
    while (next()) {
    }
    // Resetting after the last step lets the statement run again with the same bound values.
    reset();
}

void PreparedStatement::reset() {
    // The error of a failed step was thrown already; reset repeats it and is no news here.
    sqlite3_reset(m_stmt);
}

qint64 PreparedStatement::id(int column) const {
    // A NULL column reads as 0; use isNull to tell them apart.
    return sqlite3_column_int64(m_stmt, column);
}

bool PreparedStatement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QVariant PreparedStatement::value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(m_stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, column);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
            // The byte count is asked for after the text, so it counts the UTF-8 bytes just
            // returned.
            return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
            return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
        }
        default:
            // NULL comes back as an invalid QVariant.
            return {};
    }
}
