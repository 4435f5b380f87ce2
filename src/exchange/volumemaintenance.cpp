#include "volumemaintenance.h"

#include <QSqlQuery>

#include "connection.h"
#include "indexkey.h"

namespace volumemaintenance {

namespace {

// The first key filed on a page, empty for an empty page.
QString firstKeyOn(Connection& data, const Place& place) {
    const QString prefix = place.prefix();
    return data
        .scalar(QStringLiteral("SELECT sy FROM dktemp WHERE sy >= ? AND sy < ? ORDER BY sy, rowid LIMIT 1"),
                {prefix, prefix + u'~'})
        .toString();
}

qint64 rowOf(Connection& data, const QString& key) {
    return data.scalar(QStringLiteral("SELECT rowid FROM dktemp WHERE sy = ? ORDER BY rowid LIMIT 1"), {key})
        .toLongLong();
}

bool isStaged(Connection& data, const QString& key) {
    return !key.isEmpty() &&
           data.scalar(QStringLiteral("SELECT 1 FROM dkdatain WHERE sy = ? LIMIT 1"), {key}).isValid();
}

// The key used while the two keys are exchanged; the rows are addressed by rowid, so an invoice
// that happens to carry it is never touched.
const QString temporaryKey = QStringLiteral("99999999999999");

}  // namespace

QStringList months(Connection& data) {
    QSqlQuery q = data.exec(QStringLiteral("SELECT DISTINCT substr(sy, 1, 4) FROM dktemp ORDER BY 1"));
    QStringList yymms;
    while (q.next()) yymms << q.value(0).toString();
    return yymms;
}

QString monthLabel(const QString& yymm) {
    return yymm.left(2) + QStringLiteral("年") + yymm.mid(2, 2) + QStringLiteral("月");
}

QString monthOfLabel(const QString& label) {
    return label.left(2) + label.mid(3, 2);
}

QString volumeLabel(const QString& volume, int invoices) {
    QString label = volume + QStringLiteral(" 册    共") + QString::number(invoices) + QStringLiteral("页");
    if (invoices != indexkey::pagesPerVolume)
        label += QStringLiteral(",少") + QString::number(indexkey::pagesPerVolume - invoices) + QStringLiteral("页");
    return label;
}

std::vector<Volume> volumes(Connection& data, const QString& yymm) {
    // Keys are digits and capital letters; '~' sorts after all of them, so [prefix, prefix + '~') is
    // what the prefix holds and the index on sy serves it. From volume to volume along that index, counting each
    // volume's range: grouping the month's keys by a part of them would sort every invoice of the month first.
    QSqlQuery q = data.exec(
        QStringLiteral("WITH RECURSIVE v(volume) AS ("
                       "SELECT (SELECT substr(sy, 5, 4) FROM dktemp WHERE sy >= ? AND sy < ? || '~' ORDER BY sy "
                       "LIMIT 1) "
                       "UNION ALL SELECT (SELECT substr(sy, 5, 4) FROM dktemp WHERE sy >= ? || v.volume || '~' "
                       "AND sy < ? || '~' ORDER BY sy LIMIT 1) FROM v WHERE v.volume IS NOT NULL) "
                       "SELECT volume, (SELECT count(*) FROM dktemp WHERE sy >= ? || volume AND sy < ? || volume "
                       "|| '~') FROM v WHERE volume IS NOT NULL"),
        {yymm, yymm, yymm, yymm, yymm, yymm});
    std::vector<Volume> result;
    while (q.next()) {
        Volume v{q.value(0).toString(), q.value(1).toInt(), {}};
        v.label = volumeLabel(v.volume, v.invoices);
        result.push_back(std::move(v));
    }
    return result;
}

QStringList pageLabels(Connection& data, const QString& yymm, const QString& volume) {
    const QString prefix = yymm + volume;
    QSqlQuery q = data.exec(
        QStringLiteral("SELECT substr(sy, 9, 2), fpdm, fphm FROM dktemp WHERE sy >= ? AND sy < ? ORDER BY sy, rowid"),
        {prefix, prefix + u'~'});
    QStringList labels;
    for (int p = 1; p <= indexkey::pagesPerVolume; ++p)
        labels << QStringLiteral("%1 页    ").arg(p, 2, 10, QLatin1Char('0'));
    QVector<bool> filled(indexkey::pagesPerVolume, false);
    while (q.next()) {
        bool ok = false;
        const int page = q.value(0).toString().toInt(&ok);
        if (!ok || page < 1 || page > indexkey::pagesPerVolume || filled[page - 1]) continue;
        filled[page - 1] = true;
        labels[page - 1] += q.value(1).toString() + QStringLiteral("    ") + q.value(2).toString();
    }
    return labels;
}

Outcome exchange(Connection& data, const Place& first, const Place& second) {
    if (first.yymm != second.yymm) return Outcome::OtherMonths;
    const QString key1 = firstKeyOn(data, first);
    const QString key2 = firstKeyOn(data, second);
    if (key1.isEmpty() && key2.isEmpty()) return Outcome::NothingToDo;
    // A staged result refers to its invoice by key: moving the invoice would leave the result
    // pointing at another one.
    if (isStaged(data, key1) || isStaged(data, key2)) return Outcome::StillStaged;

    if (!key1.isEmpty() && !key2.isEmpty()) {
        inTransaction(data, [&] {
            const qint64 row1 = rowOf(data, key1);
            const qint64 row2 = rowOf(data, key2);
            const QString set = QStringLiteral("UPDATE dktemp SET sy = ? WHERE rowid = ?");
            data.exec(set, {temporaryKey, row1});
            data.exec(set, {key1, row2});
            data.exec(set, {key2, row1});
        });
        return Outcome::Exchanged;
    }
    const QString& moving = key1.isEmpty() ? key2 : key1;
    const Place& into = key1.isEmpty() ? first : second;
    const QString newKey = moving.left(4) + into.volume + into.page + moving.mid(10);
    inTransaction(data, [&] {
        data.exec(QStringLiteral("UPDATE dktemp SET sy = ? WHERE rowid = ?"), {newKey, rowOf(data, moving)});
    });
    return Outcome::Moved;
}

}  // namespace volumemaintenance
