#include "operationlog.h"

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
    return {QStringLiteral("\"date\" >= ? AND \"date\" < ?"), {midnight(from), midnight(to.addDays(1))}};
}

void showDays(DataSet& log, const QDate& from, const QDate& to) {
    show(log, dayRange(from, to));
}

void showAll(DataSet& log) {
    show(log, {});
}

}  // namespace operationlog
