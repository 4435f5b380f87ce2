#pragma once

#include <QDate>

#include "sqlcondition.h"

class DataSet;

// The operation log (table rizi of the enterprise's log file) as the log viewer reads it.
namespace operationlog {

// Rows logged from the start of day `from` to the end of day `to`. The log's time stamps are text
// "YYYY-MM-DD hh-nn-ss", which sorts as the moments do, so the days are compared as text: from the
// first day's midnight up to, not including, the midnight after the last day. Reversed days are
// taken the right way round.
SqlCondition dayRange(const QDate& from, const QDate& to);

// Points the data set (on the log connection) at the rows of those days, or at every row, and
// opens it. The rows come in the order they were logged.
void showDays(DataSet& log, const QDate& from, const QDate& to);
void showAll(DataSet& log);

}  // namespace operationlog
