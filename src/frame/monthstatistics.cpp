#include "monthstatistics.h"

#include <QSqlQuery>
#include <array>

#include "connection.h"
#include "money.h"

namespace {

// The groups of the statistics over a source of rows with the columns rzrq, jg, ybs and the
// amounts; the same conditions serve the recount and the totals, so both agree by construction.
QString statisticsSql(const QString& count, const QString& amount, const QString& tax, const QString& source) {
    const auto group = [&](const QString& condition) {
        return QStringLiteral(
                   "total(CASE WHEN %1 THEN %2 END), total(CASE WHEN %1 THEN %3 END), "
                   "total(CASE WHEN %1 THEN %4 END)")
            .arg(condition, count, amount, tax);
    };
    return QStringLiteral(
               "SELECT total(%1), total(%2), total(%3), %4, %5, %6, %7, "
               "total(CASE WHEN rzrq >= ? AND rzrq < ? THEN %1 END) "
               "FROM %8 WHERE rzrq >= ? AND rzrq < ?")
        .arg(count, amount, tax, group(QStringLiteral("jg = '02'")), group(QStringLiteral("ybs = 1")),
             group(QStringLiteral("jg IN ('00', '01')")), group(QStringLiteral("jg = '06'")), source);
}

// Sums are in whole fen, each invoice's amount taken to the fen first: kept running, they never
// drift however often rows come and go.
MonthStatistics read(Connection& conn, const QDate& today, const QString& sql) {
    const QDate first(today.year(), today.month(), 1);
    QSqlQuery q = conn.exec(sql, {dbvalue::dateText(today), dbvalue::dateText(today.addDays(1)),
                                  dbvalue::dateText(first), dbvalue::dateText(first.addMonths(1))});
    MonthStatistics s;
    if (!q.next()) return s;
    const double unit = 100.0;
    MonthStatistics::Row* rows[] = {&s.entered, &s.notPassed, &s.submitted, &s.passed, &s.awaiting};
    for (int i = 0; i < 5; ++i) {
        rows[i]->count = int(q.value(i * 3).toLongLong());
        rows[i]->amount = q.value(i * 3 + 1).toDouble() / unit;
        rows[i]->tax = q.value(i * 3 + 2).toDouble() / unit;
    }
    s.enteredToday = int(q.value(15).toLongLong());
    return s;
}

const QString fenOf = QStringLiteral("CAST(round(coalesce(%1, 0) * 100) AS INTEGER)");

// The key of a row in the totals: its entry date as stored (so that ranges compare as over dktemp),
// its result and whether it is submitted; a missing result is no group's, as '' is none.
QString keyOf(const QString& row) {
    return QStringLiteral("%1.rzrq, coalesce(%1.jg, ''), coalesce(%1.ybs = 1, 0)").arg(row);
}

QString addRow(const QString& row) {
    return QStringLiteral(
               "INSERT INTO dktemp_totals (rzrq, jg, ybs, n, jhjje, jhjse) "
               "SELECT %1, 1, %2, %3 WHERE %4.rzrq IS NOT NULL "
               "ON CONFLICT (rzrq, jg, ybs) DO UPDATE SET n = n + 1, jhjje = jhjje + excluded.jhjje, "
               "jhjse = jhjse + excluded.jhjse;")
        .arg(keyOf(row), fenOf.arg(row + QStringLiteral(".jhjje")), fenOf.arg(row + QStringLiteral(".jhjse")), row);
}

QString takeRow(const QString& row) {
    const QString match =
        QStringLiteral("rzrq = %1.rzrq AND jg = coalesce(%1.jg, '') AND ybs = coalesce(%1.ybs = 1, 0)").arg(row);
    return QStringLiteral(
               "UPDATE dktemp_totals SET n = n - 1, jhjje = jhjje - %1, jhjse = jhjse - %2 WHERE %3; "
               "DELETE FROM dktemp_totals WHERE n = 0 AND %3;")
        .arg(fenOf.arg(row + QStringLiteral(".jhjje")), fenOf.arg(row + QStringLiteral(".jhjse")), match);
}

// Whether an update moves a row to another group or changes its amounts to the fen; any other
// update leaves the totals as they are, and the trigger is not run at all. A row without an entry
// date is in no group before or after.
QString movesRow() {
    const auto differ = [](const QString& expression) {
        return QStringLiteral("%1 IS NOT %2")
            .arg(expression.arg(QStringLiteral("OLD")), expression.arg(QStringLiteral("NEW")));
    };
    return QStringLiteral("(OLD.rzrq IS NOT NULL OR NEW.rzrq IS NOT NULL) AND (%1 OR %2 OR %3 OR %4 OR %5)")
        .arg(differ(QStringLiteral("%1.rzrq")), differ(QStringLiteral("coalesce(%1.jg, '')")),
             differ(QStringLiteral("coalesce(%1.ybs = 1, 0)")), differ(fenOf.arg(QStringLiteral("%1.jhjje"))),
             differ(fenOf.arg(QStringLiteral("%1.jhjse"))));
}

// The table as this version creates it. rzrq has dktemp's own column type, so a value converts
// and compares as it does there. The rows are stored in key order with no row id of their own, so
// that a trigger finds its group in one search of the file instead of two.
QString totalsTable() {
    return QStringLiteral(
        "CREATE TABLE dktemp_totals (rzrq DATETIME NOT NULL, jg VARCHAR(2) NOT NULL, ybs INTEGER NOT NULL, "
        "n INTEGER NOT NULL, jhjje INTEGER NOT NULL, jhjse INTEGER NOT NULL, PRIMARY KEY (rzrq, jg, ybs)) "
        "WITHOUT ROWID");
}

struct Trigger {
    const char* name;
    QString sql;  // as sqlite_master keeps it
};

// The triggers as this version creates them. A file whose trigger of a name reads otherwise has
// an earlier version's, which kept the same totals.
std::array<Trigger, 3> triggers() {
    const auto create = [](const char* name, const QString& body) {
        return Trigger{name, body.arg(QLatin1String(name))};
    };
    return {create("dktemp_totals_insert", QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON dktemp BEGIN ") +
                                               addRow(QStringLiteral("NEW")) + QStringLiteral(" END")),
            create("dktemp_totals_delete", QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON dktemp BEGIN ") +
                                               takeRow(QStringLiteral("OLD")) + QStringLiteral(" END")),
            create("dktemp_totals_update",
                   QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF rzrq, jg, ybs, jhjje, jhjse ON dktemp WHEN ") +
                       movesRow() + QStringLiteral(" BEGIN ") + takeRow(QStringLiteral("OLD")) + u' ' +
                       addRow(QStringLiteral("NEW")) + QStringLiteral(" END"))};
}

}  // namespace

MonthStatistics MonthStatistics::compute(Connection& conn, const QDate& today) {
    if (!hasTotals(conn)) return recount(conn, today);
    return read(conn, today,
                statisticsSql(QStringLiteral("n"), QStringLiteral("jhjje"), QStringLiteral("jhjse"),
                              QStringLiteral("dktemp_totals")));
}

MonthStatistics MonthStatistics::recount(Connection& conn, const QDate& today) {
    return read(conn, today,
                statisticsSql(QStringLiteral("1"), fenOf.arg(QStringLiteral("jhjje")),
                              fenOf.arg(QStringLiteral("jhjse")), QStringLiteral("dktemp")));
}

QString MonthStatistics::money(double value) {
    return ::money::formatFen(::money::fenOfYuan(value));
}

bool MonthStatistics::hasTotals(Connection& conn) {
    const std::array<Trigger, 3> all = triggers();
    return conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name = "
                                      "'dktemp_totals') OR (type = 'trigger' AND name IN (?, ?, ?))"),
                       {QLatin1String(all[0].name), QLatin1String(all[1].name), QLatin1String(all[2].name)})
               .toInt() == 4;
}

void MonthStatistics::installTotals(Connection& conn) {
    inTransaction(conn, [&] {
        for (const Trigger& trigger : triggers())
            conn.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger.name)));
        conn.exec(QStringLiteral("DROP TABLE IF EXISTS dktemp_totals"));
        conn.exec(totalsTable());
        conn.exec(QStringLiteral("INSERT INTO dktemp_totals (rzrq, jg, ybs, n, jhjje, jhjse) "
                                 "SELECT %1, count(*), sum(%2), sum(%3) FROM dktemp d WHERE d.rzrq IS NOT NULL "
                                 "GROUP BY 1, 2, 3")
                      .arg(keyOf(QStringLiteral("d")), fenOf.arg(QStringLiteral("d.jhjje")),
                           fenOf.arg(QStringLiteral("d.jhjse"))));
        for (const Trigger& trigger : triggers()) conn.exec(trigger.sql);
    });
}

void MonthStatistics::upgradeTotals(Connection& conn) {
    const QString table =
        conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'dktemp_totals'"))
            .toString();
    if (!hasTotals(conn) || table != totalsTable()) {
        installTotals(conn);
        return;
    }
    inTransaction(conn, [&] {
        for (const Trigger& trigger : triggers()) {
            const QString stored =
                conn.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                            {QLatin1String(trigger.name)})
                    .toString();
            if (stored == trigger.sql) continue;
            conn.exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger.name)));
            conn.exec(trigger.sql);
        }
    });
}
