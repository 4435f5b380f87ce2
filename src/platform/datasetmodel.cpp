#include "datasetmodel.h"

#include <algorithm>

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), m_dataSet(dataSet) {
    if (!dataSet) return;
    // The data set has already changed when it says so; a reset is all a view needs to re-read.
    connect(dataSet, &DataSet::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Rows read in the background join at the end, so the view keeps its place, current row and
    // selection.
    connect(dataSet, &DataSet::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(dataSet, &DataSet::rowsAppended, this, [this] { endInsertRows(); });
    connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
        if (row < 0 || row >= rowCount() || m_columns.isEmpty()) return;
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

void DataSetModel::setColumns(const QVector<ColumnSpec>& columns) {
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

QString DataSetModel::fieldOf(int column) const {
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).field : QString();
}

void DataSetModel::setDisplayFormat(const QString& field, DisplayFormat format) {
    m_formats.insert(field, std::move(format));
    const int column =
        int(std::find_if(m_columns.cbegin(), m_columns.cend(), [&](const ColumnSpec& c) { return c.field == field; }) -
            m_columns.cbegin());
    if (column < m_columns.size() && rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_dataSet || !m_dataSet->isActive()) return 0;
    return m_dataSet->loadedCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_dataSet || index.row() >= rowCount() || index.column() >= m_columns.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole && role != Qt::CheckStateRole) return {};
    // Views call this from paint events, where an exception must not escape; a cell that cannot be
    // read (a field the set lacks, a lost database) shows empty.
    try {
        const QString& field = m_columns.at(index.column()).field;
        // A yes/no column shows as a check mark, not as a word; grids never change it in place.
        if (m_dataSet->isBitField(field)) {
            if (role == Qt::CheckStateRole)
                return m_dataSet->valueAt(index.row(), field).toBool() ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            return {};
        }
        if (role == Qt::CheckStateRole) return {};
        if (role == Qt::DisplayRole) {
            const auto format = m_formats.constFind(field);
            if (format != m_formats.cend()) return (*format)(m_dataSet->valueAt(index.row(), field));
            return m_dataSet->textAt(index.row(), field);
        }
        const QVariant value = m_dataSet->valueAt(index.row(), field);
        switch (value.typeId()) {
            case QMetaType::Double:
            case QMetaType::Int:
            case QMetaType::LongLong:
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            default:
                return {};
        }
    } catch (const DbError&) {
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size()) {
        const ColumnSpec& column = m_columns.at(section);
        return column.title.isEmpty() ? column.field : column.title;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
