#include "operationlog.h"

#include <algorithm>

#include "dataset.h"

namespace operationlog {

namespace {
const QString logTable = QStringLiteral("rizi");

QString midnight(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00-00-00");
}

void show(DataSet& log, const SqlCondition& where) {
    log.close();
    log.setQuery(logTable, where);
    log.open();
}
}  // namespace

SqlCondition dayRange(const QDate& from, const QDate& to) {
    // Days picked the wrong way round mean the same days.
    const QDate first = std::min(from, to);
    const QDate last = std::max(from, to);
    const QDate after = last.addDays(1);
    // The day after 9999-12-31 would be "10000-01-01", which sorts before every stamp: no stamp
    // lies past that last day, so it needs no upper bound.
    if (after.year() > 9999) return {QStringLiteral("\"date\" >= ?"), {midnight(first)}};
    return {QStringLiteral("\"date\" >= ? AND \"date\" < ?"), {midnight(first), midnight(after)}};
}

void showDays(DataSet& log, const QDate& from, const QDate& to) {
    show(log, dayRange(from, to));
}

void showAll(DataSet& log) {
    show(log, {});
}

}  // namespace operationlog
