/*
 * Builds the statistics window's SQL conditions and fills its two data sets. select opens master
 * first because the goods condition is taken from master's first row, then opens detail with that
 * condition.
 */
#include "statistics.h"

#include "dataset.h"

namespace statistics {

SqlCondition invoiceCondition(const Filters& filters) {
    SqlCondition c;
    // Each filter that is set is joined onto c with &&. With neither set, c stays
    // default-constructed, which is the empty condition.
    if (filters.issueDate) c = c && query::dayRangeCondition("kprq", *filters.issueDate);
    if (filters.clientName) c = c && query::containsCondition("gfmc", filters.clientName->trimmed());
    return c;
}

SqlCondition goodsCondition(const QString& code, const QString& number) {
    // The placeholders are bound in order, so code must come first and number second.
    return {QStringLiteral("fpdm = ? AND fphm = ?"), {code, number}};
}

void select(DataSet& master, DataSet& detail, const Filters& filters) {
    master.close();
    detail.close();
    try {
        master.setQuery(QStringLiteral("dktemp"), invoiceCondition(filters), QStringLiteral("sy"));
        master.open();
        // An empty list has no first invoice: the condition then matches no goods line.
        const bool any = !master.isEmpty();
        const SqlCondition goods =
            any ? goodsCondition(master.textAt(0, QStringLiteral("fpdm")), master.textAt(0, QStringLiteral("fphm")))
                : SqlCondition{QStringLiteral("0"), {}};
        detail.setQuery(QStringLiteral("BarCodeInvDetail"), goods, QStringLiteral("GoodsIndex"));
        detail.open();
    } catch (...) {
        master.close();
        detail.close();
        throw;
    }
}

}  // namespace statistics
