#pragma once

#include <QDate>
#include <QString>

class Connection;

// The main window's month statistics: invoices entered in the current calendar month (by entry
// date) and the four result groups among them, plus today's count.
//
// They are read after every stored invoice, so their cost must not grow with the data file: the
// data file keeps running totals per entry date, result and submission mark (table dktemp_totals),
// kept current by triggers on dktemp for every kind of write. A file without them is recounted.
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

    // From the running totals when the file has them, else counted over dktemp. Throws DbError.
    static MonthStatistics compute(Connection& conn, const QDate& today);
    // Counted over dktemp itself, whatever the file keeps. Throws DbError.
    static MonthStatistics recount(Connection& conn, const QDate& today);
    // The sums as the labels show them: two decimals.
    static QString money(double value);

    // Whether the file keeps the running totals with all their triggers, of this version or an
    // earlier one.
    static bool hasTotals(Connection& conn);
    // Creates the running totals and their triggers and fills them from dktemp, replacing whatever
    // part of them a file holds, in one transaction. Throws DbError (and changes nothing).
    static void installTotals(Connection& conn);
    // Brings a file's totals to this version: installed when it lacks them or any part of them or
    // has an earlier version's table, else each trigger of an earlier version replaced (the totals
    // that one kept stand). In one transaction. Throws DbError (and changes nothing).
    static void upgradeTotals(Connection& conn);
};
