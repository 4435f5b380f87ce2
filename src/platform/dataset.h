#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

#include "connection.h"
#include "sqlcondition.h"

// Stands in for the ADO tables and queries with their current row: a snapshot of the row set of
// one table (all rows, or those matching a condition, in a given order), a current row, moves,
// locate, and append/edit/post/cancel/delete on the current row.
//
// Only the row ids are held for the whole set; row values are fetched in blocks on demand, so a
// set of 100,000 rows opens and scrolls quickly. Counts and sums belong in SQL, not in loops here.
//
// Values read: text columns as QString, REAL as double, INTEGER/SMALLINT as int, BIT as bool,
// DATETIME as QDateTime, NULL as an invalid QVariant. Values written: QDate/QDateTime become the
// stored date text, bool 0/1. A text longer than its column's declared width is refused on post.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    DataSet(const QString& name, Connection* connection, QObject* parent = nullptr);
    ~DataSet() override;

    QString name() const { return objectName(); }
    Connection* connection() const { return m_connection; }

    // Table data set: every row of table, ordered by indexField (rowid when empty).
    void setTable(const QString& table, const QString& indexField = {});
    // Query data set: rows of table matching where, ordered by orderBy (SQL text of ours, e.g.
    // "sy"), plus read-only computed columns (e.g. "'01' AS bb").
    void setQuery(const QString& table, const SqlCondition& where = {}, const QString& orderBy = {},
                  const QString& extraColumns = {});
    QString table() const { return m_table; }
    SqlCondition where() const { return m_where; }
    QString orderBy() const { return m_orderBy; }

    // Lookup field: name shows resultField of the lookup table's row whose lookupKey equals this
    // row's keyField (the table is read once per open).
    void addLookupField(const QString& name, const QString& keyField, const QString& lookupTable,
                        const QString& lookupKey, const QString& resultField, int size);

    void open();  // throws DbError; moves to the first row and emits afterScroll
    // As open, but only the first firstRows rows are read in place; when the set has more, the
    // rest of its ids are read in the background on a connection of their own and join the set
    // at its end (rowsAboutToBeAppended/rowsAppended). Whatever needs the whole set before then
    // (recordCount, last, moves past the rows in place, locate, post, remove) waits for them;
    // close, requery and reopening stop the reading.
    void openFirstRows(int firstRows);
    bool isLoading() const { return m_reader != nullptr; }
    // Rows in place: all of them, unless the rest are still being read.
    int loadedCount() const { return int(m_ids.size()); }
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    // Re-reads the row set, staying on the same row when it is still there, else the first.
    void requery();

    int recordCount() const;
    // The rows still being read follow rows in place, so this never waits.
    bool isEmpty() const { return m_ids.isEmpty(); }
    int recNo() const { return m_current; }  // 0-based; -1 when empty
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    // First row, in the set's order, whose field equals value; case-insensitive compares text
    // without regard to case. Moves there and returns true; stays and returns false otherwise.
    bool locate(const QString& field, const QVariant& value, bool caseInsensitive = true);

    QVariant value(const QString& field) const;             // current row (edit buffer while editing)
    QString text(const QString& field) const;               // value as text; dates "yyyy/MM/dd[ HH:mm:ss]"; null ""
    QVariant valueAt(int row, const QString& field) const;  // stored values of a row of the set
    QString textAt(int row, const QString& field) const;
    // The text form text() gives for a value read from a data set.
    static QString displayText(const QVariant& value);
    qint64 rowIdAt(int row) const;
    qint64 currentRowId() const;

    State state() const { return m_state; }
    void append();
    void edit();
    void setValue(const QString& field, const QVariant& value);  // only in Edit or Insert
    void post();  // throws DbError; the row stays in Edit/Insert on failure
    void cancel();
    void remove();  // deletes the current row; throws DbError

    QStringList fieldNames() const;  // table columns, then extra columns, then lookup fields
    bool hasField(const QString& field) const;
    int fieldSize(const QString& field) const;      // declared width of text columns, 0 otherwise
    QString fieldType(const QString& field) const;  // declared type, upper case ("VARCHAR(20)", "REAL", ...)
    bool isBitField(const QString& field) const;    // a yes/no column (BIT and its kin)

signals:
    void afterScroll();
    // The row set changed (open, close, requery, append, delete); models reset.
    void rowsReset();
    // Values of one row changed (post of an edit).
    void rowChanged(int row);
    // The rest of the rows of openFirstRows join the set: rows first..last, appended.
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();

private:
    struct Column {
        QString name;
        QString type;  // upper case declared type
        int size = 0;
        // Raw: computed columns, whose values are handed on as SQLite gives them.
        enum Kind { Text, Real, Integer, Bit, DateTime, Raw } kind = Text;
    };
    struct Lookup {
        QString name, keyField, table, lookupKey, resultField;
        int size = 0;
        QHash<QString, QVariant> values;
    };

    struct IdReader;

    static Column describe(const QString& name, const QString& declaredType);
    void readColumns();
    QString idQuery() const;
    void loadIds();
    void openWith(int firstRows);
    QVector<qint64> firstIds(int count) const;  // the first count ids of the set in its order
    void startReading();
    void stopReading();
    void waitForIds() const;
    void finishReading(quint64 generation);
    void adoptIds(QVector<qint64> ids);
    void loadLookups();
    const QVector<QVariant>* rowValues(int row) const;  // fetches the block holding row
    void fetchBlock(int firstRow) const;
    QVariant convert(const Column& column, const QVariant& raw) const;
    QVariant coerce(const Column& column, const QVariant& given) const;  // a value handed to setValue
    QVariant storedDate(const QVariant& stored) const;                   // a cached DATETIME value as QDateTime
    static QVariant lookupValue(const Lookup& lookup, const QVariant& keyValue);
    int columnIndex(const QString& field) const;  // -1 when not a column
    int lookupIndex(const QString& field) const;  // -1 when not a lookup field
    void checkField(const QString& field) const;
    void postPending();  // before a move: writes a pending Edit/Insert
    int positionOf(qint64 id) const;
    void resetSnapshot();
    void setCurrent(int row, bool notify);
    void checkActive() const;
    QString selectList() const;
    QString orderClause() const;

    Connection* m_connection;
    QString m_table;
    QString m_orderBy;
    QString m_extraColumns;
    SqlCondition m_where;
    bool m_orderByIndexField = false;  // setTable: m_orderBy is a field name, not SQL text

    QVector<Column> m_columns;           // table columns then extra columns
    QHash<QString, int> m_columnOfName;  // lower-case name -> index in m_columns
    int m_tableColumnCount = 0;
    QVector<Lookup> m_lookups;
    QVector<qint64> m_ids;
    std::unique_ptr<IdReader> m_reader;         // reading the rest of the ids, when not all are in place
    quint64 m_readings = 0;                     // tells a finished reading's late notice from the current one
    mutable QHash<qint64, int> m_positionOfId;  // built on demand for locate
    mutable QHash<qint64, QVector<QVariant>> m_cache;
    mutable QVector<qint64> m_cacheOrder;
    mutable QHash<QString, QDateTime> m_dateMemo;

    State m_state = State::Inactive;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    QHash<QString, QVariant> m_buffer;  // pending values of Edit/Insert, by lower-case field name
};
