#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include "dataset.h"

// A grid's model over a DataSet: one column per chosen field with its title; rows are fetched
// from the data set as the view asks for them. The current row is shared through the data set
// (see bindGridToDataSet in the widgets layer).
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct ColumnSpec {
        QString field;
        QString title;
    };

    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);
    void setColumns(const QVector<ColumnSpec>& columns);
    DataSet* dataSet() const { return m_dataSet; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<DataSet> m_dataSet;
    QVector<ColumnSpec> m_columns;
};
