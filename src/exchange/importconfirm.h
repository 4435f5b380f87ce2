#pragma once

#include "invoicevalidation.h"

class Connection;

// The operator's confirmation of one staged result against the stored invoice it belongs to, after
// looking at the paper copy and correcting what was captured wrongly.
namespace importconfirm {

enum class Result {
    Confirmed,  // the invoice carries the result and the corrections; the staged row is gone
    Cancelled,  // the operator did not want to confirm an unchanged row
    NothingStaged,
    CheckFailed,   // the check has told the operator; the window applies `check`
    Duplicate,     // another stored invoice has the code and number
    NoInvoice,     // the staged key names no stored invoice any more
    RepeatedFile,  // the invoice already carries this result file; the staged row is dropped
};

struct Outcome {
    Result result = Result::Confirmed;
    invoicecheck::CheckOutcome check;
};

// stagedRow: the rowid of the dkdatain row shown; shown: the comparison fields as typed (the rate
// is taken from the stored invoice); rowEdited: whether the operator changed any of them.
// Throws DbError when the invoice cannot be written, and then nothing has changed.
Outcome confirm(Connection& data, qint64 stagedRow, invoicecheck::InvoiceFields shown, bool rowEdited,
                const invoicecheck::CheckContext& context, const invoicecheck::CheckDigitTables& tables,
                int& sellerIdFailCount);

// The checks as the operator leaves a comparison field: the refusal's caption and text, or none.
enum class ExitField { Code, Number, SellerId, Amount, Tax, Date };
struct ExitRefusal {
    QString caption;
    QString text;
};
std::optional<ExitRefusal> exitRefusal(ExitField field, const QString& text, const QDate& today);

}  // namespace importconfirm
