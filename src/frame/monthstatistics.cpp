#include "monthstatistics.h"

#include <QSqlQuery>

#include "connection.h"
#include "money.h"

MonthStatistics MonthStatistics::compute(Connection& conn, const QDate& today) {
    const QDate first(today.year(), today.month(), 1);
    QSqlQuery q = conn.exec(
        QStringLiteral(
            "SELECT count(*), total(jhjje), total(jhjse), "
            "sum(jg = '02'), total(CASE WHEN jg = '02' THEN jhjje END), total(CASE WHEN jg = '02' THEN jhjse END), "
            "sum(ybs = 1), total(CASE WHEN ybs = 1 THEN jhjje END), total(CASE WHEN ybs = 1 THEN jhjse END), "
            "sum(jg IN ('00', '01')), total(CASE WHEN jg IN ('00', '01') THEN jhjje END), "
            "total(CASE WHEN jg IN ('00', '01') THEN jhjse END), "
            "sum(jg = '06'), total(CASE WHEN jg = '06' THEN jhjje END), total(CASE WHEN jg = '06' THEN jhjse END), "
            "sum(rzrq >= ? AND rzrq < ?) "
            "FROM dktemp WHERE rzrq >= ? AND rzrq < ?"),
        {dbvalue::dateText(today), dbvalue::dateText(today.addDays(1)), dbvalue::dateText(first),
         dbvalue::dateText(first.addMonths(1))});
    MonthStatistics s;
    if (!q.next()) return s;
    Row* rows[] = {&s.entered, &s.notPassed, &s.submitted, &s.passed, &s.awaiting};
    for (int i = 0; i < 5; ++i) {
        rows[i]->count = q.value(i * 3).toInt();
        rows[i]->amount = q.value(i * 3 + 1).toDouble();
        rows[i]->tax = q.value(i * 3 + 2).toDouble();
    }
    s.enteredToday = q.value(15).toInt();
    return s;
}

QString MonthStatistics::money(double value) {
    return ::money::formatFen(::money::fenOfYuan(value));
}
