#pragma once

#include <QString>

#include "importreader.h"

class Connection;

// The pass over the staging table after an import: results that need no one's look are applied
// to their invoices and leave the table, results of invoices certified this month are dropped, the
// rest wait for the operator's confirmation.
namespace importapply {

struct Counts {
    int total = 0;
    int applied = 0;
    int unequal = 0;    // "00" whose amount or tax differ from the stored invoice (RZ00101 only)
    int corrected = 0;  // "01"
    int notPassed = 0;  // "02"
    int certified = 0;  // "03": already certified this month
    int duplicate = 0;  // the invoice already carries this result file
    // The results could not be written into their invoices: none was applied, their rows still wait.
    bool resultsCancelled = false;
};

// Runs the pass. DbError when the staging table cannot be read or its dropped rows not deleted
// (nothing of the pass stays), or when the month cannot be marked (the results stay applied).
// fileTag is the running import's.
// After an RZ00102 import the other invoices of markMonthKey's month (its first four characters)
// that are not "00" become "02"; an empty markMonthKey marks nothing.
Counts applyPass(Connection& data, importreader::Format format, const QString& fileTag,
                 const QString& markMonthKey = {});

QString summaryText(importreader::Format format, const Counts& counts);

}  // namespace importapply
