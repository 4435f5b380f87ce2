#include "gridbinding.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <memory>

#include "dataset.h"
#include "datasetmodel.h"
#include "messageservice.h"

void bindGridToDataSet(QTableView* grid, DataSetModel* model) {
    model->setParent(grid);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);

    // Set while the grid is being moved to follow the data set, so the grid's own signal does not
    // send the data set a move it is already on.
    const auto following = std::make_shared<bool>(false);

    const auto showCurrent = [grid, model, following] {
        DataSet* dataSet = model->dataSet();
        if (!dataSet || grid->model() != model) return;
        const int row = dataSet->recNo();
        if (row < 0 || row >= model->rowCount() || model->columnCount() == 0) return;
        const QModelIndex current = grid->currentIndex();
        if (current.isValid() && current.row() == row) return;
        const QModelIndex target = model->index(row, current.isValid() ? current.column() : 0);
        *following = true;
        grid->selectionModel()->setCurrentIndex(target,
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        *following = false;
        grid->scrollTo(target);
    };

    if (DataSet* dataSet = model->dataSet()) QObject::connect(dataSet, &DataSet::afterScroll, grid, showCurrent);

    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [model, following, showCurrent](const QModelIndex& current, const QModelIndex&) {
                         DataSet* dataSet = model->dataSet();
                         if (*following || !current.isValid() || !dataSet || !dataSet->isActive()) return;
                         if (dataSet->recNo() == current.row()) return;
                         try {
                             dataSet->moveTo(current.row());
                         } catch (const DbError& error) {
                             // A pending edit could not be written, so the data set stayed: say why,
                             // as the old grids did, and put the grid back on the data set's row.
                             msg::error(applicationTitle(), error.text());
                         }
                         showCurrent();
                     });

    showCurrent();
}
