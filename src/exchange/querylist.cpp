#include "querylist.h"

#include <QSqlQuery>

#include "connection.h"
#include "dataset.h"
#include "messageservice.h"
#include "money.h"

namespace query {

namespace {
const QString hideCaption = QStringLiteral("查询统计");
}

void QueryList::runQuery(const Filters& filters) {
    m_filters = filterCondition(filters);
    m_hidden.clear();
}

bool QueryList::hideRow(const QString& sy) {
    if (sy.isEmpty()) return false;
    if (!msg::okCancel(hideCaption, QStringLiteral("是否移动此记录"))) return false;
    // The limit counts every hide of the window, also those a later query has brought back.
    if (m_hiddenCount >= hideLimit) {
        msg::error(hideCaption, QStringLiteral("移除操作不能超过100次"));
        return false;
    }
    ++m_hiddenCount;
    m_hidden << sy;
    return true;
}

SqlCondition QueryList::whereCondition() const {
    if (m_hidden.isEmpty()) return m_filters;
    const QString marks = QStringLiteral("?,").repeated(m_hidden.size()).chopped(1);
    QVariantList keys;
    for (const QString& sy : m_hidden) keys << sy;
    return m_filters && SqlCondition{QStringLiteral("sy NOT IN (%1)").arg(marks), keys};
}

SqlCondition QueryList::listCondition() const {
    return whereCondition() && classCondition(m_class);
}

void QueryList::show(DataSet& invoices) const {
    invoices.close();
    invoices.setQuery(QStringLiteral("dktemp"), listCondition(), orderBy());
    invoices.open();
}

QString Totals::amountText() const {
    return money::formatFen(amountFen);
}

QString Totals::taxText() const {
    return money::formatFen(taxFen);
}

Totals totalsOf(Connection& conn, const SqlCondition& list) {
    QString sql = QStringLiteral("SELECT count(*), total(jhjje), total(jhjse) FROM dktemp");
    if (!list.isEmpty()) sql += QStringLiteral(" WHERE (%1)").arg(list.sql);
    QSqlQuery q = conn.exec(sql, list.values);
    Totals t;
    if (!q.next()) return t;
    t.count = q.value(0).toInt();
    t.amountFen = money::fenOfYuan(q.value(1).toDouble());
    t.taxFen = money::fenOfYuan(q.value(2).toDouble());
    return t;
}

}  // namespace query
