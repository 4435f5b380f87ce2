#pragma once

class QTableView;
class DataSetModel;

// The grid columns of the fields whose values have a known longest shape (invoice codes and numbers,
// index keys, tax ids) are as wide as that longest value written in its widest characters, so no
// value of such a field is cut to "…". Widths come from the shapes, never from reading rows, so a
// list of a million invoices costs no more than an empty one. Applied again whenever the grid is
// filled anew, as that may reset the columns.
void fitFixedWidthColumns(QTableView* grid, DataSetModel* model);
