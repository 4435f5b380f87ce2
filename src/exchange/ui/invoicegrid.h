#pragma once

class QTableView;
class DataSetModel;

// How the grids of stored and imported invoices show their fields: amounts and taxes with two
// decimals (the stored value unchanged), and the code, number, index-key and tax-id columns as wide
// as their longest content (fitFixedWidthColumns).
void showInvoiceColumns(QTableView* grid, DataSetModel* model);
