#pragma once

class QTableView;
class DataSetModel;

// How the grids of stored and imported invoices show their fields: amounts and taxes with two
// decimals (the stored value unchanged), and the code, number, index-key and tax-id columns as wide
// as their longest content. Widths come from the fields' known lengths, never from reading rows,
// so a list of a million invoices costs no more than an empty one. Applied again whenever the grid
// is filled anew, as that resets the columns.
void showInvoiceColumns(QTableView* grid, DataSetModel* model);
