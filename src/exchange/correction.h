#pragma once

#include <QString>

#include "invoicevalidation.h"
#include "querydeletion.h"

class DataSet;

// The correction window's rules over the current row of the shared invoice result set: which
// fields may change, the update after the correction checks, and the deletion.
namespace correction {

// The row the window shows.
struct ShownRow {
    bool exists = false;  // the list has rows
    QString jg;
    int ybs = 0;
    QString mw;  // the stored cipher
    QString hzfw;
};

// Whether each control can be changed.
struct FieldEnables {
    bool panel = false;
    bool cipher = false;
    bool cipherReadOnly = false;  // the stored cipher is kept whatever the lines say
    bool code = false;
    bool number = false;
    bool sellerId = false;
    bool date = false;
    bool rate = false;
    bool amount = false;
    bool tax = false;
    bool update = false;  // 更新(&O)
    bool remove = false;  // 删除(&D)
};

// The fields of a row as shown, and after 修改(&E) when editPressed. A row awaiting certification
// that has not been exported is open at once; any other row opens with 修改(&E), and of an
// automatically passed row only amount and tax then.
FieldEnables enablesOf(const ShownRow& row, bool editPressed);

// Whether an update of the correction window and a confirmation of the import window keep the
// stored cipher whatever the four lines say: a barcode invoice's (hzfw "Y"), which was read from
// the barcode, and any cipher longer than the four lines hold, of which they show only the start.
// Both windows show such lines read-only, so that no edit of them is taken and then dropped.
bool cipherKept(const QString& storedMw, const QString& hzfw);

// The cipher text an update or a confirmation stores: the stored one when it is kept, else the
// lines joined.
QString cipherToStore(const QString& storedMw, const QString& hzfw, const QString& joinedLines);

enum class UpdateResult {
    Updated,
    CheckFailed,  // the check has told the operator; the window applies `check` and stops
    Duplicate,    // another stored invoice has the code and number; the row's edits are dropped
    SaveFailed,   // the row could not be written; its edits are dropped
};
struct UpdateOutcome {
    UpdateResult result = UpdateResult::Updated;
    invoicecheck::CheckOutcome check;
    // The stored amount or tax changed: the query totals and the month statistics no longer hold.
    bool sumsChanged = false;
};

// 更新(&O): checks the shown values with the correction profile, refuses a code and number stored
// on another row, and writes the code, number, seller id, amount, tax, cipher, issue date and rate
// into the current row of invoices. Result code, exported flag, count and index key stay.
UpdateOutcome update(DataSet& invoices, const invoicecheck::InvoiceFields& shown,
                     const invoicecheck::CheckContext& context, const invoicecheck::CheckDigitTables& tables,
                     int& sellerIdFailCount);

// 删除(&D): refuses an invoice already certified or submitted, asks, deletes the stored invoice of
// the current row with its goods lines (whatever its fields show), logs it once committed, shows a
// failure, and reads the list again (the same row when it is still there, else the first). True
// when the invoice was deleted; the caller then refreshes the query totals and month statistics.
bool deleteCurrent(DataSet& invoices, const query::LogWriter& log);

}  // namespace correction
