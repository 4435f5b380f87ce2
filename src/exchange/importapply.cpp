#include "importapply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

#include "connection.h"
#include "money.h"

namespace importapply {

namespace {

// Many rowids go to SQLite as one bound JSON array.
QString jsonText(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace

Counts applyPass(Connection& data, importreader::Format format, const QString& fileTag, const QString& markMonthKey) {
    Counts counts;
    inTransaction(data, [&] {
        // Every staged row with the first invoice of its key, in key order, read whole before any
        // row is deleted.
        struct Staged {
            QVariant row, rq, file, invoice;
            QString jg, invoiceFile;
            qint64 amount, tax, storedAmount, storedTax;
        };
        std::vector<Staged> staged;
        QSqlQuery rows = data.exec(
            QStringLiteral("SELECT d.rowid, d.jg, d.jhjje, d.jhjse, d.rq, d.file, t.rowid, t.jhjje, t.jhjse, t.file "
                           "FROM dkdatain d LEFT JOIN dktemp t ON t.rowid = "
                           "(SELECT rowid FROM dktemp WHERE sy = d.sy ORDER BY rowid LIMIT 1) ORDER BY d.sy, d.rowid"));
        while (rows.next())
            staged.push_back({rows.value(0), rows.value(4), rows.value(5), rows.value(6), rows.value(1).toString(),
                              rows.value(9).toString(), money::fenOfYuan(rows.value(2).toDouble()),
                              money::fenOfYuan(rows.value(3).toDouble()), money::fenOfYuan(rows.value(7).toDouble()),
                              money::fenOfYuan(rows.value(8).toDouble())});
        if (rows.lastError().isValid()) throw DbError(rows.lastError().text());
        rows.finish();

        // Decided row by row, written in two statements: the invoices that take their result, then
        // the staged rows that leave.
        QJsonArray dropped;
        QJsonArray applied;
        counts.total = int(staged.size());
        for (const Staged& s : staged) {
            if (s.jg == QLatin1String("03")) {
                ++counts.certified;
                dropped.append(s.row.toLongLong());
            } else if (s.jg == QLatin1String("02")) {
                ++counts.notPassed;
            } else if (s.jg == QLatin1String("01")) {
                ++counts.corrected;
            } else if (s.jg == QLatin1String("00") && !s.invoice.isNull()) {
                if (s.invoiceFile == fileTag) {
                    ++counts.duplicate;
                    dropped.append(s.row.toLongLong());
                } else if (s.amount == s.storedAmount && s.tax == s.storedTax) {
                    // Amounts are compared to the fen: both columns were written from fen, and a
                    // binary difference below it is no difference on paper.
                    applied.append(QJsonArray{s.row.toLongLong(), s.invoice.toLongLong()});
                    dropped.append(s.row.toLongLong());
                    ++counts.applied;
                } else if (format == importreader::Format::Rz00101) {
                    ++counts.unequal;
                }
            }
        }
        if (!applied.isEmpty()) {
            data.exec(QStringLiteral("WITH a AS (SELECT json_extract(value, '$[0]') AS staged, "
                                     "json_extract(value, '$[1]') AS invoice FROM json_each(?)) "
                                     "UPDATE dktemp SET jg = d.jg, rq = d.rq, file = d.file, ybs = 0 "
                                     "FROM a JOIN dkdatain d ON d.rowid = a.staged WHERE dktemp.rowid = a.invoice"),
                      {jsonText(applied)});
        }
        if (!dropped.isEmpty()) {
            data.exec(QStringLiteral("DELETE FROM dkdatain WHERE rowid IN (SELECT value FROM json_each(?))"),
                      {jsonText(dropped)});
        }

        if (format == importreader::Format::Rz00102 && markMonthKey.size() >= 4) {
            const QString yymm = markMonthKey.left(4);
            data.exec(
                QStringLiteral("UPDATE dktemp SET jg = '02' WHERE sy > ? AND sy < ? AND (jg IS NULL OR jg <> '00')"),
                {yymm + QStringLiteral("000000000000"), yymm + QStringLiteral("999999999999")});
        }
    });
    return counts;
}

QString summaryText(importreader::Format format, const Counts& counts) {
    const auto n = [](int value) { return QString::number(value); };
    const QString head = QStringLiteral("总共导入") + n(counts.total) + QStringLiteral("张\r自动通过入库") +
                         n(counts.applied) + QStringLiteral("张     \r");
    if (format == importreader::Format::Rz00102) return head + QStringLiteral("请到查询统计中查看未通过的发票");
    return head + QStringLiteral("自动通过未入库") + n(counts.unequal) + QStringLiteral("张     \r校正通过") +
           n(counts.corrected) + QStringLiteral("张     \r未通过") + n(counts.notPassed) +
           QStringLiteral("张     \r当月已认证") + n(counts.certified) + QStringLiteral("张\r重复入库") +
           n(counts.duplicate) + QStringLiteral("张");
}

}  // namespace importapply
