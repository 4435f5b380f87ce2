#include "invoicegrid.h"

#include "datasetmodel.h"
#include "fixedwidthcolumns.h"
#include "money.h"

namespace {

const char* const moneyFields[] = {"jhjje", "jhjse"};

QString moneyText(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return {};
    bool number = false;
    const double yuan = stored.toDouble(&number);
    // Text that is no number is shown as it is, not as 0.00.
    return number ? money::formatFen(money::fenOfYuan(yuan)) : stored.toString();
}

}  // namespace

void showInvoiceColumns(QTableView* grid, DataSetModel* model) {
    for (const char* field : moneyFields) model->setDisplayFormat(QLatin1String(field), moneyText);
    fitFixedWidthColumns(grid, model);
}
