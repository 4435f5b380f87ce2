#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "sqlcondition.h"

class Connection;

// The query window's filters and result classes as conditions on dktemp. Every value the operator
// typed or picked is bound; column names come from this file only.
namespace query {

// Two picked days, both included. The ends may come in either order.
struct DayRange {
    QDate from{};
    QDate to{};
};

// One bound of the index-key filter: the year and month up-downs, the volume and page lists' texts.
struct IndexBound {
    int year = 0;
    int month = 0;
    QString volume{};
    QString page{};
};

// A filter whose "所有" is ticked stays empty.
struct Filters {
    std::optional<DayRange> issueDate{};                          // 开票日期, kprq
    std::optional<DayRange> entryDate{};                          // 入帐日期, rzrq
    std::optional<std::pair<IndexBound, IndexBound>> indexKey{};  // 索引号, from and to
    std::optional<DayRange> copyTaxDate{};                        // 抄税日期, csrq
    std::optional<QString> number{};                              // 发票号码, fphm
    std::optional<QString> sellerId{};                            // 销方登记号, xfdjh
    std::optional<QString> code{};                                // 发票代码, fpdm
};

// The radio buttons under the filters.
enum class ResultClass {
    All,              // RadioButton1 "所有发票"
    AutoPassed,       // RadioButton2 "自动通过", jg "00"
    CorrectedPassed,  // radjz "校正通过", jg "01"
    NotPassed,        // RadioButton3 "认证未通过", jg "02"
    Awaiting,         // RadioButton4 "待认证发票", jg "06"
};
// The class's result code; empty for All.
QString resultCodeOf(ResultClass resultClass);

// How the number and code filters find their rows: by comparing every invoice, or through the
// data file's search indexes (codesearch.h) first. The rows are the same either way.
enum class TextLookup { EveryRow, Indexed };
// The lookup a data file allows. Throws DbError.
TextLookup textLookupOf(Connection& conn);

// The filters in the window's fixed order: issue date, entry date, index key, copy-tax date, number,
// seller id, code. Empty when every filter is ticked "所有".
SqlCondition filterCondition(const Filters& filters, TextLookup lookup = TextLookup::EveryRow);
SqlCondition classCondition(ResultClass resultClass);

// Pieces shared with the statistics window.
// Rows whose date column falls on one of the days of the range.
SqlCondition dayRangeCondition(const char* column, const DayRange& range);
// Rows whose text column holds the text anywhere, every character taken literally.
SqlCondition containsCondition(const char* column, const QString& text);
// A LIKE pattern for "holds text anywhere", escaped with '\'.
QString containsPattern(const QString& text);

// The first ten characters of an index key a bound stands for: YYMM, volume, page.
QString boundKey(const IndexBound& bound);
// Rows whose key's first ten characters lie between the bounds. A from bound that does not sort
// below the to bound takes the to bound's volume and page and gives it its own: within one month
// that is the range between them, and a from month after the to month selects nothing.
SqlCondition indexRangeCondition(const IndexBound& from, const IndexBound& to);

// The volumes stored in a tax period (year and month of a bound), in order, each once. Throws
// DbError.
QStringList volumesOfMonth(Connection& conn, int year, int month);

}  // namespace query
