// Data paths of the query window at up to 1M stored invoices:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_exchange && build/bench/bench_exchange
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "codesearch.h"
#include "connection.h"
#include "dataset.h"
#include "dbmaintenance.h"
#include "excelexport.h"
#include "querylist.h"
#include "querysort.h"

namespace {

// A data file with n invoices over two years of entry dates, 1,000 invoice codes and the four
// result codes in turn.
struct Fixture {
    explicit Fixture(int n) : path(dir.filePath(QStringLiteral("bench.dat"))), conn(QStringLiteral("bench")) {
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/mfcbuild.dll"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn.open(path);
        conn.exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, jhjje, jhjse, sl, rzrq, kprq, csrq, rq, xfdjh, nsdjh, "
                "mw, dklb, dnbh) "
                "SELECT printf('%010d', i % 1000), printf('%08d', i), "
                "printf('2612%04d%02dA0%04d', i / 25, i % 25 + 1, i % 10000), "
                "CASE i % 4 WHEN 0 THEN '06' WHEN 1 THEN '02' WHEN 2 THEN '00' ELSE '01' END, i % 2, "
                "(i % 100000) * 1.25, (i % 100000) * 0.17, 17, "
                "strftime('%Y-%m-%d 00:00:00', '2026-12-12', printf('-%d days', i % 730)), "
                "strftime('%Y-%m-%d 00:00:00', '2026-12-12', printf('-%d days', (i * 7) % 900)), "
                "'2027-01-01 00:00:00', NULL, printf('1101011%08d', i % 5000), '110101123456789', "
                "printf('%084d', i), '1', '01' FROM n"),
            {n});
        // As the sign-in leaves the file: upgraded, with its running totals and search indexes.
        conn.close();
        dbmaintenance::upgradeDataFile(path);
        conn.open(path);
    }
    QTemporaryDir dir;
    QString path;
    Connection conn;
};

// Emptied before the application object goes: a connection closed after it crashes the exit and
// leaves the data files behind.
std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixture(int n) {
    auto& f = fixtures[n];
    if (!f) f = std::make_unique<Fixture>(n);
    return *f;
}

constexpr int screenRows = 40;

// The query button with one text filter: the list opened in the shared result set, one screen read.
void FilterAndShow(benchmark::State& state, query::Filters filters) {
    Fixture& f = fixture(int(state.range(0)));
    DataSet invoices(QStringLiteral("dd_dktemp"), &f.conn);
    query::QueryList list;
    // As the query button runs it: through the search indexes when the file keeps them.
    list.runQuery(filters, query::textLookupOf(f.conn));
    for (auto _ : state) {
        list.show(invoices);
        for (int i = 0; i < screenRows && !invoices.eof(); ++i, invoices.next())
            benchmark::DoNotOptimize(invoices.value(QStringLiteral("fphm")));
        state.counters["rows"] = invoices.recordCount();
    }
}
BENCHMARK_CAPTURE(FilterAndShow, by_code, query::Filters{.code = QStringLiteral("0000000123")})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterAndShow, by_number, query::Filters{.number = QStringLiteral("0012345")})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// Two characters are too few for the search indexes: the rows are compared one by one.
BENCHMARK_CAPTURE(FilterAndShow, by_two_characters, query::Filters{.number = QStringLiteral("45")})
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// What the sign-in adds once to a data file that lacks the search indexes.
void InstallCodeSearch(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) codesearch::install(f.conn);
}
BENCHMARK(InstallCodeSearch)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void SumFamt(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    query::QueryList list;
    list.runQuery({});
    for (auto _ : state) benchmark::DoNotOptimize(query::totalsOf(f.conn, list));
}
BENCHMARK(SumFamt)->Arg(1000000)->Unit(benchmark::kMillisecond);

void SumFamtOfAClass(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    query::QueryList list;
    list.runQuery({.code = QStringLiteral("00000001")}, query::textLookupOf(f.conn));
    list.setResultClass(query::ResultClass::Awaiting);
    for (auto _ : state) benchmark::DoNotOptimize(query::totalsOf(f.conn, list));
}
BENCHMARK(SumFamtOfAClass)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A click on a column title, then the first screen of the list in that order.
void SortFirstScreen(benchmark::State& state) {
    Fixture& f = fixture(1000000);
    const int column = int(state.range(0));
    query::SortState sort;
    sort.click(column);
    state.SetLabel(query::gridColumns().at(column).field);
    for (auto _ : state) {
        QSqlQuery q = f.conn.exec(
            QStringLiteral("SELECT rowid, * FROM dktemp ORDER BY %1, rowid LIMIT ?").arg(sort.orderBy()), {screenRows});
        while (q.next()) benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(SortFirstScreen)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);

// The grid's columns but the result name, which the window's data set looks up in another table.
QStringList gridFields() {
    QStringList fields;
    for (const query::GridColumn& shown : query::gridColumns())
        if (qstrcmp(shown.field, "jgmc") != 0) fields << QLatin1String(shown.field);
    return fields;
}

// The same click as the window makes it: the list reopened in the new order and its first screen
// read as the grid paints it. The rest of the list is read in the background meanwhile; the time
// until it is all in place is the counter rest_ms, outside the measured time.
void SortAndShow(benchmark::State& state) {
    Fixture& f = fixture(1000000);
    const int column = int(state.range(0));
    DataSet invoices(QStringLiteral("dd_dktemp"), &f.conn);
    query::QueryList list;
    list.runQuery({});
    list.sortBy(column);
    state.SetLabel(query::gridColumns().at(column).field);
    const QStringList shownFields = gridFields();
    double restMs = 0;
    for (auto _ : state) {
        QElapsedTimer clicked;
        clicked.start();
        list.show(invoices);
        for (int row = 0; row < screenRows; ++row)
            for (const QString& field : shownFields) benchmark::DoNotOptimize(invoices.textAt(row, field));
        state.PauseTiming();
        benchmark::DoNotOptimize(invoices.recordCount());  // waits for the rest
        restMs = qMax(restMs, double(clicked.elapsed()));
        state.ResumeTiming();
    }
    state.counters["rows"] = invoices.recordCount();
    state.counters["rest_ms"] = restMs;
}
// A few clicks each: the untimed wait for the rest would otherwise dwarf the run.
BENCHMARK(SortAndShow)->Arg(0)->Arg(1)->Arg(4)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(5);

// For comparison: the same click with the whole list read before the first screen.
void SortAndShowAllAtOnce(benchmark::State& state) {
    Fixture& f = fixture(1000000);
    const int column = int(state.range(0));
    DataSet invoices(QStringLiteral("dd_dktemp"), &f.conn);
    query::QueryList list;
    list.runQuery({});
    list.sortBy(column);
    state.SetLabel(query::gridColumns().at(column).field);
    const QStringList shownFields = gridFields();
    for (auto _ : state) {
        invoices.setQuery(QStringLiteral("dktemp"), list.listCondition(), list.orderBy());
        invoices.open();
        for (int row = 0; row < screenRows; ++row)
            for (const QString& field : shownFields) benchmark::DoNotOptimize(invoices.textAt(row, field));
    }
}
BENCHMARK(SortAndShowAllAtOnce)->Arg(0)->Arg(1)->Arg(4)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Resets the peak resident size, so VmHWM tells the peak of what follows.
void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void ExcelExport(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    query::QueryList list;
    list.runQuery({});
    const QString target = f.dir.filePath(QStringLiteral("out.xlsx"));
    double growthKb = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = statusKb("VmRSS:");
        const QString failure = query::writeInvoiceWorkbook(f.conn, list.listCondition(), list.orderBy(), target);
        if (!failure.isEmpty()) state.SkipWithError(failure.toStdString().c_str());
        growthKb = qMax(growthKb, statusKb("VmHWM:") - before);
    }
    state.counters["bytes"] = double(QFileInfo(target).size());
    // Rows are written one at a time: the peak stays near the memory of one row, whatever the count.
    state.counters["peak_growth_MB"] = growthKb / 1024;
}
BENCHMARK(ExcelExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixtures.clear();
    return 0;
}
