#include "importstaging.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "connection.h"
#include "gbk.h"
#include "money.h"

namespace importstaging {

namespace {

// Rows go to SQLite as one JSON array per statement, so that 100,000 of them cost a few statements
// rather than three round trips each; the values stay bound parameters all the same. The JSON is
// written out directly: building a JSON object per row costs more than the statement.
// A JSON string literal of text.
void appendJsonString(QString& out, const QString& text) {
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
}

// "yyyy-MM-dd 00:00:00", the stored form of a date, without the cost of a format string per row.
QString storedDate(const QDate& day) {
    return QStringLiteral("%1-%2-%3 00:00:00")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

struct Stored {
    QString sy;
    QString mw;
};

// For each row, in order: the invoice of its key when that invoice also has the row's code and
// number, else the first invoice of the code and number; none when neither exists.
std::vector<std::optional<Stored>> matchAll(Connection& data, const std::vector<importreader::ResultRow>& rows,
                                            importreader::Format format) {
    QString wanted = QStringLiteral("[");
    for (const importreader::ResultRow& row : rows) {
        if (wanted.size() > 1) wanted += u',';
        wanted += u'[';
        appendJsonString(wanted, format == importreader::Format::Rz00101 ? row.sy : QString());
        wanted += u',';
        appendJsonString(wanted, row.fpdm);
        wanted += u',';
        appendJsonString(wanted, row.fphm);
        wanted += u']';
    }
    wanted += u']';
    QSqlQuery q = data.exec(
        QStringLiteral("SELECT j.key, t.sy, t.mw FROM json_each(?) j LEFT JOIN dktemp t ON t.rowid = coalesce("
                       "(SELECT rowid FROM dktemp WHERE json_extract(j.value, '$[0]') <> '' "
                       "AND sy = json_extract(j.value, '$[0]') AND fpdm = json_extract(j.value, '$[1]') "
                       "AND fphm = json_extract(j.value, '$[2]') ORDER BY rowid LIMIT 1), "
                       "(SELECT rowid FROM dktemp WHERE fpdm = json_extract(j.value, '$[1]') "
                       "AND fphm = json_extract(j.value, '$[2]') ORDER BY rowid LIMIT 1)) ORDER BY j.key"),
        {wanted});
    std::vector<std::optional<Stored>> found(rows.size());
    while (q.next()) {
        if (q.value(1).isNull()) continue;
        const qsizetype index = q.value(0).toLongLong();
        if (index >= 0 && size_t(index) < found.size())
            found[size_t(index)] = Stored{q.value(1).toString(), q.value(2).toString()};
    }
    if (q.lastError().isValid()) throw DbError(q.lastError().text());
    return found;
}

}  // namespace

QString fileTag(const QString& packagePath) {
    // The column holds 40 bytes; a path with Chinese folder names is cut on a character boundary.
    return gbk::rightBytes(packagePath, 40);
}

Outcome stage(Connection& data, const std::vector<importreader::ResultRow>& rows, importreader::Format format,
              const QString& fileTag) {
    Outcome outcome;
    inTransaction(data, [&] {
        const std::vector<std::optional<Stored>> found = matchAll(data, rows, format);
        // Keys compare without regard to case, as the column does.
        QSet<QString> staged;
        QSqlQuery already = data.exec(QStringLiteral("SELECT sy FROM dkdatain"));
        while (already.next()) staged.insert(already.value(0).toString().toUpper());

        const bool consistentList = format == importreader::Format::Rz00102;
        // The rows to stage, as one JSON array of arrays.
        QString append;
        const QString comma = QStringLiteral(",");
        QString tagJson;
        appendJsonString(tagJson, fileTag);
        for (size_t i = 0; i < rows.size(); ++i) {
            const importreader::ResultRow& row = rows[i];
            const std::optional<Stored>& stored = found[i];
            if (!stored || stored->sy.isEmpty()) {
                outcome.unmatched << (consistentList ? QString() : row.sy);
                continue;
            }
            if (staged.contains(stored->sy.toUpper())) {
                outcome.unmatched << stored->sy;
                continue;
            }
            staged.insert(stored->sy.toUpper());
            append += append.isEmpty() ? QStringLiteral("[[") : QStringLiteral(",[");
            for (const QString& text : {stored->sy, storedDate(row.kprq), row.fpdm, row.fphm, row.xfdjh, row.nsdjh}) {
                appendJsonString(append, text);
                append += comma;
            }
            append += money::formatFen(row.jhjjeFen) + comma + money::formatFen(row.jhjseFen) + comma;
            appendJsonString(append, consistentList ? stored->mw : row.mw);
            append += comma;
            appendJsonString(append, consistentList ? QStringLiteral("00") : row.jg);
            append += comma;
            appendJsonString(append, storedDate(row.rq));
            append += comma + tagJson + u']';
            ++outcome.staged;
            if (outcome.firstStagedKey.isEmpty() || stored->sy < outcome.firstStagedKey)
                outcome.firstStagedKey = stored->sy;
        }
        if (append.isEmpty()) return;
        append += u']';
        // Amounts go as decimal text and are stored as numbers.
        QString columns;
        for (int c = 0; c < 12; ++c) {
            const QString value = QStringLiteral("json_extract(value, '$[%1]')").arg(c);
            columns += (c ? QStringLiteral(", ") : QString()) +
                       (c == 6 || c == 7 ? QStringLiteral("CAST(%1 AS REAL)").arg(value) : value);
        }
        data.exec(QStringLiteral("INSERT INTO dkdatain (sy, kprq, fpdm, fphm, xfdjh, nsdjh, jhjje, jhjse, mw, jg, rq, "
                                 "file) SELECT ") +
                      columns + QStringLiteral(" FROM json_each(?) ORDER BY key"),
                  {append});
    });
    return outcome;
}

QString unmatchedText(const QStringList& unmatched) {
    if (unmatched.isEmpty()) return {};
    QString list;
    for (const QString& key : unmatched) list += u'\r' + key;
    return QStringLiteral("导入文件中的的索引号为") + list + QStringLiteral("\r的记录在数据库中找不到对应的记录");
}

}  // namespace importstaging
