/*
 * Builds the data and run-time texts of the print preview's two reports. Each prepare function
 * loads its template from the forms folder, reads its rows through readRows and sets the
 * template's texts, then hands template and rows to PreparedReport together. The certification
 * report tallies result codes over the very rows it lists, so its counts match the listed
 * invoices. Conditions are spliced in as SQL text by whereClause, while their values are always
 * passed on as bound values.
 */
#include "printreports.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include "connection.h"

namespace report {

namespace {

// Field names come from the query's record before any row is read, so an empty result still
// carries its columns, with no rows.
ReportData readRows(Connection& conn, const QString& sql, const QVariantList& values) {
    QSqlQuery q = conn.exec(sql, values);
    q.setForwardOnly(true);
    ReportData data;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) data.fields << record.fieldName(i);
    const int columns = record.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) row << q.value(i);
        data.rows.push_back(std::move(row));
    }
    return data;
}

// An empty condition adds nothing. Otherwise the parentheses keep the condition's own OR and AND
// together as one group.
QString whereClause(const SqlCondition& where) {
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(where.sql);
}

}  // namespace

ResultCounts countResults(const ReportData& data) {
    ResultCounts counts;
    // Without a jg field every row still counts in total but in no class. A code is trimmed and
    // read as a number, so " 02" and "2" both count as not passed. "0A" fails to parse and counts
    // only in total.
    const int jg = data.fieldIndex(QStringLiteral("jg"));
    for (const QVariantList& row : data.rows) {
        ++counts.total;
        if (jg < 0) continue;
        bool ok = false;
        const int code = row.at(jg).toString().trimmed().toInt(&ok);
        if (!ok) continue;
        switch (code) {
            case 0:
                ++counts.autoPassed;
                break;
            case 1:
                ++counts.passedCorrected;
                break;
            case 2:
                ++counts.notPassed;
                break;
            case 4:
                ++counts.beforeQualification;
                break;
            case 6:
                ++counts.awaiting;
                break;
            default:
                break;
        }
    }
    return counts;
}

ReportData certificationRows(Connection& conn, const QString& table, const SqlCondition& where,
                             const QString& orderBy) {
    // The set's condition and order name its columns unqualified; the inner select keeps them so,
    // and the result names (id, mc) meet none of them. An invoice whose code has no name keeps its row.
    const QString inner = QStringLiteral("SELECT rowid AS row_id, * FROM %1%2").arg(table, whereClause(where));
    // min(mc) grouped by id leaves at most one name per code, so a code listed twice in jgmc
    // cannot double an invoice row. row_id as the last key keeps rows with equal sort values in
    // stored order: "kprq DESC" becomes "kprq DESC, d.row_id".
    const QString sql =
        QStringLiteral(
            "SELECT d.fpdm, d.fphm, d.kprq, d.xfdjh, d.jhjje, d.jhjse, d.rq, d.jg, j.mc AS jgmc "
            "FROM (%1) AS d LEFT JOIN (SELECT id, min(mc) AS mc FROM jgmc GROUP BY id) AS j "
            "ON j.id = d.jg ORDER BY %2")
            .arg(inner, orderBy.isEmpty() ? QStringLiteral("d.row_id") : orderBy + QStringLiteral(", d.row_id"));
    // Only the inner select has placeholders, so the condition's values fit the whole statement
    // unchanged.
    return readRows(conn, sql, where.values);
}

ReportData deductionListRows(Connection& conn, const SqlCondition& condition) {
    return readRows(conn,
                    QStringLiteral("SELECT fpdm, fphm, kprq, xfdjh, jhjje, jhjse FROM dktemp%1 ORDER BY sy, rowid")
                        .arg(whereClause(condition)),
                    condition.values);
}

QString deductionListTitle(const QDate& today) {
    // From the 11th on, today's month is used. Until the 10th, the first of the month minus one
    // day lands on the last day of the month before. So the 5th of January gives December of the
    // year before.
    const QDate month = today.day() > 10 ? today : QDate(today.year(), today.month(), 1).addDays(-1);
    return month.toString(QStringLiteral("yyyyMM")) + QStringLiteral("月份使用发票汇总清单");
}

PreparedReport prepareCertificationReport(const QString& formsFolder, Connection& conn, const QString& table,
                                          const SqlCondition& where, const QString& orderBy,
                                          const Enterprise& enterprise) {
    // The template is loaded before the query, so a template that fails to load stops the report
    // before any data is read.
    ReportTemplate t = loadTemplate(QDir(formsFolder).filePath(certificationTemplateFile));
    ReportData rows = certificationRows(conn, table, where, orderBy);
    // The counts come from the rows just read, the same rows the report prints.
    const ResultCounts counts = countResults(rows);
    t.setText(QStringLiteral("Rzh"), enterprise.taxId);
    t.setText(QStringLiteral("Rcomname"), enterprise.name);
    t.setText(QStringLiteral("Mfptotal"), QString::number(counts.total));
    t.setText(QStringLiteral("Mfpzd"), QString::number(counts.autoPassed));
    t.setText(QStringLiteral("Mfpjz"), QString::number(counts.passedCorrected));
    t.setText(QStringLiteral("Mfpwtg"), QString::number(counts.notPassed));
    t.setText(QStringLiteral("Mfpzgydq"), QString::number(counts.beforeQualification));
    t.setText(QStringLiteral("Mfpdrz"), QString::number(counts.awaiting));
    return PreparedReport(std::move(t), std::move(rows));
}

PreparedReport prepareDeductionList(const QString& formsFolder, Connection& conn, const SqlCondition& condition,
                                    const Enterprise& enterprise, const QDate& today) {
    // The list sets only the tax id and the title; it has no result counts.
    ReportTemplate t = loadTemplate(QDir(formsFolder).filePath(deductionListTemplateFile));
    ReportData rows = deductionListRows(conn, condition);
    t.setText(QStringLiteral("Rzh"), enterprise.taxId);
    t.setText(QStringLiteral("Memo6"), deductionListTitle(today));
    return PreparedReport(std::move(t), std::move(rows));
}

}  // namespace report
