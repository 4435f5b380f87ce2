#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "sqlcondition.h"

class Connection;
class DataSet;

// What the export for certification selects: the invoices of one export period, minus those whose
// staged results wait, narrowed by the query window's condition or to the invoices not yet
// exported, in one of two modes.
namespace exportselection {

// The export period of a tax month: the copy-tax dates of its invoices, which lie in the month
// after it, from its first to its last day.
struct Period {
    QDate from;
    QDate to;

    static Period ofTaxMonth(int year, int month);
    // The texts the month dialog leaves in the main window: "YYYY/MM/DD".
    QString fromText() const;
    QString toText() const;
    // Back from those texts; none when either is no such date.
    static std::optional<Period> fromTexts(const QString& from, const QString& to);
};

enum class Mode {
    Pending,              // result "06" or "02": captured or not passed
    CertifiedConsistent,  // result "00" or "01": passed
};

struct Selection {
    Period period;
    // The query window's condition; when it is set, the only-new choice does not apply.
    SqlCondition queryCondition;
    bool onlyNew = false;
    Mode mode = Mode::Pending;

    // The rows of dktemp selected.
    SqlCondition where() const;
};

// Points the data set (the export's dd_dktemp3) at the selection and opens it, ordered by index key.
// Throws DbError when the statement cannot be run (a query condition that does not fit).
void open(DataSet& set, const Selection& selection);

struct Totals {
    int count = 0;
    qint64 amountFen = 0;
    qint64 taxFen = 0;
    // As the labels show them: the count, the sums with two decimals.
    QString countText() const;
    QString amountText() const;
    QString taxText() const;
};
// Counted and summed in SQL. Throws DbError.
Totals totals(Connection& data, const SqlCondition& where);

// Warns, once, when staged results wait: their invoices cannot be exported until the results are
// dealt with. True when there were any.
bool warnOfStagedResults(Connection& data);

}  // namespace exportselection
