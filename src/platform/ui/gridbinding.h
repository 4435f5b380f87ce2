#pragma once

class QTableView;
class DataSet;
class DataSetModel;

// Puts a model of the data set under the grid and keeps the grid's current row and the data set's
// current row the same in both directions. The model is owned by the grid.
void bindGridToDataSet(QTableView* grid, DataSetModel* model);

// The grid's find dialog: Ctrl+F asks for a text and moves to the next row (after the current one,
// wrapping round) with a cell that contains it, without regard to case. For the short lists that
// offer it; a long list is searched in SQL instead.
void addGridFind(QTableView* grid);
