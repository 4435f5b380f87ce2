/*
 * Rules and actions for correcting stored invoice rows of dktemp through a data set. They decide
 * which fields of the shown row may be edited and whether the stored cipher text is kept. They
 * save the edited fields after a check and a duplicate test, and delete the current row after the
 * operator confirms. update and deleteCurrent work on the data set's current row and report
 * failures through message boxes before they return.
 */
#include "correction.h"

#include "cipherlines.h"
#include "connection.h"
#include "dataset.h"
#include "entryform.h"
#include "messageservice.h"
#include "money.h"

namespace correction {

namespace {
const QString storeCaption = QStringLiteral("数据存盘");
}

FieldEnables enablesOf(const ShownRow& row, bool editPressed) {
    FieldEnables e;
    // A missing row leaves everything disabled. An existing row can always be updated or removed,
    // while the panel opens only on edit or for a jg "06" row whose ybs is not 1.
    if (!row.exists) return e;
    e.update = e.remove = true;
    e.panel = editPressed || (row.jg == QLatin1String("06") && row.ybs != 1);
    if (!e.panel) return e;
    // What the tax authority passed on its own is kept but for amount and tax; the issue date is
    // part of what it passed.
    const bool certified = row.jg == QLatin1String("00");
    // Rows with jg "00" lock these fields; amount and tax stay editable on every row whose panel
    // opens.
    e.cipher = e.code = e.number = e.sellerId = e.date = e.rate = !certified;
    e.cipherReadOnly = cipherKept(row.mw, row.hzfw);
    e.amount = e.tax = true;
    return e;
}

bool cipherKept(const QString& storedMw, const QString& hzfw) {
    // The stored cipher is kept when hzfw is "Y", or when splitting it into lines by length and
    // joining them back yields fewer characters than were stored.
    return hzfw == QLatin1String("Y") || cipherLinesByLength(storedMw).join(QString()).size() < storedMw.size();
}

QString cipherToStore(const QString& storedMw, const QString& hzfw, const QString& joinedLines) {
    return cipherKept(storedMw, hzfw) ? storedMw : joinedLines;
}

UpdateOutcome update(DataSet& invoices, const invoicecheck::InvoiceFields& shown,
                     const invoicecheck::CheckContext& context, const invoicecheck::CheckDigitTables& tables,
                     int& sellerIdFailCount) {
    invoicecheck::CheckContext ctx = context;
    // The check is told whether the set has no rows; an inactive set counts as empty.
    ctx.resultSetEmpty = !invoices.isActive() || invoices.isEmpty();
    const invoicecheck::CheckOutcome check =
        invoicecheck::checkData(invoicecheck::Profile::Correction, shown, ctx, tables, sellerIdFailCount);
    if (!check.passed) return {UpdateResult::CheckFailed, check};

    Connection& conn = *invoices.connection();
    // Excluding the row's own id lets a row keep its code and number; only another row with the
    // same pair counts as a duplicate.
    const qint64 rowId = invoices.currentRowId();
    // The code and number compare without regard to case (their columns' collation).
    if (conn.scalar(QStringLiteral("SELECT count(*) FROM dktemp WHERE fpdm = ? AND fphm = ? AND rowid <> ?"),
                    {shown.code, shown.number, rowId})
            .toInt() > 0) {
        msg::error(storeCaption, QStringLiteral("数据库中已存在此记录"));
        // Cancelling drops the pending edit, so the data set returns to its stored values.
        invoices.cancel();
        return {UpdateResult::Duplicate, {}};
    }

    capture::EntryForm form;
    form.fields = shown;
    const capture::InvoiceEntry entry = capture::storeRequestOf(form, ctx.today).invoice;
    const int row = invoices.recNo();
    const QString mw = cipherToStore(invoices.valueAt(row, QStringLiteral("mw")).toString(),
                                     invoices.valueAt(row, QStringLiteral("hzfw")).toString(), entry.cipher);
    // Sums compare in whole fen rather than as doubles: 12.30 stored and 12.3 shown are equal,
    // while 12.30 against 12.31 counts as a change.
    const auto differs = [&](const char* field, double value) {
        return money::fenOfYuan(invoices.valueAt(row, QLatin1String(field)).toDouble()) != money::fenOfYuan(value);
    };
    // This is computed before any value is written, since afterwards the row would already hold
    // the new sums.
    const bool sumsChanged = differs("jhjje", entry.amount) || differs("jhjse", entry.tax);
    try {
        // Editing starts only from browse; a row already in edit or insert keeps its state.
        if (invoices.state() == DataSet::State::Browse) invoices.edit();
        invoices.setValue(QStringLiteral("fpdm"), entry.code);
        invoices.setValue(QStringLiteral("fphm"), entry.number);
        invoices.setValue(QStringLiteral("xfdjh"), entry.sellerId);
        invoices.setValue(QStringLiteral("jhjje"), entry.amount);
        invoices.setValue(QStringLiteral("jhjse"), entry.tax);
        invoices.setValue(QStringLiteral("mw"), mw);
        // A row without a date keeps none unless the operator picked one.
        if (!shown.pickerEmpty) invoices.setValue(QStringLiteral("kprq"), entry.issueDate);
        invoices.setValue(QStringLiteral("sl"), entry.rate);
        invoices.post();
    } catch (const DbError&) {
        msg::error(QStringLiteral("扫描识别入库"), QStringLiteral("数据保存失败，请再试一次"));
        // A database error drops the edit and returns SaveFailed instead of letting the error
        // escape.
        invoices.cancel();
        return {UpdateResult::SaveFailed, {}};
    }
    // sumsChanged tells the caller whether the amount or the tax moved.
    return {UpdateResult::Updated, {}, sumsChanged};
}

bool deleteCurrent(DataSet& invoices, const query::LogWriter& log) {
    if (!invoices.isActive() || invoices.isEmpty()) return false;
    const int row = invoices.recNo();
    // Only rows whose jg the query rules allow may be deleted; any other row stops here with a
    // message.
    if (!query::isDeletable(invoices.valueAt(row, QStringLiteral("jg")).toString())) {
        msg::error(storeCaption, QStringLiteral("此记录已认证或已报送"));
        return false;
    }
    const QString caption = QStringLiteral("记录删除");
    if (!msg::okCancel(caption, QStringLiteral("是否删除此记录"), MsgIcon::Error, MsgAnswer::Cancel)) return false;
    // Typing on the row is dropped, so reading the list again does not write it.
    invoices.cancel();
    const query::DeletionResult result = query::deleteInvoices(*invoices.connection(), {invoices.currentRowId()}, log);
    if (result.failed()) msg::error(caption, query::deletionFailedText(result.error));
    // The list is read again whether or not the deletion succeeded; true is returned only when a
    // row was actually deleted.
    invoices.requery();
    return result.deleted > 0;
}

}  // namespace correction
