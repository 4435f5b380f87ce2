// A fifty-sheet feeder run through the scan loop: the MScanV3 stand-in of a program folder takes
// the prepared sheets (2550 x 1600, 8-bit grey BMP) over and over, the loop numbers each page and
// lets the pages past the tenth wait. From the eleventh sheet the loop serves the event loop before
// each sheet; longestUnservedMs is the longest time between two of those turns, that is how long
// the review windows already open may not answer the operator (it should stay well under a
// second). The review windows themselves are left out: bench_review measures one.
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_scanloop && build/bench/bench_scanloop
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "messageservice.h"
#include "mscansheets.h"
#include "scanloop.h"
#include "scannerlibrary.h"
#include "silentabort.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");
constexpr int sheetCount = 50;

// The count message at the end of the run goes nowhere.
class SilentMessages : public MessageService {
public:
    MsgAnswer message(const QString&, const QString&, MsgIcon, MsgButtons, MsgAnswer) override { return MsgAnswer::Ok; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// A main window that opens no windows and notes when the event loop is served.
class TimingHost : public scanloop::ScanHost {
public:
    explicit TimingHost(scanrun::ScanRunState& state) : m_state(state) {}
    int next = 1;
    QList<qint64> served;
    QElapsedTimer clock;

    int nextImageNo() const override { return next; }
    void setNextImageNo(int imageNo) override { next = imageNo; }
    void setImageFile(const QString&) override {}
    void openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill) override {
        m_state.pageOpened(imageNo, imagePath, std::get<scanrun::Recognizer>(fill));
    }
    void showProgress(const QString&) override {}
    void setToolPanelEnabled(bool) override {}
    void notifyActiveWindow() override {}
    void raiseActiveWindow() override {}
    void serveEvents() override {
        QCoreApplication::processEvents();
        served << clock.elapsed();
    }

private:
    scanrun::ScanRunState& m_state;
};

// A program folder with the MScanV3 stand-in, its configuration and a feeder stack of fifty sheets.
bool makeProgramFolder(const QTemporaryDir& program) {
    const QDir dir(program.path());
    for (const char* name : {"libMScanV3.so", "syscfg.ini"})
        if (!QFile::copy(staged + QLatin1String(name), dir.filePath(QLatin1String(name)))) return false;
    if (!dir.mkpath(QStringLiteral("sheets"))) return false;
    for (int i = 1; i <= sheetCount; ++i) {
        const QString sheet = QStringLiteral("sheets/sheet%1.bmp");
        if (!QFile::link(staged + sheet.arg((i - 1) % 12 + 1, 2, 10, QLatin1Char('0')),
                         dir.filePath(sheet.arg(i, 2, 10, QLatin1Char('0')))))
            return false;
    }
    return true;
}

void BM_FiftySheetFeederRun(benchmark::State& state) {
    QTemporaryDir program;
    if (!makeProgramFolder(program)) {
        state.SkipWithError("no staged MScanV3 stand-in or sheets");
        return;
    }
    auto library = std::make_shared<devices::MScanV3Library>();
    if (!library->load(devices::mscanV3LibraryPath(program.path() + QLatin1Char('/')))) {
        state.SkipWithError("the MScanV3 stand-in does not load");
        return;
    }
    SilentMessages messages;
    MessageService::install(&messages);
    MScanSheetScanner scanner(nullptr, library);
    scanloop::RunSettings settings;
    settings.scanType = QStringLiteral("2");
    settings.adfMode = 1;
    settings.tempPath = program.path() + QLatin1Char('/');

    qint64 longest = 0;
    for (auto _ : state) {
        scanrun::ScanRunState run;
        TimingHost host(run);
        host.clock.start();
        try {
            scanloop::run(host, run, &scanner, settings);
        } catch (const SilentAbort&) {
            // The end of paper.
        }
        if (host.next != sheetCount + 1) {
            state.SkipWithError("the run did not take the fifty sheets");
            break;
        }
        for (qsizetype i = 1; i < host.served.size(); ++i)
            longest = std::max(longest, host.served[i] - host.served[i - 1]);
    }
    state.counters["longestUnservedMs"] = static_cast<double>(longest);
    MessageService::install(nullptr);
}

}  // namespace

BENCHMARK(BM_FiftySheetFeederRun)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
