#pragma once

#include <QString>
#include <QVector>

// The query grid's columns and the sort by a click on a column title.
namespace query {

struct GridColumn {
    const char* field;
    QString title;  // without a sort mark
    bool sortable;  // the result name and the cipher text are not
};

// The grid's sixteen columns in order.
const QVector<GridColumn>& gridColumns();
constexpr int indexKeyColumn = 1;

// Which column the list is sorted by and which way. At first the index key, ascending.
class SortState {
public:
    // A click on a column's title: another column sorts ascending, the sorted one turns round.
    // False, and nothing changes, for a column that does not sort.
    bool click(int column);

    int column() const { return m_column; }
    bool descending() const { return m_descending; }
    // The order of the list over whole columns; equal values follow the index key.
    QString orderBy() const;
    // The column's title as the grid shows it: the sorted column's carries " ↑" or " ↓".
    QString title(int column) const;

private:
    int m_column = indexKeyColumn;
    bool m_descending = false;
};

}  // namespace query
