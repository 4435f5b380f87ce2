/*
 * Confirms one staged import result against the stored invoice it belongs to, and carries the
 * operator's corrections into that invoice. confirm reads the staged dkdatain row and finds the
 * first dktemp row with the same sy key. It checks the shown fields, then refuses a code and
 * number held by another invoice, or a result file the invoice already carries. Otherwise, in one
 * transaction, it writes the result and corrections into the invoice and deletes the staged row.
 * exitRefusal gives the checks made as a field is left, as a caption and text, and never touches
 * the database.
 */
#include "importconfirm.h"

#include <QSqlQuery>

#include "connection.h"
#include "correction.h"
#include "messageservice.h"
#include "money.h"

namespace importconfirm {

namespace {
const QString importCaption = QStringLiteral("数据导入");
}

Outcome confirm(Connection& data, qint64 stagedRow, invoicecheck::InvoiceFields shown, bool rowEdited,
                const invoicecheck::CheckContext& context, const invoicecheck::CheckDigitTables& tables,
                int& sellerIdFailCount) {
    // An unedited row needs an explicit OK, because the confirmed invoice can no longer be
    // changed; an edited row goes straight on to the checks.
    if (!rowEdited &&
        !msg::okCancel(importCaption, QStringLiteral("记录没有修改，是否入库，入库后将不能修改"), MsgIcon::Error))
        return {Result::Cancelled, {}};

    // jg, rq and file stay QVariants so they are written into the invoice exactly as staged, nulls
    // included.
    QSqlQuery staged = data.exec(QStringLiteral("SELECT sy, file, jg, rq FROM dkdatain WHERE rowid = ?"), {stagedRow});
    if (!staged.next()) return {Result::NothingStaged, {}};
    const QString sy = staged.value(0).toString();
    const QVariant file = staged.value(1);
    const QVariant jg = staged.value(2);
    const QVariant rq = staged.value(3);
    staged.finish();

    // Only the lowest rowid with the staged key is taken, so when several invoices share sy the
    // earliest one receives the result.
    QSqlQuery stored = data.exec(
        QStringLiteral("SELECT rowid, file, mw, hzfw, sl FROM dktemp WHERE sy = ? ORDER BY rowid LIMIT 1"), {sy});
    if (!stored.next()) {
        msg::error(importCaption, QStringLiteral("数据库中找不到对应的记录"));
        return {Result::NoInvoice, {}};
    }
    const qint64 invoice = stored.value(0).toLongLong();
    const QString storedFile = stored.value(1).toString();
    const QString storedMw = stored.value(2).toString();
    const QString hzfw = stored.value(3).toString();
    // There is no rate field: the stored rate is checked, and a rate of 0 is refused by the check.
    shown.rateText = stored.value(4).isNull() ? QString() : QString::number(qint64(stored.value(4).toDouble()));
    stored.finish();

    const invoicecheck::CheckOutcome check =
        invoicecheck::checkData(invoicecheck::Profile::Import, shown, context, tables, sellerIdFailCount);
    if (!check.passed) return {Result::CheckFailed, check};

    // The invoice's own rowid is left out, so keeping its current code and number does not count
    // as a duplicate.
    if (data.scalar(QStringLiteral("SELECT count(*) FROM dktemp WHERE fpdm = ? AND fphm = ? AND rowid <> ?"),
                    {shown.code, shown.number, invoice})
            .toInt() > 0) {
        msg::error(QStringLiteral("数据存盘"), QStringLiteral("数据库中已存在此记录"));
        return {Result::Duplicate, {}};
    }

    // A result from the file the invoice already carries is dropped from staging and the invoice
    // is left alone; this delete runs outside any transaction.
    if (storedFile == file.toString()) {
        msg::error(importCaption, QStringLiteral("重复导入数据"));
        data.exec(QStringLiteral("DELETE FROM dkdatain WHERE rowid = ?"), {stagedRow});
        return {Result::RepeatedFile, {}};
    }

    const QString joined = shown.cipher[0] + shown.cipher[1] + shown.cipher[2] + shown.cipher[3];
    const std::optional<QDate> kprq = invoicecheck::parseSlashDate(shown.dateText, context.today, true);
    const std::optional<qint64> amount = money::parseFen(shown.amount);
    const std::optional<qint64> tax = money::parseFen(shown.tax);
    // The check has read all three; these hold.
    if (!kprq || !amount || !tax) return {Result::CheckFailed, {}};
    // The update and the deletion of the staged row commit together, so a DbError leaves both
    // tables as they were. rzcs goes up by one, a null being taken as 0, and the amounts go back
    // from fen to yuan.
    inTransaction(data, [&] {
        data.exec(
            QStringLiteral("UPDATE dktemp SET jg = ?, rq = ?, rzcs = coalesce(rzcs, 0) + 1, file = ?, ybs = 0, "
                           "mw = ?, kprq = ?, fpdm = ?, fphm = ?, jhjje = ?, jhjse = ?, xfdjh = ? WHERE rowid = ?"),
            {jg, rq, file, correction::cipherToStore(storedMw, hzfw, joined), dbvalue::dateText(*kprq), shown.code,
             shown.number, money::toYuan(*amount), money::toYuan(*tax), shown.sellerId, invoice});
        data.exec(QStringLiteral("DELETE FROM dkdatain WHERE rowid = ?"), {stagedRow});
    });
    msg::info(QStringLiteral("数据校验"), QStringLiteral("当前行记录修改通过"));
    return {Result::Confirmed, {}};
}

// Code needs at least 10 characters, number 8 and seller id 15; amount and tax only need to be
// non-empty. The date must parse relative to today, and only its refusal has its own caption.
std::optional<ExitRefusal> exitRefusal(ExitField field, const QString& text, const QDate& today) {
    const auto refuse = [](const QString& message) { return ExitRefusal{importCaption, message}; };
    switch (field) {
        case ExitField::Code:
            if (text.size() < 10) return refuse(QStringLiteral("发票代码小于10位"));
            break;
        case ExitField::Number:
            if (text.size() < 8) return refuse(QStringLiteral("发票号码小于8位"));
            break;
        case ExitField::SellerId:
            if (text.size() < 15) return refuse(QStringLiteral("销方登记号小于15位"));
            break;
        case ExitField::Amount:
            if (text.isEmpty()) return refuse(QStringLiteral("金额不能为空"));
            break;
        case ExitField::Tax:
            if (text.isEmpty()) return refuse(QStringLiteral("税额不能为空"));
            break;
        case ExitField::Date:
            if (!invoicecheck::parseSlashDate(text, today, true))
                return ExitRefusal{QStringLiteral("数据校验"), QStringLiteral("日期错误")};
            break;
    }
    return std::nullopt;
}

}  // namespace importconfirm
