#include "importstaging.h"

#include <QSqlError>
#include <QSqlQuery>

#include "connection.h"
#include "gbk.h"
#include "money.h"

namespace importstaging {

namespace {

class Prepared {
public:
    Prepared(Connection& data, const QString& sql) : m_query(data.database()) {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(sql)) throw DbError(m_query.lastError().text());
    }
    QSqlQuery& run(const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) m_query.bindValue(i, values.at(i));
        if (!m_query.exec()) throw DbError(m_query.lastError().text());
        return m_query;
    }

private:
    QSqlQuery m_query;
};

struct Stored {
    QString sy;
    QString mw;
};

}  // namespace

QString fileTag(const QString& packagePath) {
    // The column holds 40 bytes; a path with Chinese folder names is cut on a character boundary.
    return gbk::rightBytes(packagePath, 40);
}

Outcome stage(Connection& data, const std::vector<importreader::ResultRow>& rows, importreader::Format format,
              const QString& fileTag) {
    Prepared byKey(data, QStringLiteral("SELECT sy, mw, fpdm, fphm FROM dktemp WHERE sy = ? ORDER BY rowid LIMIT 1"));
    Prepared byNumber(data,
                      QStringLiteral("SELECT sy, mw FROM dktemp WHERE fpdm = ? AND fphm = ? ORDER BY rowid LIMIT 1"));
    Prepared staged(data, QStringLiteral("SELECT 1 FROM dkdatain WHERE sy = ? LIMIT 1"));
    Prepared append(data, QStringLiteral("INSERT INTO dkdatain (sy, kprq, fpdm, fphm, xfdjh, nsdjh, jhjje, jhjse, mw, "
                                         "jg, rq, file) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));

    const auto findByNumber = [&](const importreader::ResultRow& row) -> std::optional<Stored> {
        QSqlQuery& q = byNumber.run({row.fpdm, row.fphm});
        if (!q.next()) return std::nullopt;
        Stored found{q.value(0).toString(), q.value(1).toString()};
        q.finish();
        return found;
    };
    const auto find = [&](const importreader::ResultRow& row) -> std::optional<Stored> {
        if (format == importreader::Format::Rz00101 && !row.sy.isEmpty()) {
            QSqlQuery& q = byKey.run({row.sy});
            if (q.next()) {
                // A key that names another invoice is not trusted: the code and number decide.
                const bool same = q.value(2).toString().compare(row.fpdm, Qt::CaseInsensitive) == 0 &&
                                  q.value(3).toString().compare(row.fphm, Qt::CaseInsensitive) == 0;
                Stored found{q.value(0).toString(), q.value(1).toString()};
                q.finish();
                if (same) return found;
            }
        }
        return findByNumber(row);
    };

    Outcome outcome;
    inTransaction(data, [&] {
        for (const importreader::ResultRow& row : rows) {
            const std::optional<Stored> stored = find(row);
            if (!stored || stored->sy.isEmpty()) {
                outcome.unmatched << (format == importreader::Format::Rz00101 ? row.sy : QString());
                continue;
            }
            QSqlQuery& already = staged.run({stored->sy});
            const bool isStaged = already.next();
            already.finish();
            if (isStaged) {
                outcome.unmatched << stored->sy;
                continue;
            }
            const bool consistentList = format == importreader::Format::Rz00102;
            append.run({stored->sy, dbvalue::dateText(row.kprq), row.fpdm, row.fphm, row.xfdjh, row.nsdjh,
                        money::toYuan(row.jhjjeFen), money::toYuan(row.jhjseFen), consistentList ? stored->mw : row.mw,
                        consistentList ? QStringLiteral("00") : row.jg, dbvalue::dateText(row.rq), fileTag});
            ++outcome.staged;
            if (outcome.firstStagedKey.isEmpty() || stored->sy < outcome.firstStagedKey)
                outcome.firstStagedKey = stored->sy;
        }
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
