// The print preview's deduction-copy list at 100,000 invoices (4,000 sheets): preparing it and
// laying out its first sheet, opening the preview on it, laying out every sheet and writing the PDF.
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_report && build/bench/bench_report
// Limits: prepare + first sheet shown in the preview < 3 s; PDF of 4,000 sheets < 20 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "connection.h"
#include "printreports.h"
#include "reportpainter.h"
#include "reportview.h"

namespace {

struct Fixture {
    explicit Fixture(int n) : path(dir.filePath(QStringLiteral("bench.dat"))), conn(QStringLiteral("bench")) {
        QFile::copy(QStringLiteral(STAGED_APP_DIR "/mfcbuild.dll"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        conn.open(path);
        conn.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                 "INSERT INTO dktemp (fpdm, fphm, sy, jg, jhjje, jhjse, sl, kprq, xfdjh) "
                                 "SELECT printf('%010d', i % 1000), printf('%08d', i), "
                                 "printf('2612%04d%02dA0%04d', i / 25, i % 25 + 1, i % 10000), '06', "
                                 "(i % 100000) * 1.25, (i % 100000) * 0.17, 17, "
                                 "strftime('%Y-%m-%d 00:00:00', '2026-12-12', printf('-%d days', (i * 7) % 900)), "
                                 "printf('1101011%08d', i % 5000) FROM n"),
                  {n});
    }
    QTemporaryDir dir;
    QString path;
    Connection conn;
};

std::unique_ptr<Fixture> invoices;
const report::Enterprise enterprise{QStringLiteral("110101123456789"), QStringLiteral("基准企业")};

report::PreparedReport prepare() {
    return report::prepareDeductionList(QStringLiteral(FORMS_DIR), invoices->conn, {}, enterprise, QDate(2026, 12, 12));
}

void PrepareAndFirstSheet(benchmark::State& state) {
    for (auto _ : state) {
        const report::PreparedReport list = prepare();
        benchmark::DoNotOptimize(list.page(0));
        if (list.pageCount() != 4000) state.SkipWithError("the list does not have 4,000 sheets");
        state.counters["sheets"] = list.pageCount();
    }
}
BENCHMARK(PrepareAndFirstSheet)->Unit(benchmark::kMillisecond);

void LayOutEverySheet(benchmark::State& state) {
    const report::PreparedReport list = prepare();
    for (auto _ : state)
        for (int i = 0; i < list.pageCount(); ++i) benchmark::DoNotOptimize(list.page(i));
}
BENCHMARK(LayOutEverySheet)->Unit(benchmark::kMillisecond);

void WritePdf(benchmark::State& state) {
    const report::PreparedReport list = prepare();
    QTemporaryDir out;
    for (auto _ : state) {
        const QString failure = report::writePdf(list, out.filePath(QStringLiteral("list.pdf")));
        if (!failure.isEmpty()) state.SkipWithError(failure.toStdString().c_str());
    }
}
BENCHMARK(WritePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Hands the list to the view and paints what the view shows, as the screen would.
void showFirstPage(ReportView& view, std::shared_ptr<const report::PreparedReport> list) {
    view.setReport(std::move(list));
    benchmark::DoNotOptimize(view.grab());
}

// What the preview does with a prepared list before the operator sees its first sheet.
void PreviewPaint(benchmark::State& state) {
    const auto list = std::make_shared<const report::PreparedReport>(prepare());
    ReportView view;
    view.resize(1280, 900);
    for (auto _ : state) {
        showFirstPage(view, list);
        state.counters["laid out"] = double(view.laidOutPages().size());
    }
}
BENCHMARK(PreviewPaint)->Unit(benchmark::kMillisecond);

// From pressing 打印抵扣联报表 to the first sheet on screen.
void OpenPreviewAndShowFirstPage(benchmark::State& state) {
    for (auto _ : state) {
        ReportView view;
        view.resize(1280, 900);
        showFirstPage(view, std::make_shared<const report::PreparedReport>(prepare()));
        if (view.pageCount() != 4000) state.SkipWithError("the list does not have 4,000 sheets");
    }
}
BENCHMARK(OpenPreviewAndShowFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    invoices = std::make_unique<Fixture>(100000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    invoices.reset();
    return 0;
}
