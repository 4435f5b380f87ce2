#include "connection.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

namespace {

// Qt keeps connections in a process-wide registry by name; two Connections named alike (two
// windows on the same database) must not share or replace each other's Qt connection.
QAtomicInt connectionCounter;

QString errorText(const QSqlError& error) {
    const QString database = error.databaseText().trimmed();
    const QString text = database.isEmpty() ? error.text().trimmed() : database;
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    return known ? databaseErrorText(code, text) : text;
}

QString quoted(const QString& identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

}  // namespace

Connection::Connection(const QString& name, QObject* parent)
    : QObject(parent),
      m_name(name),
      m_qtName(name + QLatin1Char('#') + QString::number(connectionCounter.fetchAndAddRelaxed(1) + 1)) {
    setObjectName(name);
}

Connection::~Connection() {
    close();
}

bool Connection::open(const QString& filePath) {
    close();
    m_lastError.clear();
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile()) {
        m_lastError = QStringLiteral("数据库文件 %1 不存在").arg(filePath);
        return false;
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_qtName);
        // mode=rw: should the file vanish between the check above and this open, SQLite fails
        // instead of quietly creating an empty database in its place.
        QUrl uri = QUrl::fromLocalFile(info.absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            m_lastError = errorText(db.lastError());
        } else {
            // SQLite reads the header only on the first statement; a file that is not a database
            // opens fine and fails here with "file is not a database".
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                m_lastError = errorText(probe.lastError());
            } else {
                ok = true;
            }
            probe.finish();
        }
        if (!ok) db.close();
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(m_qtName);
        return false;
    }
    m_filePath = filePath;
    emit opened();
    return true;
}

void Connection::close() {
    if (!QSqlDatabase::contains(m_qtName)) return;
    // Datasets let go of the connection first.
    emit aboutToClose();
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        if (m_inTransaction) db.rollback();
        db.close();
    }
    m_inTransaction = false;
    QSqlDatabase::removeDatabase(m_qtName);
    m_filePath.clear();
}

bool Connection::isOpen() const {
    return QSqlDatabase::contains(m_qtName) && QSqlDatabase::database(m_qtName, false).isOpen();
}

QSqlDatabase Connection::database() const {
    return QSqlDatabase::database(m_qtName, false);
}

QSqlQuery Connection::exec(const QString& sql, const QVariantList& values) {
    if (!isOpen()) throw DbError(QStringLiteral("数据库未连接"));
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) throw DbError(errorText(query.lastError()));
    for (const QVariant& value : values) query.addBindValue(dbvalue::toStored(value));
    if (!query.exec()) throw DbError(errorText(query.lastError()));
    return query;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

void Connection::beginTrans() {
    if (!isOpen()) throw DbError(QStringLiteral("数据库未连接"));
    QSqlDatabase db = database();
    if (!db.transaction()) throw DbError(errorText(db.lastError()));
    m_inTransaction = true;
}

void Connection::commitTrans() {
    QSqlDatabase db = database();
    if (!db.commit()) {
        // The busy timeout has already been waited out; leaving the transaction open would hold
        // the lock and make every later statement part of a transaction nobody ends.
        const QString text = errorText(db.lastError());
        db.rollback();
        m_inTransaction = false;
        throw DbError(text);
    }
    m_inTransaction = false;
}

void Connection::rollbackTrans() {
    if (isOpen()) database().rollback();
    m_inTransaction = false;
}

QStringList Connection::columns(const QString& table) {
    QStringList names;
    QSqlQuery query = exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (query.next()) names << query.value(1).toString();
    return names;
}

namespace dbvalue {

QString dateTimeText(const QDateTime& moment) {
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dateText(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QDateTime parseDateTime(const QVariant& stored) {
    if (stored.isNull()) return {};
    switch (stored.typeId()) {
        case QMetaType::QDateTime:
            return stored.toDateTime();
        case QMetaType::QDate:
            return stored.toDate().startOfDay();
        default:
            break;
    }
    // Rows written by us hold "yyyy-MM-dd HH:mm:ss"; rows carried over from the old databases may
    // hold a bare date or slashes.
    QString text = stored.toString().trimmed();
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    static const char* const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-M-d H:m:s",
                                          "yyyy-M-d"};
    for (const char* format : formats) {
        const QDateTime moment = QDateTime::fromString(text, QLatin1String(format));
        if (moment.isValid()) return moment;
    }
    return {};
}

QVariant toStored(const QVariant& value) {
    if (!value.isValid()) return {};
    switch (value.typeId()) {
        case QMetaType::QDate:
            return value.isNull() ? QVariant() : QVariant(dateText(value.toDate()));
        case QMetaType::QDateTime:
            return value.isNull() ? QVariant() : QVariant(dateTimeText(value.toDateTime()));
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        default:
            return value;
    }
}

}  // namespace dbvalue
