#pragma once

#include <QDate>
#include <QString>

#include "reportpages.h"
#include "sqlcondition.h"

class Connection;

// The print preview's two reports: what each reads, the run-time texts it sets and how it is laid
// out. Nothing here writes to the enterprise's data file.
namespace report {

inline const QString certificationTemplateFile = QStringLiteral("frReport1.json");
inline const QString deductionListTemplateFile = QStringLiteral("frReport2.json");

// Invoices by result code as "常规报表" counts them; codes outside these five count only in total.
struct ResultCounts {
    int total = 0;
    int autoPassed = 0;           // 00
    int passedCorrected = 0;      // 01
    int notPassed = 0;            // 02
    int beforeQualification = 0;  // 04
    int awaiting = 0;             // 06
};
ResultCounts countResults(const ReportData& data);

// The invoices of the shown result set (its table, condition and order) with their result names
// as jgmc. Throws DbError.
ReportData certificationRows(Connection& conn, const QString& table, const SqlCondition& where, const QString& orderBy);
// The deduction-copy list's invoices: those of the condition (every invoice when it is empty),
// always in index-key order. Throws DbError.
ReportData deductionListRows(Connection& conn, const SqlCondition& condition);

// The list's title: this month from the 11th on, the month before until the 10th.
QString deductionListTitle(const QDate& today);

struct Enterprise {
    QString taxId;
    QString name;
};

// 常规报表 and 打印抵扣联报表, each from its template in formsFolder. Throw ReportError for a
// template that is missing, malformed or lacks a run-time field, DbError for the data.
PreparedReport prepareCertificationReport(const QString& formsFolder, Connection& conn, const QString& table,
                                          const SqlCondition& where, const QString& orderBy,
                                          const Enterprise& enterprise);
PreparedReport prepareDeductionList(const QString& formsFolder, Connection& conn, const SqlCondition& condition,
                                    const Enterprise& enterprise, const QDate& today);

}  // namespace report
