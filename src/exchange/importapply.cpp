#include "importapply.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

#include "connection.h"
#include "money.h"
#include "pagecache.h"
#include "preparedstatement.h"

namespace importapply {

namespace {

// Runs sql for the items a few hundred at a time, its %1 standing for as many copies of each, and
// bind(statement, first parameter, item) giving each item's values. One statement a row costs more
// than the row's work once triggers run; one statement for all rows, a document to take apart.
template <typename Item, typename Bind>
void inBatches(Connection& data, const std::vector<Item>& items, const QString& sql, const QString& each, Bind bind) {
    constexpr size_t batch = 200;
    const int perItem = int(each.count(u'?'));
    const auto sqlFor = [&](size_t n) {
        QStringList copies;
        copies.fill(each, qsizetype(n));
        return sql.arg(copies.join(QStringLiteral(", ")));
    };
    std::optional<PreparedStatement> full;
    for (size_t start = 0; start < items.size(); start += batch) {
        const size_t n = std::min(batch, items.size() - start);
        std::optional<PreparedStatement> rest;
        PreparedStatement& statement =
            n == batch ? (full ? *full : full.emplace(data, sqlFor(n))) : rest.emplace(data, sqlFor(n));
        for (size_t i = 0; i < n; ++i) bind(statement, int(i) * perItem + 1, items[start + i]);
        statement.run();
    }
}

}  // namespace

namespace {

// A staged row with the first invoice of its key.
struct Staged {
    qint64 row;
    std::optional<qint64> invoice;
    QVariant rq, file;
    QString jg, invoiceFile;
    qint64 amount, tax, storedAmount, storedTax;
};

// Every staged row with its invoice, in key order, read whole before any row is deleted.
std::vector<Staged> stagedRows(Connection& data) {
    std::vector<Staged> staged;
    PreparedStatement rows(data, QStringLiteral("SELECT d.rowid, d.jg, d.jhjje, d.jhjse, t.rowid, t.jhjje, t.jhjse, "
                                                "t.file, d.rq, d.file "
                                                "FROM dkdatain d LEFT JOIN dktemp t ON t.rowid = "
                                                "(SELECT rowid FROM dktemp WHERE sy = d.sy ORDER BY rowid LIMIT 1) "
                                                "ORDER BY d.sy, d.rowid"));
    while (rows.next())
        staged.push_back({rows.id(0), rows.isNull(4) ? std::optional<qint64>() : rows.id(4), rows.value(8),
                          rows.value(9), rows.value(1).toString(), rows.value(7).toString(),
                          money::fenOfYuan(rows.value(2).toDouble()), money::fenOfYuan(rows.value(3).toDouble()),
                          money::fenOfYuan(rows.value(5).toDouble()), money::fenOfYuan(rows.value(6).toDouble())});
    return staged;
}

void deleteStaged(Connection& data, const std::vector<qint64>& rows) {
    inBatches(data, rows, QStringLiteral("DELETE FROM dkdatain WHERE rowid IN (%1)"), QStringLiteral("?"),
              [](PreparedStatement& statement, int first, qint64 row) { statement.bindId(first, row); });
}

}  // namespace

Counts applyPass(Connection& data, importreader::Format format, const QString& fileTag, const QString& markMonthKey) {
    Counts counts;
    const LargePageCache cache(data);
    std::vector<Staged> staged;
    std::vector<const Staged*> applied;
    // Decided row by row; the rows that leave without a result written go first.
    inTransaction(data, [&] {
        staged = stagedRows(data);
        std::vector<qint64> dropped;
        counts.total = int(staged.size());
        for (const Staged& s : staged) {
            if (s.jg == QLatin1String("03")) {
                ++counts.certified;
                dropped.push_back(s.row);
            } else if (s.jg == QLatin1String("02")) {
                ++counts.notPassed;
            } else if (s.jg == QLatin1String("01")) {
                ++counts.corrected;
            } else if (s.jg == QLatin1String("00") && s.invoice) {
                if (s.invoiceFile == fileTag) {
                    ++counts.duplicate;
                    dropped.push_back(s.row);
                } else if (s.amount == s.storedAmount && s.tax == s.storedTax) {
                    // Amounts are compared to the fen: both columns were written from fen, and a
                    // binary difference below it is no difference on paper.
                    applied.push_back(&s);
                } else if (format == importreader::Format::Rz00101) {
                    ++counts.unequal;
                }
            }
        }
        deleteStaged(data, dropped);
    });

    // The results written into the invoices, at the end of the pass and as one write: each invoice
    // with the staged row it takes its result from, so that a result is never lost. When the write
    // fails, none of them is applied and their rows wait for the next pass.
    try {
        inTransaction(data, [&] {
            inBatches(data, applied,
                      QStringLiteral("UPDATE dktemp SET jg = v.column1, rq = v.column2, file = v.column3, ybs = 0 "
                                     "FROM (VALUES %1) AS v WHERE dktemp.rowid = v.column4"),
                      QStringLiteral("(?, ?, ?, ?)"), [](PreparedStatement& statement, int first, const Staged* s) {
                          statement.bindText(first, s->jg);
                          statement.bind(first + 1, s->rq);
                          statement.bind(first + 2, s->file);
                          statement.bindId(first + 3, *s->invoice);
                      });
            std::vector<qint64> rows;
            rows.reserve(applied.size());
            for (const Staged* s : applied) rows.push_back(s->row);
            deleteStaged(data, rows);
        });
        counts.applied = int(applied.size());
    } catch (const DbError&) {
        counts.resultsCancelled = true;
    }

    if (format == importreader::Format::Rz00102 && markMonthKey.size() >= 4) {
        const QString yymm = markMonthKey.left(4);
        inTransaction(data, [&] {
            data.exec(
                QStringLiteral("UPDATE dktemp SET jg = '02' WHERE sy > ? AND sy < ? AND (jg IS NULL OR jg <> '00')"),
                {yymm + QStringLiteral("000000000000"), yymm + QStringLiteral("999999999999")});
        });
    }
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
