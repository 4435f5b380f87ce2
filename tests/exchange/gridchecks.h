#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QStyle>
#include <QTableView>

// The text a grid's cell shows.
inline QString shownText(const QTableView* grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}

// The column of the grid that shows the field (by its title), or -1.
inline int columnTitled(const QTableView* grid, const QString& title) {
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString().trimmed() == title) return c;
    return -1;
}

// The cell's text fits its column with the delegate's margin on either side: nothing is cut to "…".
// A cell is its column less the grid line, which the grid draws on the column's right edge.
inline void expectShownInFull(const QTableView* grid, int row, int column) {
    const QString text = shownText(grid, row, column);
    ASSERT_FALSE(text.isEmpty()) << "column " << column;
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int gridLine = grid->showGrid() ? 1 : 0;
    EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(text) + 2 * margin + gridLine)
        << text.toStdString() << " in column " << column;
}
