#include "fixedwidthcolumns.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "datasetmodel.h"

namespace {

// A tax id has up to 20 characters of 0-9 and A-Z, and W takes the most room of them.
const char widestTaxId[] = "WWWWWWWWWWWWWWWWWWWW";

// The longest content of each fixed-length field, as a sample of its widest characters: the code
// has 10 or 12 digits, the index key two day/hour letters among its digits.
struct FixedWidthField {
    const char* field;
    const char* longest;
};
const FixedWidthField fixedWidthFields[] = {
    {"fpdm", "000000000000"}, {"fphm", "00000000"},   {"sy", "0000000000MM0000"},
    {"xfdjh", widestTaxId},   {"nsdjh", widestTaxId},
};

void sizeColumns(QTableView* grid, const DataSetModel* model) {
    QHeaderView* header = grid->horizontalHeader();
    // The room a cell gives its text: the item delegate's margin on either side and the grid line.
    const int textMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int padding = 2 * textMargin + 4;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString field = model->fieldOf(column);
        for (const FixedWidthField& fixed : fixedWidthFields) {
            if (field != QLatin1String(fixed.field)) continue;
            const int content = grid->fontMetrics().horizontalAdvance(QLatin1String(fixed.longest)) + padding;
            grid->setColumnWidth(column, std::max(content, header->sectionSizeHint(column)));
        }
    }
}

}  // namespace

void fitFixedWidthColumns(QTableView* grid, DataSetModel* model) {
    sizeColumns(grid, model);
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [grid, model] { sizeColumns(grid, model); });
}
