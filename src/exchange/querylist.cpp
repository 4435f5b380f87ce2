#include "querylist.h"

#include <QSqlQuery>

#include "connection.h"
#include "dataset.h"
#include "messageservice.h"
#include "money.h"
#include "monthstatistics.h"

namespace query {

namespace {
const QString hideCaption = QStringLiteral("查询统计");
}

void QueryList::runQuery(const Filters& filters, TextLookup lookup) {
    m_filters = filterCondition(filters, lookup);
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
    // Ordering a whole large list by a column without an index takes SQLite longer than a click
    // may: the first screens come at once, the rest follow.
    invoices.openFirstRows(firstRowsShown);
}

QString Totals::amountText() const {
    return money::formatFen(amountFen);
}

QString Totals::taxText() const {
    return money::formatFen(taxFen);
}

namespace {

Totals countedOver(Connection& conn, const SqlCondition& rows) {
    QString sql = QStringLiteral("SELECT count(*), total(jhjje), total(jhjse) FROM dktemp");
    if (!rows.isEmpty()) sql += QStringLiteral(" WHERE (%1)").arg(rows.sql);
    QSqlQuery q = conn.exec(sql, rows.values);
    Totals t;
    if (!q.next()) return t;
    t.count = q.value(0).toInt();
    t.amountFen = money::fenOfYuan(q.value(1).toDouble());
    t.taxFen = money::fenOfYuan(q.value(2).toDouble());
    return t;
}

// The running totals keep, in fen, every row that has an entry date, grouped by it and by the
// result code; the few rows without an entry date are counted here. A sum of a million rows
// becomes one of a few thousand groups.
Totals fromRunningTotals(Connection& conn, ResultClass resultClass) {
    const SqlCondition ofClass = classCondition(resultClass);
    QString sql = QStringLiteral("SELECT sum(n), sum(jhjje), sum(jhjse) FROM dktemp_totals");
    if (!ofClass.isEmpty()) sql += QStringLiteral(" WHERE ") + ofClass.sql;
    QSqlQuery q = conn.exec(sql, ofClass.values);
    Totals t = countedOver(conn, SqlCondition{QStringLiteral("rzrq IS NULL"), {}} && ofClass);
    if (!q.next()) return t;
    t.count += int(q.value(0).toLongLong());
    t.amountFen += q.value(1).toLongLong();
    t.taxFen += q.value(2).toLongLong();
    return t;
}

}  // namespace

Totals totalsOf(Connection& conn, const QueryList& list) {
    if (list.whereCondition().isEmpty() && MonthStatistics::hasTotals(conn))
        return fromRunningTotals(conn, list.resultClass());
    return countedOver(conn, list.listCondition());
}

}  // namespace query
