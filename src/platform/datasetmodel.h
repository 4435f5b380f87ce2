#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <functional>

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

    // How a field's stored value is shown in its cells; the value itself is never changed.
    using DisplayFormat = std::function<QString(const QVariant& stored)>;

    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);
    void setColumns(const QVector<ColumnSpec>& columns);
    // The field of a column, empty past the last one.
    QString fieldOf(int column) const;
    // Cells of that field show their value through the format, under any column set later too.
    void setDisplayFormat(const QString& field, DisplayFormat format);
    DataSet* dataSet() const { return m_dataSet; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<DataSet> m_dataSet;
    QVector<ColumnSpec> m_columns;
    QHash<QString, DisplayFormat> m_formats;
};
