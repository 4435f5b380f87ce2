// The print preview's deduction-copy list at 100,000 invoices (4,000 sheets): preparing it and
// laying out its first sheet, laying out every sheet, writing the PDF and the preview's painting.
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_report && build/bench/bench_report
// Limits: prepare + first sheet < 3 s; PDF of 4,000 sheets < 20 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include "connection.h"
#include "printreports.h"
#include "reportpainter.h"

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

// What the preview does with a prepared list before it shows it.
void PreviewPaint(benchmark::State& state) {
    const report::PreparedReport list = prepare();
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&printer);
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                     [&list](QPrinter* p) { report::paintReport(*p, list); });
    for (auto _ : state) {
        preview.updatePreview();
        state.counters["pages"] = preview.pageCount();
    }
}
BENCHMARK(PreviewPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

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
