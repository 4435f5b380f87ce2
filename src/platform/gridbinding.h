#pragma once

class QTableView;
class DataSet;
class DataSetModel;

// Puts a model of the data set under the grid and keeps the grid's current row and the data set's
// current row the same in both directions. The model is owned by the grid.
void bindGridToDataSet(QTableView* grid, DataSetModel* model);
