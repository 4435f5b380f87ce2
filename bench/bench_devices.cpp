// A scanned page to its recognized page at 300 dpi, as a review window's recognition runs it: the
// scanreco library (ZJMain) loads the page image and reads its QR code, the adapter fills the page.
// The median of the repetitions is the figure to read:
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_devices && build/bench/bench_devices
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "recognition.h"
#include "sheetimage.h"

namespace {

class NoHost : public capture::RecognitionHost {
public:
    void displayImage(const QString&) override {}
    void storeSheetMessage(int, const QString&) override {}
};

capture::RecognitionContext context() {
    capture::RecognitionContext c;
    c.appPath = QStringLiteral(STAGED_APP_DIR "/");
    c.today = QDate(2026, 12, 12);
    return c;
}

void recognize(benchmark::State& state, const QString& image, bool expectFilled) {
    const capture::RecognitionContext c = context();
    NoHost host;
    for (auto _ : state) {
        capture::ReviewPageState page;
        page.windowName = QStringLiteral("frm_scan0001");
        page.scanImageFile = image;
        capture::RecoImage(page, c, host, devices::RecoVariant::ZJMain);
        if (page.page.code.isEmpty() == expectFilled) state.SkipWithError("unexpected recognition result");
        benchmark::DoNotOptimize(page);
    }
}

// A prepared sheet of the program folder (2550 x 1600, 8-bit grey BMP).
void BM_PreparedSheet(benchmark::State& state) {
    recognize(state, QStringLiteral(STAGED_APP_DIR "/sheets/sheet01.bmp"), true);
}

// A page without a code: the reader searches the whole page, turned, before it gives up.
void BM_BlankPage(benchmark::State& state) {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("blank.bmp"));
        devices::saveSheet(devices::blankSheet(), p);
        return p;
    }();
    recognize(state, path, false);
}

}  // namespace

BENCHMARK(BM_PreparedSheet)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BlankPage)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
