#pragma once

#include <QString>

#include "sqlcondition.h"

class Connection;

// The query window's Excel export: the listed invoices into a workbook with one sheet "sheet1",
// written row by row so that a list of any length needs the same memory.
namespace query {

inline const QString excelDefaultName = QStringLiteral("增值税进项数据.xlsx");
inline const QString excelFilter = QStringLiteral("EXCEL(*.xlsx)");

// Writes the rows of the list in the given order to path. The workbook is written under a
// temporary name in the target's folder and renamed over the target once complete, so a failure
// leaves no partial file and any earlier file as it was. Returns the message of a failure for the
// operator, empty on success. A workbook that took its name but whose folder could not be synced is
// written, and stays: folderNotSynced, when given, then takes the cause. Throws nothing.
QString writeInvoiceWorkbook(Connection& conn, const SqlCondition& list, const QString& orderBy, const QString& path,
                             QString* folderNotSynced = nullptr);

// 导出为EXCEL: the save dialog (starting in folder), the overwrite question, the workbook and the
// messages. True when the file was written.
bool exportToExcel(Connection& conn, const SqlCondition& list, const QString& orderBy, const QString& folder);

}  // namespace query
