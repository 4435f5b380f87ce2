// Storing an invoice at 100k and 1M stored invoices: the batch's last key, the clock check, the
// duplicate check, the new key, the row written in its transaction and the month statistics
// refreshed after it, as the store button runs them once the operator has answered:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_capture && build/bench/bench_capture
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "clock.h"
#include "connection.h"
#include "dataset.h"
#include "dbmaintenance.h"
#include "invoicestore.h"
#include "messageservice.h"
#include "monthstatistics.h"

namespace {

const QDate today(2026, 12, 12);

// Every store's own time by file size, for the medians and their ratio at the end.
std::map<int, std::vector<double>> storeTimes;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A data file with n invoices of the last 24 tax periods, each batch numbered from volume 0001 and
// copied for tax on the 15th of the month after its period.
struct Fixture {
    explicit Fixture(int n) : path(dir.filePath(QStringLiteral("bench.dat"))), conn(QStringLiteral("bench")) {
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/mfcbuild.dll"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn.open(path);
        // Invoices are stored month by month, so a batch's rows lie together in the file.
        conn.exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?), "
                "p(i, k, period) AS (SELECT i, i % (? / 24), "
                "date('2026-12-01', printf('-%d months', 23 - i / (? / 24))) FROM n) "
                "INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, jhjje, jhjse, sl, rzrq, csrq, kprq, mw, dnbh, dklb) "
                "SELECT printf('%010d', i % 1000), printf('%08d', i), "
                "substr(strftime('%Y%m', period), 3) || printf('%04d%02d', k / 25 + 1, k % 25 + 1) || 'A01010', "
                "CASE i % 4 WHEN 0 THEN '06' WHEN 1 THEN '02' WHEN 2 THEN '00' ELSE '01' END, i % 2, "
                "i * 1.25, i * 0.17, 17, date(period, printf('+%d days', k * 11 / (? / 24))) || ' 00:00:00', "
                "date(period, '+1 month', '+14 days') || ' 00:00:00', period || ' 00:00:00', "
                "printf('%084d', i), '01', '1' FROM p WHERE i / (? / 24) < 24"),
            {n, n, n, n, n});
        // As the sign-in leaves the file: upgraded, with the store's index and running totals.
        conn.close();
        dbmaintenance::upgradeDataFile(path);
        conn.open(path);
        invoices.setQuery(QStringLiteral("dktemp"), {}, QStringLiteral("sy"));
        invoices.open();
    }
    QTemporaryDir dir;
    QString path;
    Connection conn;
    DataSet invoices{QStringLiteral("dd_dktemp"), &conn};
    DataSet goods{QStringLiteral("AdsBarCodeInvDetail"), &conn};
    int stored = 0;
};

// Let go of before the application object goes, which their connections need.
std::map<int, std::unique_ptr<Fixture>> fixtures;

Fixture& fixture(int n) {
    auto& f = fixtures[n];
    if (!f) {
        f = std::make_unique<Fixture>(n);
        f->goods.setQuery(QStringLiteral("BarCodeInvDetail"), SqlCondition{QStringLiteral("0"), {}});
    }
    return *f;
}

capture::StoreRequest manualEntry(int number) {
    capture::StoreRequest r;
    r.origin = capture::StoreOrigin::Manual;
    r.periodIndex = 1;  // the current month: no question
    r.periodItem = indexkey::taxPeriodItems(today).at(1);
    capture::InvoiceEntry& e = r.invoice;
    e.code = QStringLiteral("3300261130");
    e.number = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    e.buyerId = QStringLiteral("110101123456789");
    e.sellerId = QStringLiteral("110108700000001");
    e.issueDate = today.addDays(-3);
    e.cipher = QString(84, QLatin1Char('0'));
    e.amount = 1000;
    e.tax = 170;
    e.rate = 17;
    return r;
}

void StoreInvoice(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    capture::InvoiceStore store(
        f.conn, f.invoices, f.goods,
        capture::StoreSettings{QDate(2026, 12, 15), QString(), f.dir.path(), QStringLiteral("2")});
    MonthStatistics statistics;
    store.setStoredListener([&](capture::StoreOrigin, int) { statistics = MonthStatistics::compute(f.conn, today); });
    std::vector<double>& times = storeTimes[int(state.range(0))];
    for (auto _ : state) {
        Clock::advance(1);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.store(manualEntry(++f.stored)));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(statistics);
}
BENCHMARK(StoreInvoice)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The two look-ups of the store on their own.
void BatchLastKey(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    capture::InvoiceStore store(f.conn, f.invoices, f.goods, capture::StoreSettings{});
    const indexkey::BatchRange batch =
        indexkey::batchRange(indexkey::parseTaxPeriod(indexkey::taxPeriodItems(today).at(1)));
    for (auto _ : state) benchmark::DoNotOptimize(store.lastStoredOfBatch(batch));
}
BENCHMARK(BatchLastKey)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void DuplicateCheck(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    capture::InvoiceStore store(f.conn, f.invoices, f.goods, capture::StoreSettings{});
    for (auto _ : state)
        benchmark::DoNotOptimize(store.findStored(QStringLiteral("0000000007"), QStringLiteral("00000007")));
}
BENCHMARK(DuplicateCheck)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Any message would mean a refusal: the benchmark measures stores that complete.
class NoDialogs : public MessageService {
public:
    MsgAnswer message(const QString&, const QString& text, MsgIcon, MsgButtons, MsgAnswer) override {
        qFatal("unexpected message: %s", qPrintable(text));
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    NoDialogs noDialogs;
    MessageService::install(&noDialogs);
    Clock::setFixed(QDateTime(today, QTime(10, 0, 0)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The store's cost must not grow with the file: the median at 1M against the median at 100k.
    const double small = median(storeTimes[100000]);
    const double large = median(storeTimes[1000000]);
    if (small > 0 && large > 0)
        std::printf("StoreInvoice median: %.2f ms at 100000, %.2f ms at 1000000, ratio %.2f\n", small, large,
                    large / small);
    std::fflush(stdout);
    fixtures.clear();
    return 0;
}
