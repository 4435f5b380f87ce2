// A scanned page to a filled review window at 300 dpi, as a scan run opens one: the window is made,
// the page image is shown in it, the ZJMain scanreco library reads the page's code and the window
// takes the recognized page; then it is shown. The pages are the prepared sheets of the program
// folder (2550 x 1600, 8-bit grey BMP), taken in turn. The median of the repetitions is the figure
// to read:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_review && build/bench/bench_review
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "Unit_scan.h"
#include "datamodule.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");

void BM_PageToReviewWindow(benchmark::State& state) {
    // A program folder holding the recognizer, and a data module naming it.
    QTemporaryDir program;
    QDir(program.path()).mkpath(QStringLiteral("ZJMain"));
    if (!QFile::copy(staged + QStringLiteral("ZJMain/libscanreco.so"),
                     program.filePath(QStringLiteral("ZJMain/libscanreco.so")))) {
        state.SkipWithError("no staged ZJMain recognizer");
        return;
    }
    TDataModule1 dm(program.path());
    dm.AppPath = program.path() + QLatin1Char('/');
    dm.TempPath = program.path() + QLatin1Char('/');
    dm.ScanType = QStringLiteral("2");

    QStringList pages;
    for (int i = 1; i <= 12; ++i)
        pages << staged + QStringLiteral("sheets/sheet%1.bmp").arg(i, 2, 10, QLatin1Char('0'));
    qsizetype next = 0;
    for (auto _ : state) {
        Tfrm_scan window;
        window.setObjectName(QStringLiteral("frm_scan0001"));
        window.ScanImageFile = pages[next++ % pages.size()];
        window.RecoScan();
        window.show();
        QCoreApplication::processEvents();
        if (window.findChild<QLineEdit*>(QStringLiteral("edit_fpdm"))->text().isEmpty())
            state.SkipWithError("the page was not recognized");
    }
}

}  // namespace

BENCHMARK(BM_PageToReviewWindow)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
