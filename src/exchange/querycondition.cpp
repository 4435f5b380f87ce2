/*
 * Turns the query window's choices into SqlCondition pieces on dktemp. Each piece is a SQL
 * fragment with '?' placeholders plus its values, and pieces are joined with && into one
 * condition. Column names reach the SQL only as literals from the callers. Index-key bounds become
 * prefixes of year, month, volume and page, compared as text. The number and code filters may
 * first be narrowed through the codesearch index before LIKE decides. volumesOfMonth supplies the
 * volume choices of a tax period.
 */
#include "querycondition.h"

#include <QSqlQuery>

#include "codesearch.h"
#include "connection.h"

namespace query {

namespace {

// The year's last two digits and a zero-padded month: year 2024, month 3 give "2403".
QString yymm(int year, int month) {
    return QString::number(year).right(2) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString resultCodeOf(ResultClass resultClass) {
    switch (resultClass) {
        case ResultClass::All:
            return {};
        case ResultClass::AutoPassed:
            return QStringLiteral("00");
        case ResultClass::CorrectedPassed:
            return QStringLiteral("01");
        case ResultClass::NotPassed:
            return QStringLiteral("02");
        case ResultClass::Awaiting:
            return QStringLiteral("06");
    }
    // Reached only by a value outside the enum's named cases.
    return {};
}

SqlCondition classCondition(ResultClass resultClass) {
    const QString code = resultCodeOf(resultClass);
    // All gives an empty condition: no restriction on jg.
    if (code.isEmpty()) return {};
    return {QStringLiteral("jg = ?"), {code}};
}

SqlCondition dayRangeCondition(const char* column, const DayRange& range) {
    // The old statements' BETWEEN took its two dates in either order; whole days, so a stored time
    // of day never drops a row off the last day.
    const QDate first = qMin(range.from, range.to);
    const QDate last = qMax(range.from, range.to);
    // A half-open range of whole days. For the 10th to the 12th the row must be at or after the
    // 10th and before the 13th, so a value stored with a time on the 12th still matches.
    return {QStringLiteral("%1 >= ? AND %1 < ?").arg(QLatin1String(column)),
            {dbvalue::dateText(first), dbvalue::dateText(last.addDays(1))}};
}

QString containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // Each backslash, percent or underscore gets a backslash in front. So "5%_a" becomes
        // "%5\%\_a%", and the ESCAPE clause makes those characters literal.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

SqlCondition containsCondition(const char* column, const QString& text) {
    return {QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column)), {containsPattern(text)}};
}

QString boundKey(const IndexBound& bound) {
    // Volume and page are taken as given. The key has the ten characters the range compares only
    // when they add up to six.
    return yymm(bound.year, bound.month) + bound.volume + bound.page;
}

SqlCondition indexRangeCondition(const IndexBound& from, const IndexBound& to) {
    const QString fromKey = boundKey(from);
    const QString toKey = boundKey(to);
    QString lower = fromKey;
    QString upper = toKey;
    // With from 2403/0002/05 and to 2403/0001/03, fromKey sorts above toKey. The volumes and pages
    // swap, giving 2403000103 up to 2403000205, while each bound keeps its own month.
    if (!(fromKey < toKey)) {
        lower = yymm(from.year, from.month) + to.volume + to.page;
        upper = yymm(to.year, to.month) + from.volume + from.page;
    }
    return {QStringLiteral("substr(sy, 1, 10) >= ? AND substr(sy, 1, 10) <= ?"), {lower, upper}};
}

TextLookup textLookupOf(Connection& conn) {
    return codesearch::isInstalled(conn) ? TextLookup::Indexed : TextLookup::EveryRow;
}

SqlCondition filterCondition(const Filters& f, TextLookup lookup) {
    // The index only narrows the rows; the comparison itself stays the one that decides.
    const auto codeContains = [lookup](const char* column, const QString& text) {
        const SqlCondition literal = containsCondition(column, text);
        // In indexed mode the candidate rows and the LIKE comparison must both hold.
        return lookup == TextLookup::Indexed ? codesearch::candidates(column, text) && literal : literal;
    };
    SqlCondition c;
    // Each piece adds its SQL and its values in step, so placeholders and bound values stay paired
    // in this order.
    if (f.issueDate) c = c && dayRangeCondition("kprq", *f.issueDate);
    if (f.entryDate) c = c && dayRangeCondition("rzrq", *f.entryDate);
    if (f.indexKey) c = c && indexRangeCondition(f.indexKey->first, f.indexKey->second);
    if (f.copyTaxDate) c = c && dayRangeCondition("csrq", *f.copyTaxDate);
    if (f.number) c = c && codeContains("fphm", *f.number);
    if (f.sellerId) c = c && containsCondition("xfdjh", *f.sellerId);
    if (f.code) c = c && codeContains("fpdm", *f.code);
    return c;
}

QStringList volumesOfMonth(Connection& conn, int year, int month) {
    const QString period = yymm(year, month);
    // The two bounds take the keys that begin with the period, whose remaining twelve characters
    // are digits. substr(sy, 5, 4) is the four characters after YYMM. DISTINCT with ORDER BY 1
    // returns each volume once, in text order.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT DISTINCT substr(sy, 5, 4) FROM dktemp WHERE sy >= ? AND sy <= ? "
                                           "ORDER BY 1"),
                            {period + QStringLiteral("000000000000"), period + QStringLiteral("999999999999")});
    QStringList volumes;
    while (q.next()) volumes << q.value(0).toString();
    return volumes;
}

}  // namespace query
