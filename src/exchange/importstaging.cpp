#include "importstaging.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include "connection.h"
#include "gbk.h"
#include "money.h"
#include "pagecache.h"
#include "preparedstatement.h"

namespace importstaging {

namespace {

// "yyyy-MM-dd 00:00:00", the stored form of a date. The rows of a document share a few dates, so
// each is written out once.
class StoredDates {
public:
    QString operator()(const QDate& day) {
        auto found = m_texts.constFind(day);
        if (found == m_texts.constEnd())
            found = m_texts.insert(day, QStringLiteral("%1-%2-%3 00:00:00")
                                            .arg(day.year(), 4, 10, QLatin1Char('0'))
                                            .arg(day.month(), 2, 10, QLatin1Char('0'))
                                            .arg(day.day(), 2, 10, QLatin1Char('0')));
        return *found;
    }

private:
    QHash<QDate, QString> m_texts;
};

struct Stored {
    QString sy;
    QString mw;
};

// A month's results come to 100,000 rows: each is looked up, and staged, by a statement prepared
// once, which costs less than handing SQLite all of them at once as one value to take apart.
class Matcher {
public:
    explicit Matcher(Connection& data)
        : m_byKey(data, QStringLiteral("SELECT sy, mw FROM dktemp WHERE sy = ? AND fpdm = ? AND fphm = ? "
                                       "ORDER BY rowid LIMIT 1")),
          m_byNumber(data,
                     QStringLiteral("SELECT sy, mw FROM dktemp WHERE fpdm = ? AND fphm = ? ORDER BY rowid LIMIT 1")) {}

    // The invoice of the key when that invoice also has the code and number, else the first
    // invoice of the code and number; none when neither exists.
    std::optional<Stored> find(const QString& key, const QString& fpdm, const QString& fphm) {
        if (!key.isEmpty()) {
            m_byKey.bindText(1, key);
            m_byKey.bindText(2, fpdm);
            m_byKey.bindText(3, fphm);
            if (std::optional<Stored> found = first(m_byKey)) return found;
        }
        m_byNumber.bindText(1, fpdm);
        m_byNumber.bindText(2, fphm);
        return first(m_byNumber);
    }

private:
    static std::optional<Stored> first(PreparedStatement& lookup) {
        std::optional<Stored> found;
        if (lookup.next()) found = Stored{lookup.value(0).toString(), lookup.value(1).toString()};
        lookup.reset();
        return found;
    }

    PreparedStatement m_byKey;
    PreparedStatement m_byNumber;
};

}  // namespace

QString fileTag(const QString& packagePath) {
    // The column holds 40 bytes; a path with Chinese folder names is cut on a character boundary.
    return gbk::rightBytes(packagePath, 40);
}

Outcome stage(Connection& data, const std::vector<importreader::ResultRow>& rows, importreader::Format format,
              const QString& fileTag) {
    Outcome outcome;
    const LargePageCache cache(data);
    inTransaction(data, [&] {
        // Keys compare without regard to case, as the column does.
        QSet<QString> staged;
        {
            PreparedStatement already(data, QStringLiteral("SELECT sy FROM dkdatain"));
            while (already.next()) staged.insert(already.value(0).toString().toUpper());
        }

        const bool consistentList = format == importreader::Format::Rz00102;
        Matcher matcher(data);
        // Amounts go as decimal text and are stored as numbers.
        PreparedStatement insert(
            data, QStringLiteral("INSERT INTO dkdatain (sy, kprq, fpdm, fphm, xfdjh, nsdjh, jhjje, jhjse, mw, jg, rq, "
                                 "file) VALUES (?, ?, ?, ?, ?, ?, CAST(? AS REAL), CAST(? AS REAL), ?, ?, ?, ?)"));
        insert.bindText(12, fileTag);
        StoredDates storedDate;
        for (const importreader::ResultRow& row : rows) {
            const std::optional<Stored> stored = matcher.find(consistentList ? QString() : row.sy, row.fpdm, row.fphm);
            if (!stored || stored->sy.isEmpty()) {
                outcome.unmatched << (consistentList ? QString() : row.sy);
                continue;
            }
            const QString upperKey = stored->sy.toUpper();
            if (staged.contains(upperKey)) {
                outcome.unmatched << stored->sy;
                continue;
            }
            staged.insert(upperKey);
            int column = 0;
            for (const QString& text :
                 {stored->sy, storedDate(row.kprq), row.fpdm, row.fphm, row.xfdjh, row.nsdjh,
                  money::formatFen(row.jhjjeFen), money::formatFen(row.jhjseFen), consistentList ? stored->mw : row.mw,
                  consistentList ? QStringLiteral("00") : row.jg, storedDate(row.rq)})
                insert.bindText(++column, text);
            insert.run();
            ++outcome.staged;
            if (outcome.firstStagedKey.isEmpty() || stored->sy < outcome.firstStagedKey)
                outcome.firstStagedKey = stored->sy;
        }
    });
    return outcome;
}

QString unmatchedText(const QStringList& unmatched) {
    if (unmatched.isEmpty()) return {};
    // A month's answer may leave out a quarter of a million rows: the text is sized once and
    // filled, never copied as it grows.
    const QString head = QStringLiteral("导入文件中的的索引号为");
    const QString tail = QStringLiteral("\r的记录在数据库中找不到对应的记录");
    qsizetype size = head.size() + tail.size();
    for (const QString& key : unmatched) size += 1 + key.size();
    QString text;
    text.reserve(size);
    text += head;
    for (const QString& key : unmatched) {
        text += u'\r';
        text += key;
    }
    text += tail;
    return text;
}

}  // namespace importstaging
