#pragma once

#include <QString>
#include <optional>

#include "querycondition.h"
#include "sqlcondition.h"

class DataSet;

// The statistics window's selection: invoices by issue date and buyer's name, and the goods lines
// of the first of them.
namespace statistics {

// A condition whose "所有" is ticked stays empty.
struct Filters {
    std::optional<query::DayRange> issueDate{};  // 开票日期, kprq
    std::optional<QString> clientName{};         // 客户名称, gfmc; blanks around it do not count
};

SqlCondition invoiceCondition(const Filters& filters);
// The goods lines of one invoice, by its code and number.
SqlCondition goodsCondition(const QString& code, const QString& number);

// 查询: the invoices into master in index-key order, the goods lines of master's first invoice into
// detail in line order (none when master is empty). Throws DbError; both sets then stay closed.
void select(DataSet& master, DataSet& detail, const Filters& filters);

}  // namespace statistics
