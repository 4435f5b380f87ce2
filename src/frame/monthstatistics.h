#pragma once

#include <QDate>
#include <QString>

class Connection;

// The main window's month statistics: invoices entered in the current calendar month (by entry
// date) and the four result groups among them, plus today's count. Counted and summed in SQL over
// the indexed entry-date range.
struct MonthStatistics {
    struct Row {
        int count = 0;
        double amount = 0;
        double tax = 0;
    };
    Row entered;    // all of the month
    Row notPassed;  // jg "02"
    Row submitted;  // ybs 1
    Row passed;     // jg "00" or "01"
    Row awaiting;   // jg "06"
    int enteredToday = 0;

    // Throws DbError.
    static MonthStatistics compute(Connection& conn, const QDate& today);
    // The sums as the labels show them: two decimals.
    static QString money(double value);
};
