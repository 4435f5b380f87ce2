#include "dataset.h"

#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "preparedstatement.h"

namespace {

// Rows fetched per round trip, and how many rows' values are kept; enough for several screens
// of a grid in both directions without holding a large table in memory.
constexpr int kBlockRows = 128;
constexpr int kMaxCachedRows = kBlockRows * 64;

QString quoted(const QString& identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString key(const QString& field) {
    return field.toLower();
}

// The old engine measured widths in characters; a character outside the BMP is one character
// though Qt stores it as two code units.
int characterCount(const QString& text) {
    int count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate()) ++count;
    return count;
}

// Row ids and row values are read from SQLite directly, through the handle of the Qt connection:
// stepping a QSqlQuery and binding a long IN list through it cost more than the rest of opening
// and scrolling a large set together.
QVector<qint64> idsOf(PreparedStatement& statement) {
    QVector<qint64> ids;
    while (statement.next()) ids.push_back(statement.id(0));
    return ids;
}

QVector<qint64> selectIds(Connection* connection, const QString& sql, const QVariantList& values) {
    PreparedStatement statement(*connection, sql, values);
    return idsOf(statement);
}

QVector<qint64> selectIds(sqlite3* db, const QString& sql, const QVariantList& values) {
    PreparedStatement statement(db, sql, values);
    return idsOf(statement);
}

// Splits "a, f(b, c) AS d, 'x,y' AS e" at the commas outside brackets and quotes.
QStringList splitTopLevel(const QString& text) {
    QStringList parts;
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << text.mid(start).trimmed();
    parts.removeAll(QString());
    return parts;
}

// Name a computed column is reached by: its alias, else the item itself.
QString extraColumnName(const QString& item) {
    static const QRegularExpression alias(QStringLiteral(R"re(\s+AS\s+(?:"([^"]+)"|\[([^\]]+)\]|(\w+))\s*$)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = alias.match(item);
    if (!match.hasMatch()) return item;
    for (int group = 1; group <= 3; ++group)
        if (!match.captured(group).isEmpty()) return match.captured(group);
    return item;
}

std::optional<bool> parseBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok) return number != 0;  // the old databases stored True as -1
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes")) return true;
    if (text == QLatin1String("false") || text == QLatin1String("no")) return false;
    return std::nullopt;
}

}  // namespace

namespace {

// A read-only connection of its own to a data file, for reading on another thread: SQLite lets it
// read beside the program's connection, which stays free for the rows on screen meanwhile.
class ReadConnection {
public:
    // cancelled, when given, stops a statement within a few thousand steps once it is set.
    explicit ReadConnection(const QString& filePath, const std::atomic<bool>* cancelled = nullptr) {
        if (sqlite3_open_v2(QFile::encodeName(filePath).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            const QString failure = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            throw DbError(failure);
        }
        sqlite3_busy_timeout(m_db, 5000);
        if (cancelled) {
            sqlite3_progress_handler(
                m_db, 4096, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
                const_cast<std::atomic<bool>*>(cancelled));
        }
    }
    ~ReadConnection() { sqlite3_close(m_db); }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// True when SQLite would read every row of table and sort them for the statement's first ones:
// no index narrows the rows, none gives their order.
bool sortsWholeTable(Connection* connection, const QString& table, const QString& sql, const QVariantList& values) {
    PreparedStatement plan(*connection, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
    bool scans = false;
    bool sorts = false;
    while (plan.next()) {
        const QString step = plan.value(3).toString();
        scans = scans || step == QLatin1String("SCAN ") + table;
        sorts = sorts || step == QLatin1String("USE TEMP B-TREE FOR ORDER BY");
    }
    return scans && sorts;
}

}  // namespace

// The ids of a whole set, read on a thread of its own. Of the data set the thread touches nothing
// but this and the notice it posts when done; the data set joins it before it reads the result or
// goes away.
struct DataSet::IdReader {
    quint64 generation = 0;
    std::atomic<bool> cancelled{false};
    QVector<qint64> ids;
    std::optional<QString> failure;
    std::thread thread;

    void read(const QString& filePath, const QString& sql, const QVariantList& values) {
        try {
            const ReadConnection db(filePath, &cancelled);
            ids = selectIds(db.handle(), sql, values);
        } catch (const DbError& error) {
            failure = error.text();
        }
    }
};

DataSet::DataSet(const QString& name, Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    setObjectName(name);
    if (m_connection) {
        connect(m_connection, &Connection::aboutToClose, this, &DataSet::close);
        connect(m_connection, &QObject::destroyed, this, [this] {
            close();
            m_connection = nullptr;
        });
    }
}

DataSet::~DataSet() {
    stopReading();
}

void DataSet::setTable(const QString& table, const QString& indexField) {
    close();
    m_table = table;
    m_where = {};
    m_orderBy = indexField;
    m_orderByIndexField = true;
    m_extraColumns.clear();
}

void DataSet::setQuery(const QString& table, const SqlCondition& where, const QString& orderBy,
                       const QString& extraColumns) {
    close();
    m_table = table;
    m_where = where;
    m_orderBy = orderBy.trimmed();
    m_orderByIndexField = false;
    m_extraColumns = extraColumns.trimmed();
}

void DataSet::addLookupField(const QString& name, const QString& keyField, const QString& lookupTable,
                             const QString& lookupKey, const QString& resultField, int size) {
    m_lookups.push_back(Lookup{name, keyField, lookupTable, lookupKey, resultField, size, {}});
    if (isActive()) loadLookups();
}

// ---- opening -------------------------------------------------------------------------------------

DataSet::Column DataSet::describe(const QString& name, const QString& declaredType) {
    Column column;
    column.name = name;
    column.type = declaredType.trimmed().toUpper();
    static const QRegularExpression sized(
        QStringLiteral(R"(^(?:N?VARCHAR|N?CHAR|CHARACTER|VARYING CHARACTER)\s*\(\s*(\d+)\s*\))"));
    const QRegularExpressionMatch match = sized.match(column.type);
    const QString base = column.type.section(QLatin1Char('('), 0, 0).trimmed();
    if (match.hasMatch()) {
        column.kind = Column::Text;
        column.size = match.captured(1).toInt();
    } else if (base == QLatin1String("REAL") || base == QLatin1String("FLOAT") || base == QLatin1String("DOUBLE") ||
               base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL") || base == QLatin1String("MONEY") ||
               base == QLatin1String("CURRENCY")) {
        column.kind = Column::Real;
    } else if (base.contains(QLatin1String("INT")) || base == QLatin1String("COUNTER") ||
               base == QLatin1String("AUTOINCREMENT")) {
        column.kind = Column::Integer;
    } else if (base == QLatin1String("BIT") || base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL") ||
               base == QLatin1String("YESNO")) {
        column.kind = Column::Bit;
    } else if (base == QLatin1String("DATETIME") || base == QLatin1String("DATE") ||
               base == QLatin1String("TIMESTAMP")) {
        column.kind = Column::DateTime;
    } else {
        column.kind = Column::Text;  // TEXT, MEMO and whatever else: unbounded text
    }
    return column;
}

void DataSet::readColumns() {
    m_columns.clear();
    m_columnOfName.clear();
    QSqlQuery info = m_connection->exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(m_table)));
    while (info.next()) m_columns.push_back(describe(info.value(1).toString(), info.value(2).toString()));
    info.finish();
    if (m_columns.isEmpty()) throw DbError(QStringLiteral("表 %1 不存在").arg(m_table));
    m_tableColumnCount = int(m_columns.size());
    for (const QString& item : splitTopLevel(m_extraColumns)) {
        Column column;
        column.name = extraColumnName(item);
        column.kind = Column::Raw;
        m_columns.push_back(column);
    }
    for (int i = int(m_columns.size()) - 1; i >= 0; --i) {
        m_columnOfName.insert(key(m_columns.at(i).name), i);
        m_columnOfName.insert(m_columns.at(i).name, i);
    }
}

QString DataSet::idQuery() const {
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoted(m_table));
    if (!m_where.isEmpty()) sql += QStringLiteral(" WHERE (%1)").arg(m_where.sql);
    return sql + QStringLiteral(" ORDER BY ") + orderClause();
}

void DataSet::loadIds() {
    m_ids = selectIds(m_connection, idQuery(), m_where.values);
}

void DataSet::loadLookups() {
    for (Lookup& lookup : m_lookups) {
        lookup.values.clear();
        Column result = describe(lookup.resultField, QString());
        QSqlQuery info = m_connection->exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(lookup.table)));
        while (info.next())
            if (info.value(1).toString().compare(lookup.resultField, Qt::CaseInsensitive) == 0)
                result = describe(lookup.resultField, info.value(2).toString());
        info.finish();
        QSqlQuery rows =
            m_connection->exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid")
                                   .arg(quoted(lookup.lookupKey), quoted(lookup.resultField), quoted(lookup.table)));
        while (rows.next()) {
            if (rows.isNull(0)) continue;
            const QString lookupKey = rows.value(0).toString();
            // Like the old lookups, the first matching row wins.
            if (!lookup.values.contains(lookupKey))
                lookup.values.insert(lookupKey, rows.isNull(1) ? QVariant() : convert(result, rows.value(1)));
        }
    }
}

void DataSet::open() {
    openWith(0);
}

void DataSet::openFirstRows(int firstRows) {
    openWith(firstRows);
}

void DataSet::openWith(int firstRows) {
    if (isActive()) close();
    if (!m_connection || !m_connection->isOpen()) throw DbError(QStringLiteral("数据库未连接"));
    if (m_table.isEmpty()) throw DbError(QStringLiteral("数据集 %1 未指定表").arg(name()));
    resetSnapshot();
    // Another connection sees only what is committed, so inside a transaction all is read here.
    const bool firstRowsOnly = firstRows > 0 && !m_connection->inTransaction();
    bool more = false;
    try {
        readColumns();
        if (firstRowsOnly) {
            // One row more than shown tells whether there is a rest to read.
            m_ids = firstIds(firstRows + 1);
            more = m_ids.size() > firstRows;
            if (more) m_ids.resize(firstRows);
        } else {
            loadIds();
        }
        loadLookups();
    } catch (...) {
        resetSnapshot();
        throw;
    }
    m_state = State::Browse;
    m_current = m_ids.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_ids.isEmpty();
    if (more) startReading();
    emit rowsReset();
    emit afterScroll();
}

QVector<qint64> DataSet::firstIds(int count) const {
    const QString sql = idQuery() + QStringLiteral(" LIMIT ?");
    const QVariantList values = m_where.values + QVariantList{count};
    if (!sortsWholeTable(m_connection, m_table, sql, values)) return selectIds(m_connection, sql, values);

    // Finding the first rows in an order without an index means reading every row, which a few
    // threads share: each reads a part of the table by rowid for the first rows of its part. The
    // first rows of the whole are among theirs, and those few SQLite then puts in order.
    //
    // Each of min and max alone is one step down the table's tree; together they would scan it.
    PreparedStatement range(
        *m_connection,
        QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(quoted(m_table)), {});
    if (!range.next() || range.value(0).isNull()) return {};
    const qint64 low = range.id(0);
    const qint64 high = range.id(1);
    const int parts = qBound(1, QThread::idealThreadCount(), 4);
    const qint64 step = (high - low) / parts + 1;
    QString partSql = QStringLiteral("SELECT rowid FROM %1 WHERE ").arg(quoted(m_table));
    if (!m_where.isEmpty()) partSql += QStringLiteral("(%1) AND ").arg(m_where.sql);
    partSql += QStringLiteral("rowid BETWEEN ? AND ? ORDER BY %1 LIMIT ?").arg(orderClause());
    const QString filePath = m_connection->filePath();
    std::vector<QVector<qint64>> found(parts);
    std::vector<std::optional<QString>> failures(parts);
    std::vector<std::thread> readers;
    for (int part = 0; part < parts; ++part) {
        const QVariantList partValues =
            m_where.values + QVariantList{low + part * step, low + (part + 1) * step - 1, count};
        readers.emplace_back([&, part, partValues] {
            try {
                const ReadConnection db(filePath);
                found[part] = selectIds(db.handle(), partSql, partValues);
            } catch (const DbError& error) {
                failures[part] = error.text();
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    for (const std::optional<QString>& failure : failures)
        if (failure) return selectIds(m_connection, sql, values);  // then all on this connection

    QVariantList candidates;
    for (const QVector<qint64>& ids : found)
        for (const qint64 id : ids) candidates << id;
    if (candidates.isEmpty()) return {};
    QStringList marks;
    marks.fill(QStringLiteral("?"), candidates.size());
    return selectIds(m_connection,
                     QStringLiteral("SELECT rowid FROM %1 WHERE rowid IN (%2) ORDER BY %3 LIMIT ?")
                         .arg(quoted(m_table), marks.join(QLatin1Char(',')), orderClause()),
                     candidates << count);
}

void DataSet::startReading() {
    auto reader = std::make_unique<IdReader>();
    reader->generation = ++m_readings;
    IdReader* const job = reader.get();
    const QString filePath = m_connection->filePath();
    const QString sql = idQuery();
    const QVariantList values = m_where.values;
    const quint64 generation = job->generation;
    DataSet* const self = this;
    job->thread = std::thread([job, filePath, sql, values, generation, self] {
        job->read(filePath, sql, values);
        // Delivered on the data set's thread, and dropped with the data set should it go first:
        // stopReading joins this thread before that, so the data set is there while this posts.
        QMetaObject::invokeMethod(
            self, [self, generation] { self->finishReading(generation); }, Qt::QueuedConnection);
    });
    m_reader = std::move(reader);
}

void DataSet::stopReading() {
    if (!m_reader) return;
    m_reader->cancelled = true;
    m_reader->thread.join();
    m_reader.reset();
}

void DataSet::finishReading(quint64 generation) {
    if (!m_reader || m_reader->generation != generation) return;  // stopped, or waited for already
    try {
        waitForIds();
    } catch (const DbError& error) {
        // Nobody to tell from here: the set keeps the rows it has.
        qWarning("%s", qUtf8Printable(error.text()));
    }
}

// Const because the whole set is the answer of const questions like recordCount; the rows read
// meanwhile were always part of the set, only not yet in place.
void DataSet::waitForIds() const {
    if (!m_reader) return;
    auto* self = const_cast<DataSet*>(this);
    const std::unique_ptr<IdReader> reader = std::move(self->m_reader);
    reader->thread.join();
    // A reading that failed (the file locked too long, say) is done again on the program's
    // connection, so the set is whole or the caller hears why.
    self->adoptIds(reader->failure ? selectIds(m_connection, idQuery(), m_where.values) : std::move(reader->ids));
}

void DataSet::adoptIds(QVector<qint64> ids) {
    const int had = int(m_ids.size());
    if (ids.size() >= had && std::equal(m_ids.cbegin(), m_ids.cend(), ids.cbegin())) {
        if (ids.size() == had) return;
        emit rowsAboutToBeAppended(had, int(ids.size()) - 1);
        m_ids = std::move(ids);
        m_positionOfId.clear();
        emit rowsAppended();
        return;
    }
    // The rows changed between the two readings: the later one holds, and the set stays on its
    // row when the row is still there.
    const qint64 currentId = currentRowId();
    m_ids = std::move(ids);
    m_positionOfId.clear();
    const int stayAt = currentId < 0 ? -1 : int(m_ids.indexOf(currentId));
    m_current = stayAt >= 0 ? stayAt : (m_ids.isEmpty() ? -1 : 0);
    m_bof = m_current <= 0;
    m_eof = m_ids.isEmpty();
    emit rowsReset();
    emit afterScroll();
}

void DataSet::close() {
    if (m_state == State::Inactive) return;
    m_state = State::Inactive;
    resetSnapshot();
    emit rowsReset();
}

void DataSet::resetSnapshot() {
    stopReading();
    m_ids.clear();
    m_positionOfId.clear();
    m_cache.clear();
    m_cacheOrder.clear();
    m_dateMemo.clear();
    m_buffer.clear();
    for (Lookup& lookup : m_lookups) lookup.values.clear();
    m_current = -1;
    m_bof = true;
    m_eof = true;
}

void DataSet::requery() {
    if (!isActive()) {
        open();
        return;
    }
    postPending();
    stopReading();  // all is read again below
    const qint64 currentId = currentRowId();
    QVector<qint64> ids;
    {
        // Read first, so a failure leaves the set as it was.
        std::swap(ids, m_ids);
        try {
            loadIds();
            loadLookups();
        } catch (...) {
            std::swap(ids, m_ids);
            throw;
        }
    }
    m_positionOfId.clear();
    m_cache.clear();
    m_cacheOrder.clear();
    const int stayAt = currentId < 0 ? -1 : int(m_ids.indexOf(currentId));
    if (m_ids.isEmpty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else if (stayAt >= 0) {
        m_current = stayAt;
        m_bof = m_eof = false;
    } else {
        m_current = 0;
        m_bof = true;
        m_eof = false;
    }
    emit rowsReset();
    emit afterScroll();
}

QString DataSet::orderClause() const {
    if (m_orderBy.isEmpty()) return QStringLiteral("rowid");
    // rowid breaks ties so equal keys keep the order they were entered in, the same on every open.
    return (m_orderByIndexField ? quoted(m_orderBy) : m_orderBy) + QStringLiteral(", rowid");
}

QString DataSet::selectList() const {
    QStringList items{QStringLiteral("rowid")};
    for (int i = 0; i < m_tableColumnCount; ++i) items << quoted(m_columns.at(i).name);
    if (!m_extraColumns.isEmpty()) items << m_extraColumns;
    return items.join(QStringLiteral(", "));
}

// ---- row values ----------------------------------------------------------------------------------

QVariant DataSet::convert(const Column& column, const QVariant& raw) const {
    if (!raw.isValid() || raw.isNull()) return {};
    switch (column.kind) {
        case Column::Text:
            return raw.toString();
        case Column::Real:
            return raw.toDouble();
        case Column::Integer:
            return raw.toInt();
        case Column::Bit: {
            const std::optional<bool> flag = parseBool(raw);
            return flag ? QVariant(*flag) : QVariant();
        }
        case Column::DateTime: {
            const QDateTime moment = dbvalue::parseDateTime(raw);
            return moment.isValid() ? QVariant(moment) : QVariant();
        }
        case Column::Raw:
            break;
    }
    return raw;
}

void DataSet::fetchBlock(int firstRow) const {
    const int start = firstRow - firstRow % kBlockRows;
    const int end = qMin(start + kBlockRows, int(m_ids.size()));
    QVariantList wanted;
    for (int row = start; row < end; ++row)
        if (!m_cache.contains(m_ids.at(row))) wanted << m_ids.at(row);
    if (wanted.isEmpty()) return;

    const qsizetype overflow = m_cache.size() + wanted.size() - kMaxCachedRows;
    if (overflow > 0) {
        // Drop the oldest quarter at once rather than one block per fetch.
        const qsizetype drop = qMin(m_cacheOrder.size(), qMax<qsizetype>(overflow, kMaxCachedRows / 4));
        for (qsizetype i = 0; i < drop; ++i) m_cache.remove(m_cacheOrder.at(i));
        m_cacheOrder.remove(0, drop);
    }

    QStringList marks;
    marks.fill(QStringLiteral("?"), wanted.size());
    PreparedStatement rows(*m_connection,
                           QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)")
                               .arg(selectList(), quoted(m_table), marks.join(QLatin1Char(','))),
                           wanted);
    const int columnCount = int(m_columns.size());
    while (rows.next()) {
        QVector<QVariant> values(columnCount);
        for (int i = 0; i < columnCount; ++i) {
            const QVariant raw = rows.value(i + 1);
            if (!raw.isValid()) continue;
            const Column& column = m_columns.at(i);
            // Dates stay as stored until asked for: building a local QDateTime asks the C library
            // for the time zone each time, far too slow for a grid full of them.
            values[i] = column.kind == Column::DateTime ? raw.toString() : convert(column, raw);
        }
        const qint64 id = rows.id(0);
        m_cache.insert(id, values);
        m_cacheOrder.push_back(id);
    }
    // A row deleted behind our back reads as empty instead of being asked for again and again.
    for (const QVariant& id : std::as_const(wanted)) {
        if (!m_cache.contains(id.toLongLong())) {
            m_cache.insert(id.toLongLong(), {});
            m_cacheOrder.push_back(id.toLongLong());
        }
    }
}

const QVector<QVariant>* DataSet::rowValues(int row) const {
    if (row < 0 || row >= m_ids.size()) return nullptr;
    const qint64 id = m_ids.at(row);
    auto found = m_cache.constFind(id);
    if (found == m_cache.constEnd()) {
        fetchBlock(row);
        found = m_cache.constFind(id);
        if (found == m_cache.constEnd()) return nullptr;
    }
    return found->isEmpty() ? nullptr : &*found;
}

int DataSet::columnIndex(const QString& field) const {
    // Names as declared are in the hash too, so the common call needs no lower-case copy.
    const auto found = m_columnOfName.constFind(field);
    return found != m_columnOfName.constEnd() ? *found : m_columnOfName.value(key(field), -1);
}

int DataSet::lookupIndex(const QString& field) const {
    for (int i = 0; i < m_lookups.size(); ++i)
        if (m_lookups.at(i).name.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void DataSet::checkField(const QString& field) const {
    if (columnIndex(field) < 0 && lookupIndex(field) < 0) throw DbError(QStringLiteral("字段 %1 不存在").arg(field));
}

void DataSet::checkActive() const {
    if (m_state == State::Inactive) throw DbError(QStringLiteral("数据集 %1 未打开").arg(name()));
}

QVariant DataSet::lookupValue(const Lookup& lookup, const QVariant& keyValue) {
    if (!keyValue.isValid() || keyValue.isNull()) return {};
    return lookup.values.value(keyValue.toString());
}

QVariant DataSet::value(const QString& field) const {
    if (!isActive()) return {};
    checkField(field);
    const int lookup = lookupIndex(field);
    if (lookup >= 0 && columnIndex(field) < 0)
        return lookupValue(m_lookups.at(lookup), value(m_lookups.at(lookup).keyField));
    if (m_state == State::Edit || m_state == State::Insert) {
        const auto pending = m_buffer.constFind(key(field));
        if (pending != m_buffer.constEnd()) return *pending;
        if (m_state == State::Insert) return {};  // not set yet: the table's default applies on post
    }
    return valueAt(m_current, field);
}

QVariant DataSet::valueAt(int row, const QString& field) const {
    if (!isActive()) return {};
    const int column = columnIndex(field);
    if (column < 0) {
        const int lookup = lookupIndex(field);
        if (lookup < 0) throw DbError(QStringLiteral("字段 %1 不存在").arg(field));
        return lookupValue(m_lookups.at(lookup), valueAt(row, m_lookups.at(lookup).keyField));
    }
    const QVector<QVariant>* values = rowValues(row);
    if (!values) return {};
    const QVariant& cached = values->at(column);
    return m_columns.at(column).kind == Column::DateTime ? storedDate(cached) : cached;
}

QVariant DataSet::storedDate(const QVariant& stored) const {
    if (!stored.isValid() || stored.isNull()) return {};
    const QString text = stored.toString();
    auto known = m_dateMemo.constFind(text);
    if (known == m_dateMemo.constEnd()) {
        // Invoice dates repeat a lot; the memo spares most conversions and is simply dropped
        // when it grows.
        if (m_dateMemo.size() >= 4096) m_dateMemo.clear();
        known = m_dateMemo.insert(text, dbvalue::parseDateTime(text));
    }
    return known->isValid() ? QVariant(*known) : QVariant();
}

QString DataSet::displayText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime moment = value.toDateTime();
            return moment.toString(moment.time() == QTime(0, 0) ? QStringLiteral("yyyy/MM/dd")
                                                                : QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        }
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        case QMetaType::Double:
        case QMetaType::Float:
            // Shortest form, as the old program showed amounts: 170, 170.5, 0.1.
            return QString::number(value.toDouble(), 'g', 15);
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return value.toString();
    }
}

QString DataSet::text(const QString& field) const {
    return displayText(value(field));
}

QString DataSet::textAt(int row, const QString& field) const {
    const int column = columnIndex(field);
    if (column >= 0 && m_columns.at(column).kind == Column::DateTime && isActive()) {
        // A date in our own stored form is turned into its display form as text, which is what a
        // grid asks for many times over; anything else goes the long way.
        const QVector<QVariant>* values = rowValues(row);
        const QString stored = values ? values->at(column).toString() : QString();
        static const QRegularExpression canonical(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"));
        if (stored.isEmpty()) return {};
        if (stored.size() == 19 && canonical.match(stored).hasMatch()) {
            QString shown = stored;
            shown[4] = shown[7] = QLatin1Char('/');
            if (shown.endsWith(QLatin1String(" 00:00:00"))) shown.truncate(10);
            return shown;
        }
    }
    return displayText(valueAt(row, field));
}

qint64 DataSet::rowIdAt(int row) const {
    return row >= 0 && row < m_ids.size() ? m_ids.at(row) : -1;
}

qint64 DataSet::currentRowId() const {
    return rowIdAt(m_current);
}

int DataSet::recordCount() const {
    waitForIds();
    return int(m_ids.size());
}

QStringList DataSet::fieldNames() const {
    QStringList names;
    for (const Column& column : m_columns) names << column.name;
    for (const Lookup& lookup : m_lookups) names << lookup.name;
    return names;
}

bool DataSet::hasField(const QString& field) const {
    return columnIndex(field) >= 0 || lookupIndex(field) >= 0;
}

int DataSet::fieldSize(const QString& field) const {
    const int column = columnIndex(field);
    if (column >= 0) return m_columns.at(column).size;
    const int lookup = lookupIndex(field);
    return lookup >= 0 ? m_lookups.at(lookup).size : 0;
}

QString DataSet::fieldType(const QString& field) const {
    const int column = columnIndex(field);
    return column >= 0 ? m_columns.at(column).type : QString();
}

bool DataSet::isBitField(const QString& field) const {
    const int column = columnIndex(field);
    return column >= 0 && m_columns.at(column).kind == Column::Bit;
}

// ---- moving --------------------------------------------------------------------------------------

void DataSet::postPending() {
    if (m_state == State::Edit || m_state == State::Insert) post();
}

void DataSet::setCurrent(int row, bool notify) {
    m_current = row;
    if (notify) emit afterScroll();
}

void DataSet::first() {
    if (!isActive()) return;
    postPending();
    // As in the old data sets: First leaves Bof set, Eof only when there is nothing.
    m_bof = true;
    m_eof = m_ids.isEmpty();
    if (!m_ids.isEmpty()) setCurrent(0, true);
}

void DataSet::last() {
    if (!isActive()) return;
    postPending();
    waitForIds();
    m_eof = true;
    m_bof = m_ids.isEmpty();
    if (!m_ids.isEmpty()) setCurrent(int(m_ids.size()) - 1, true);
}

void DataSet::next() {
    if (!isActive()) return;
    postPending();
    if (m_current + 1 >= m_ids.size()) waitForIds();
    if (m_current + 1 >= m_ids.size()) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
    setCurrent(m_current + 1, true);
}

void DataSet::prior() {
    if (!isActive()) return;
    postPending();
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
    setCurrent(m_current - 1, true);
}

void DataSet::moveTo(int row) {
    if (row >= m_ids.size()) waitForIds();
    if (!isActive() || row < 0 || row >= m_ids.size()) return;
    postPending();
    m_bof = m_eof = false;
    if (row != m_current) setCurrent(row, true);
}

int DataSet::positionOf(qint64 id) const {
    if (m_positionOfId.isEmpty() && !m_ids.isEmpty()) {
        m_positionOfId.reserve(m_ids.size());
        for (int row = 0; row < m_ids.size(); ++row) m_positionOfId.insert(m_ids.at(row), row);
    }
    return m_positionOfId.value(id, -1);
}

bool DataSet::locate(const QString& field, const QVariant& value, bool caseInsensitive) {
    if (!isActive()) return false;
    checkField(field);
    const int column = columnIndex(field);
    if (column < 0 || column >= m_tableColumnCount) return false;  // lookup fields and computed columns
    postPending();
    waitForIds();
    if (m_ids.isEmpty()) return false;

    const Column& target = m_columns.at(column);
    SqlCondition match;
    if (!value.isValid() || value.isNull()) {
        match.sql = quoted(target.name) + QStringLiteral(" IS NULL");
    } else {
        // An explicit collation on the value wins over the column's own, so a case-sensitive
        // search stays case-sensitive on a COLLATE NOCASE column.
        match.sql = quoted(target.name) + QStringLiteral(" = ?");
        if (target.kind == Column::Text)
            match.sql += caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QStringLiteral(" COLLATE BINARY");
        match.values << value;
    }
    const SqlCondition condition = m_where && match;
    // The snapshot's order is not the table's order any more once rows were appended or keys
    // edited, so the first match is the one at the lowest position, not the first SQL returns.
    const QVector<qint64> ids =
        selectIds(m_connection, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(quoted(m_table), condition.sql),
                  condition.values);
    // A few matches are looked for directly; building the id index of a large set costs more
    // than scanning it a few times, and the index is dropped whenever a row is deleted.
    const bool scan = m_positionOfId.isEmpty() && ids.size() <= 16;
    int best = -1;
    for (const qint64 id : ids) {
        const int position = scan ? int(m_ids.indexOf(id)) : positionOf(id);
        if (position >= 0 && (best < 0 || position < best)) best = position;
        if (best == 0) break;
    }
    if (best < 0) return false;
    m_bof = m_eof = false;
    setCurrent(best, true);
    return true;
}

// ---- changing ------------------------------------------------------------------------------------

void DataSet::append() {
    checkActive();
    postPending();
    m_buffer.clear();
    m_state = State::Insert;
}

void DataSet::edit() {
    checkActive();
    if (m_state != State::Browse) return;
    // As the old data sets did, editing an empty set starts a new row.
    if (m_ids.isEmpty()) {
        append();
        return;
    }
    m_buffer.clear();
    m_state = State::Edit;
}

QVariant DataSet::coerce(const Column& column, const QVariant& given) const {
    if (!given.isValid() || given.isNull()) return {};
    const QVariant value = dbvalue::toStored(given);
    // An empty text in a number or date field means no value, as typing nothing into a grid does.
    const bool blank = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
    const auto refuse = [&] {
        return DbError(QStringLiteral("“%1”不是字段 %2 的有效值").arg(given.toString(), column.name));
    };
    switch (column.kind) {
        case Column::Text:
            return value.toString();
        case Column::Real: {
            if (blank) return {};
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok) throw refuse();
            return number;
        }
        case Column::Integer: {
            if (blank) return {};
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                throw refuse();
            return int(qRound64(number));
        }
        case Column::Bit: {
            const std::optional<bool> flag = parseBool(value);
            if (!flag) throw refuse();
            return *flag;
        }
        case Column::DateTime: {
            if (blank) return {};
            const QDateTime moment = dbvalue::parseDateTime(value);
            if (!moment.isValid()) throw refuse();
            return moment;
        }
        case Column::Raw:
            break;
    }
    return value;
}

void DataSet::setValue(const QString& field, const QVariant& value) {
    checkActive();
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("数据集 %1 不在编辑状态").arg(name()));
    checkField(field);
    const int column = columnIndex(field);
    if (column < 0 || column >= m_tableColumnCount) throw DbError(QStringLiteral("字段 %1 不能修改").arg(field));
    m_buffer.insert(key(field), coerce(m_columns.at(column), value));
}

void DataSet::post() {
    checkActive();
    if (m_state == State::Browse) return;
    // The set is a snapshot: a write must not land between the rows in place and the rest.
    waitForIds();

    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_tableColumnCount; ++i) {
        const Column& column = m_columns.at(i);
        const auto pending = m_buffer.constFind(key(column.name));
        if (pending == m_buffer.constEnd()) continue;
        if (column.size > 0 && characterCount(pending->toString()) > column.size)
            throw DbError(QStringLiteral("字段 %1 的值超过 %2 个字符").arg(column.name).arg(column.size));
        names << quoted(column.name);
        values << *pending;
    }

    if (m_state == State::Edit) {
        const qint64 id = currentRowId();
        if (!names.isEmpty()) {
            QStringList assignments;
            for (const QString& name : std::as_const(names)) assignments << name + QStringLiteral(" = ?");
            QSqlQuery query = m_connection->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                                     .arg(quoted(m_table), assignments.join(QStringLiteral(", "))),
                                                 values + QVariantList{id});
            if (query.numRowsAffected() == 0) throw DbError(QStringLiteral("要修改的记录已被删除"));
        }
        m_buffer.clear();
        m_state = State::Browse;
        m_cache.remove(id);
        emit rowChanged(m_current);
        return;
    }

    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoted(m_table), names.join(QStringLiteral(", ")),
                                       QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    QSqlQuery query = m_connection->exec(sql, values);
    const qint64 id = query.lastInsertId().toLongLong();
    query.finish();
    m_buffer.clear();
    m_state = State::Browse;
    // The new row joins the end of the snapshot whatever the order, as the old static cursors did.
    m_ids.push_back(id);
    if (!m_positionOfId.isEmpty()) m_positionOfId.insert(id, int(m_ids.size()) - 1);
    m_cache.remove(id);
    m_current = int(m_ids.size()) - 1;
    m_bof = m_eof = false;
    emit rowsReset();
    emit afterScroll();
}

void DataSet::cancel() {
    if (m_state != State::Edit && m_state != State::Insert) return;
    m_buffer.clear();
    m_state = State::Browse;
}

void DataSet::remove() {
    checkActive();
    if (m_state == State::Insert) {
        cancel();  // the row being entered is not in the table yet
        return;
    }
    if (m_ids.isEmpty()) throw DbError(QStringLiteral("没有可删除的记录"));
    waitForIds();
    const qint64 id = currentRowId();
    m_connection->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_table)), {id});
    m_buffer.clear();
    m_state = State::Browse;
    m_ids.remove(m_current);
    m_positionOfId.clear();
    m_cache.remove(id);
    if (m_current >= m_ids.size()) m_current = int(m_ids.size()) - 1;
    m_bof = m_eof = m_ids.isEmpty();
    emit rowsReset();
    emit afterScroll();
}
