/*
 * Builds the SQL condition of the export selection from a period, the query window's condition or
 * the only-new choice, and a mode of results; opens a data set on it, and counts and sums the rows
 * of any condition. Period turns a tax month into its export dates and converts to and from the
 * "yyyy/MM/dd" texts. A separate check warns while staged rows in dkdatain remain.
 */
#include "exportselection.h"

#include <QSqlQuery>

#include "connection.h"
#include "dataset.h"
#include "messageservice.h"
#include "money.h"

namespace exportselection {

namespace {
const QString periodFormat = QStringLiteral("yyyy/MM/dd");
}

Period Period::ofTaxMonth(int year, int month) {
    // The month after the tax month, for example (2024, 1) gives 2024-02-01 to 2024-03-01 minus
    // one day, 2024-02-29; addMonths carries December into the next year.
    const QDate from = QDate(year, month, 1).addMonths(1);
    return {from, from.addMonths(1).addDays(-1)};
}

QString Period::fromText() const {
    return from.toString(periodFormat);
}

QString Period::toText() const {
    return to.toString(periodFormat);
}

std::optional<Period> Period::fromTexts(const QString& from, const QString& to) {
    const Period period{QDate::fromString(from, periodFormat), QDate::fromString(to, periodFormat)};
    // fromString gives an invalid date for text that does not match the format exactly; the order
    // of from and to is not checked.
    if (!period.from.isValid() || !period.to.isValid()) return std::nullopt;
    return period;
}

SqlCondition Selection::where() const {
    // NOT EXISTS rather than NOT IN: a staged row without a key must not empty the whole selection,
    // as NOT IN over a NULL would. Keys compare as the index key column does, without case.
    SqlCondition condition{QStringLiteral("NOT EXISTS (SELECT 1 FROM dkdatain WHERE dkdatain.sy = dktemp.sy) "
                                          "AND csrq BETWEEN ? AND ?"),
                           {dbvalue::dateText(period.from), dbvalue::dateText(period.to)}};
    if (!queryCondition.isEmpty())
        condition = condition && queryCondition;
    else if (onlyNew)
        condition = condition && SqlCondition{QStringLiteral("ybs = 0"), {}};
    // The result filter is joined in every case, so a query condition can only narrow within the
    // mode's results.
    const SqlCondition results = mode == Mode::Pending ? SqlCondition{QStringLiteral("jg IN ('06', '02')"), {}}
                                                       : SqlCondition{QStringLiteral("jg IN ('00', '01')"), {}};
    return condition && results;
}

void open(DataSet& set, const Selection& selection) {
    set.close();
    set.setQuery(QStringLiteral("dktemp"), selection.where(), QStringLiteral("sy"), QStringLiteral("'01' AS bb"));
    set.open();
}

QString Totals::countText() const {
    return QString::number(count);
}

QString Totals::amountText() const {
    return money::formatFen(amountFen);
}

QString Totals::taxText() const {
    return money::formatFen(taxFen);
}

Totals totals(Connection& data, const SqlCondition& where) {
    // An empty condition counts every row of dktemp.
    const QString filter = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql;
    QSqlQuery sums =
        data.exec(QStringLiteral("SELECT count(*), total(jhjje), total(jhjse) FROM dktemp") + filter, where.values);
    Totals result;
    if (!sums.next()) return result;
    result.count = sums.value(0).toInt();
    result.amountFen = money::fenOfYuan(sums.value(1).toDouble());
    result.taxFen = money::fenOfYuan(sums.value(2).toDouble());
    return result;
}

bool warnOfStagedResults(Connection& data) {
    if (!data.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM dkdatain)")).toBool()) return false;
    msg::bare(QStringLiteral("数据管理"), QStringLiteral("导入库中还有数据未处理，这些数据将不能被导出."));
    return true;
}

}  // namespace exportselection
