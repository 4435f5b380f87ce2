/*
 * Deletes selected invoices with their goods lines, all inside one transaction, then writes the
 * operation log. deleteSelected asks first and shows a failure. deleteInvoices reads each row's
 * code, number and result code, skips rows isDeletable refuses, and deletes first the
 * BarCodeInvDetail lines, then the dktemp row. A DbError returns a result with zero counts and the
 * error text.
 */
#include "querydeletion.h"

#include <QSqlQuery>

#include "connection.h"
#include "datamodule.h"
#include "messageservice.h"

namespace query {

bool isDeletable(const QString& jg) {
    return jg == QLatin1String("02") || jg == QLatin1String("06");
}

LogWriter operationLog() {
    return [](const QString& context) { WriteRizi(context); };
}

QString deletionLogText(const QString& code, const QString& number) {
    return QStringLiteral("删除记录") + code + number;
}

QString deletionFailedText(const QString& error) {
    return QStringLiteral("删除失败，所选记录均未删除。\n") + error;
}

DeletionResult deleteInvoices(Connection& conn, const QVector<qint64>& rowIds, const LogWriter& log) {
    struct Invoice {
        QString code;
        QString number;
    };
    QVector<Invoice> gone;
    DeletionResult result;
    try {
        inTransaction(conn, [&] {
            for (const qint64 rowId : rowIds) {
                QSqlQuery row = conn.exec(QStringLiteral("SELECT fpdm, fphm, jg FROM dktemp WHERE rowid = ?"), {rowId});
                // A rowid no longer stored counts neither as deleted nor as skipped.
                if (!row.next()) continue;
                const Invoice invoice{row.value(0).toString(), row.value(1).toString()};
                if (!isDeletable(row.value(2).toString())) {
                    ++result.skipped;
                    continue;
                }
                // Ends the select before the deletes run on the same connection.
                row.finish();
                // Goods lines are matched by the trimmed code and number, while the log keeps them
                // as stored.
                conn.exec(QStringLiteral("DELETE FROM BarCodeInvDetail WHERE fpdm = ? AND fphm = ?"),
                          {invoice.code.trimmed(), invoice.number.trimmed()});
                conn.exec(QStringLiteral("DELETE FROM dktemp WHERE rowid = ?"), {rowId});
                gone << invoice;
            }
        });
    } catch (const DbError& e) {
        // Both counts are zero, even rows already skipped, since the whole deletion did not
        // happen.
        return DeletionResult{0, 0, e.text()};
    }
    result.deleted = int(gone.size());
    // Logged once committed, so the log never names an invoice that is still stored.
    for (const Invoice& invoice : gone) log(deletionLogText(invoice.code, invoice.number));
    return result;
}

DeletionResult deleteSelected(Connection& conn, const QVector<qint64>& rowIds, const LogWriter& log) {
    const QString caption = QStringLiteral("数据删除");
    if (!msg::okCancel(caption, QStringLiteral("数据将不可恢复，确定要删除选中数据？"), MsgIcon::Question,
                       MsgAnswer::Cancel))
        return {};
    // The question comes first, so an empty selection is still asked about before nothing is done.
    if (rowIds.isEmpty()) return {};
    const DeletionResult result = deleteInvoices(conn, rowIds, log);
    if (result.failed()) msg::error(caption, deletionFailedText(result.error));
    return result;
}

}  // namespace query
