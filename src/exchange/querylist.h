#pragma once

#include <QString>
#include <QStringList>

#include "querycondition.h"
#include "querysort.h"
#include "sqlcondition.h"

class Connection;
class DataSet;

// The query window's list: the condition of the last query, the rows hidden since, the result
// class and the sort. The window shows the list in the shared invoice result set and hands its
// condition to the export window and, when it closes, to the print preview.
namespace query {

// Rows one window may hide in its whole life.
constexpr int hideLimit = 100;
// Rows of a list in place as soon as it is shown; the rest are read in the background.
constexpr int firstRowsShown = 500;

class QueryList {
public:
    // 查询: the list becomes the filters' rows; hidden rows come back, the class and sort stay.
    void runQuery(const Filters& filters, TextLookup lookup = TextLookup::EveryRow);
    void setResultClass(ResultClass resultClass) { m_class = resultClass; }
    ResultClass resultClass() const { return m_class; }

    // 移去: asks, then hides the row of that index key unless the window has hidden its limit.
    // True when the list changed and is to be shown again; nothing happens for an empty key.
    bool hideRow(const QString& sy);
    int hiddenCount() const { return m_hiddenCount; }

    // A click on a column title; true when the order changed.
    bool sortBy(int column) { return m_sort.click(column); }
    const SortState& sort() const { return m_sort; }
    QString orderBy() const { return m_sort.orderBy(); }

    // The filters and the hidden rows, without the class: what the export window selects in.
    SqlCondition whereCondition() const;
    // The rows listed: the filters, the hidden rows and the class.
    SqlCondition listCondition() const;

    // Puts the list into the invoice result set and opens it, its first rows at once and a long
    // list's rest in the background (see DataSet::openFirstRows). Throws DbError.
    void show(DataSet& invoices) const;

private:
    SqlCondition m_filters;
    QStringList m_hidden;
    int m_hiddenCount = 0;
    ResultClass m_class = ResultClass::All;
    SortState m_sort;
};

// SumFamt: count and sums of a list, as the labels under the grid show them.
struct Totals {
    int count = 0;
    qint64 amountFen = 0;
    qint64 taxFen = 0;

    QString countText() const { return QString::number(count); }
    QString amountText() const;
    QString taxText() const;
};
// Counted and summed in SQL. A list of every row or of one class takes them from the data file's
// running totals when it keeps them, which hold the same sums to the fen while stored amounts are
// whole fen, as the program writes them. Throws DbError.
Totals totalsOf(Connection& conn, const QueryList& list);

}  // namespace query
