#include "gridbinding.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <memory>

#include "dataset.h"
#include "datasetmodel.h"
#include "messageservice.h"
#include "silentabort.h"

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

namespace {

void findInGrid(QTableView* grid) {
    QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount() == 0) return;
    const auto text =
        MessageService::instance().inputBox(QStringLiteral("查找"), QStringLiteral("查找内容:"), QString(), false);
    if (!text || text->isEmpty()) return;
    const int rows = model->rowCount();
    const int start = grid->currentIndex().isValid() ? grid->currentIndex().row() + 1 : 0;
    for (int i = 0; i < rows; ++i) {
        const int row = (start + i) % rows;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            if (model->data(cell).toString().contains(*text, Qt::CaseInsensitive)) {
                grid->setCurrentIndex(cell);
                return;
            }
        }
    }
    msg::info(QStringLiteral("查找"), QStringLiteral("没有找到“%1”").arg(*text));
}

// Ctrl+F on the grid itself, whether or not its window is the active one.
class GridFindKey : public QObject {
public:
    explicit GridFindKey(QTableView* grid) : QObject(grid), m_grid(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Find)) {
            runGuarded([this] { findInGrid(m_grid); });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_grid;
};

}  // namespace

void addGridFind(QTableView* grid) {
    grid->installEventFilter(new GridFindKey(grid));
}
