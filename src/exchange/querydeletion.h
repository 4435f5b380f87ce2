#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class Connection;

// Deleting stored invoices from the query and correction windows: only those awaiting
// certification or not passed go, each with its goods lines, all of one deletion in one transaction.
namespace query {

// "02" and "06": the invoices the tax authority has not certified.
bool isDeletable(const QString& jg);

// Receives one operation-log sentence; production writes it with WriteRizi.
using LogWriter = std::function<void(const QString& context)>;
LogWriter operationLog();

// The log sentence of a deleted invoice.
QString deletionLogText(const QString& code, const QString& number);
// The message of a deletion that failed and was undone.
QString deletionFailedText(const QString& error);

struct DeletionResult {
    int deleted = 0;
    int skipped = 0;  // rows whose result code keeps them
    QString error;    // not empty: nothing was deleted
    bool failed() const { return !error.isEmpty(); }
};

// Deletes the rows of dktemp (by rowid) that may be deleted, with their goods lines, in one
// transaction; rows that may not are left alone. Once committed, one log row per deleted invoice.
// A failure rolls everything back and is returned, not shown.
DeletionResult deleteInvoices(Connection& conn, const QVector<qint64>& rowIds, const LogWriter& log);

// 删除选中记录 of the query window: asks, deletes, shows a failure. Rows of other result codes are
// passed over without a word. The caller refreshes the list, its totals and the month statistics.
DeletionResult deleteSelected(Connection& conn, const QVector<qint64>& rowIds, const LogWriter& log);

}  // namespace query
