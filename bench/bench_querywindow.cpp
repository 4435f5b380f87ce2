// The query window opened over 1,000,000 stored invoices until its first rows are painted: the
// list put into the shared result set (its first rows; the rest follow in the background), its
// totals, the grid's first screen. The median of the repetitions is the figure to read:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_querywindow &&
//   build/bench/bench_querywindow
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include "Unit_query.h"
#include "datamodule.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");
const QString taxId = QStringLiteral("110101123456789");

bool copyStaged(const QString& from, const QString& to) {
    if (!QFile::copy(staged + from, to)) return false;
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void BM_OpenQueryWindow(benchmark::State& state) {
    QTemporaryDir program;
    const QString folder = program.path() + QLatin1Char('/');
    QDir(folder).mkpath(QStringLiteral("data"));
    const QString dataFile = folder + QStringLiteral("data/") + taxId + QStringLiteral(".dat");
    if (!copyStaged(QStringLiteral("mfcbuild.dll"), dataFile) ||
        !copyStaged(QStringLiteral("mfcbuildb.dll"),
                    folder + QStringLiteral("data/") + taxId + QStringLiteral("b.dat")) ||
        !copyStaged(QStringLiteral("mfcdou.dll"), folder + QStringLiteral("mfcdou.dll"))) {
        state.SkipWithError("no staged database files");
        return;
    }
    {
        Connection fill(QStringLiteral("fill"));
        fill.open(dataFile);
        fill.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO dktemp (fpdm, fphm, sy, jg, ybs, jhjje, jhjse, sl, rzrq, kprq, xfdjh, mw) "
                           "SELECT printf('%010d', i % 1000), printf('%08d', i), "
                           "printf('2612%04d%02dA0%04d', i / 25, i % 25 + 1, i % 10000), "
                           "CASE i % 4 WHEN 0 THEN '06' WHEN 1 THEN '02' WHEN 2 THEN '00' ELSE '01' END, i % 2, "
                           "(i % 100000) * 1.25, (i % 100000) * 0.17, 17, "
                           "strftime('%Y-%m-%d 00:00:00', '2026-12-12', printf('-%d days', i % 730)), "
                           "'2026-11-20 00:00:00', printf('1101011%08d', i % 5000), printf('%084d', i) FROM n"),
            {int(state.range(0))});
        fill.close();
    }
    TDataModule1 dm(program.path());
    dm.AppPath = folder;
    dm.CurNsdjh = taxId;
    dm.IsAdmin = true;
    dm.connectEnterprise();

    for (auto _ : state) {
        Tfrm_query window;
        window.resize(1000, 700);
        window.show();
        QCoreApplication::processEvents();
        auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid1"));
        // The rest of the list joins in the background, outside the measured time.
        state.PauseTiming();
        while (dm.dd_dktemp->isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (grid->model()->rowCount() != state.range(0)) state.SkipWithError("the list is not complete");
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_OpenQueryWindow)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
