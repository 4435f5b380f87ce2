// A feeder run of SANE's test backend at 300 dpi over an A4 frame (the test device clamps it to its
// 200 mm), as scanner type "12" takes it: every page goes through the page handler, which turns it,
// saves it as the run's BMP and opens its review window (shown, its image displayed, the "other"
// recognizer run). pageToWindowMs is the median time from a page handed over by the device to its
// window shown; longestStallMs the longest time the event loop was not served during the run, that
// is how long the windows already open may not answer the operator.
//   cmake -B build -DBUILD_BENCHMARKS=ON && cmake --build build --target bench_twain && build/bench/bench_twain
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "Unit_scan.h"
#include "datamodule.h"
#include "messageservice.h"
#include "saneacquire.h"
#include "scanloop.h"
#include "scannertypes.h"
#include "scanpaths.h"
#include "twainrules.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");

class SilentMessages : public MessageService {
public:
    MsgAnswer message(const QString&, const QString&, MsgIcon, MsgButtons, MsgAnswer) override { return MsgAnswer::Ok; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// A main window whose review windows are real, shown one after another, and which notes every
// turn of the event loop and how long each page took to its window.
class TimingHost : public scanloop::ScanHost {
public:
    explicit TimingHost(scanrun::ScanRunState& state) : m_state(state) { clock.start(); }
    int next = 1;
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 longestStall = 0;
    std::vector<std::unique_ptr<Tfrm_scan>> windows;

    void turn() {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTurn);
        lastTurn = now;
    }
    int nextImageNo() const override { return next; }
    void setNextImageNo(int imageNo) override { next = imageNo; }
    void setImageFile(const QString& imagePath) override { DataModule1->ImageFile = imagePath; }
    void openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill) override {
        const scanrun::Recognizer recognizer = std::get<scanrun::Recognizer>(fill);
        auto window = std::make_unique<Tfrm_scan>();
        window->setObjectName(scanrun::reviewWindowName(imageNo));
        m_state.pageOpened(imageNo, imagePath, recognizer);
        window->show();
        window->recognize(recognizer);
        windows.push_back(std::move(window));
    }
    void showProgress(const QString&) override {}
    void setToolPanelEnabled(bool) override {}
    void notifyActiveWindow() override {}
    void raiseActiveWindow() override {}
    void serveEvents() override {
        QCoreApplication::processEvents();
        turn();
    }

private:
    scanrun::ScanRunState& m_state;
};

void BM_SaneFeederPageToReviewWindow(benchmark::State& state) {
    QTemporaryDir program;
    QTemporaryDir config;
    QDir(program.path()).mkpath(QStringLiteral("other"));
    QFile conf(config.filePath(QStringLiteral("dll.conf")));
    QFile syscfg(program.filePath(QStringLiteral("syscfg.ini")));
    if (!QFile::copy(staged + QStringLiteral("other/libscanreco.so"),
                     program.filePath(QStringLiteral("other/libscanreco.so"))) ||
        !conf.open(QIODevice::WriteOnly) || !syscfg.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no staged recognizer");
        return;
    }
    conf.write("test\n");
    conf.close();
    syscfg.write("[TwainSources]\nAV160=test:0\n");
    syscfg.close();
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));

    SilentMessages messages;
    MessageService::install(&messages);
    TDataModule1 dm(program.path());
    dm.AppPath = program.path() + QLatin1Char('/');
    dm.TempPath = program.path() + QLatin1Char('/');
    dm.ScanType = QStringLiteral("12");
    scanloop::RunSettings settings;
    settings.scanType = dm.ScanType;
    settings.adfMode = 1;
    settings.tempPath = dm.TempPath;
    settings.appPath = dm.AppPath;
    settings.scanPara = QStringLiteral("1");
    settings.bian = 1;

    auto twain = std::make_shared<devices::SaneAcquisition>(dm.AppPath);
    scanpaths::setDevices({nullptr, nullptr, twain});
    QList<double> perPage;
    qint64 longestStall = 0;
    for (auto _ : state) {
        scanrun::ScanRunState run;
        TimingHost host(run);
        twain->sourceNames();
        twain->selectSource(0);
        const scannertypes::TwainMode& mode = scannertypes::twainMode(scannertypes::traitsOf(12), 1);
        devices::AcquireSettings s = devices::twainSettings(mode.blackWhite, mode.frameBordered, 1,
                                                            devices::presetValues(QStringLiteral("1"), 0, 0, 0));
        s.frameInches = QRectF(0, 0, 8.27, 11.69);
        twain->setSettings(s);
        twain->setIdle([&] { host.serveEvents(); });
        const devices::AcquireResult result = twain->acquire([&](const QImage& page) {
            host.turn();
            QElapsedTimer pageClock;
            pageClock.start();
            scanpaths::ImageEnIO1AcquireBitmap(host, run, settings, page);
            perPage << pageClock.nsecsElapsed() / 1e6;
            host.turn();
            return true;
        });
        twain->close();
        if (result.pages != 10) {
            state.SkipWithError("the test feeder did not deliver its ten pages");
            break;
        }
        longestStall = std::max(longestStall, host.longestStall);
    }
    std::sort(perPage.begin(), perPage.end());
    if (!perPage.isEmpty()) state.counters["pageToWindowMs"] = perPage[perPage.size() / 2];
    state.counters["longestStallMs"] = static_cast<double>(longestStall);
    scanpaths::setDevices({});
    MessageService::install(nullptr);
}

}  // namespace

BENCHMARK(BM_SaneFeederPageToReviewWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
