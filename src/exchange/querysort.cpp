/*
 * Holds the grid's column table and the query list's sort state. click toggles the direction when
 * the same column is clicked again and starts ascending on a new one. orderBy turns the state into
 * ORDER BY text, and title marks the sorted column's heading with an arrow. Field names come only
 * from this table, so the ORDER BY never carries typed text.
 */
#include "querysort.h"

namespace query {

const QVector<GridColumn>& gridColumns() {
    // The third member says whether a column can be sorted. jgmc and mw cannot, so clicks on them
    // change nothing.
    static const QVector<GridColumn> columns = {
        {"rzrq", QStringLiteral("入帐日期"), true},    {"sy", QStringLiteral("  索引  "), true},
        {"jgmc", QStringLiteral("认证结果"), false},   {"rq", QStringLiteral("认证日期"), true},
        {"kprq", QStringLiteral("开票日期"), true},    {"fpdm", QStringLiteral("发票代码"), true},
        {"fphm", QStringLiteral("发票号码"), true},    {"xfdjh", QStringLiteral("销方登记号"), true},
        {"nsdjh", QStringLiteral("购方登记号"), true}, {"jhjje", QStringLiteral("合计金额"), true},
        {"jhjse", QStringLiteral("合计税额"), true},   {"dklb", QStringLiteral("抵扣类别"), true},
        {"csrq", QStringLiteral("抄税日期"), true},    {"mw", QStringLiteral("密文"), false},
        {"sl", QStringLiteral("  税率  "), true},      {"dnbh", QStringLiteral("电脑编号"), true},
    };
    return columns;
}

bool SortState::click(int column) {
    if (column < 0 || column >= gridColumns().size() || !gridColumns().at(column).sortable) return false;
    // Clicking one column three times gives ascending, descending, then ascending again. Switching
    // to another column always starts ascending.
    m_descending = column == m_column && !m_descending;
    m_column = column;
    return true;
}

QString SortState::orderBy() const {
    const QString field = QLatin1String(gridColumns().at(m_column).field);
    QString order = field + (m_descending ? QStringLiteral(" DESC") : QString());
    // sy breaks ties, always ascending, except when sy is itself the sort column.
    if (m_column != indexKeyColumn) order += QStringLiteral(", sy");
    return order;
}

QString SortState::title(int column) const {
    if (column < 0 || column >= gridColumns().size()) return {};
    const QString plain = gridColumns().at(column).title;
    if (column != m_column) return plain;
    // The arrow shows the direction only on the sorted column's title.
    return plain + (m_descending ? QStringLiteral(" ↓") : QStringLiteral(" ↑"));
}

}  // namespace query
