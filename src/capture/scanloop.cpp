#include "scanloop.h"

#include <map>

#include "messageservice.h"
#include "scanpaths.h"
#include "silentabort.h"

namespace scanloop {

namespace {

std::shared_ptr<SheetScanner>& installedScanner() {
    static std::shared_ptr<SheetScanner> scanner;
    return scanner;
}

std::map<scannertypes::ScanPath, PathRunner>& pathRunners() {
    static std::map<scannertypes::ScanPath, PathRunner> runners;
    return runners;
}

bool& runGoingOn() {
    static bool going = false;
    return going;
}

// Marks the run as going on for the main window's exit guard.
class RunningScope {
public:
    RunningScope() { runGoingOn() = true; }
    ~RunningScope() { runGoingOn() = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

QString sheetText(int sheet) {
    return QStringLiteral("正在扫描第") + QString::number(sheet) + QStringLiteral("张...");
}

// Types "0" to "4": sheet after sheet through the scanner until the press's sheets are in.
void runSheetScanner(ScanHost& host, scanrun::ScanRunState& state, SheetScanner* scanner, const RunSettings& settings,
                     const scannertypes::ScannerType& type) {
    if (!scanner) {
        msg::bare(QStringLiteral("发票扫描"), QStringLiteral("扫描仪驱动未安装，无法扫描"));
        abortSilently();
    }
    if (!scanner->begin(settings.scanType, settings.adfMode)) abortSilently();
    const bool feeder = scannertypes::usesFeeder(type, settings.adfMode);
    const bool progress = type.progress != scannertypes::Progress::None;
    const bool announceNext = type.progress == scannertypes::Progress::EachSheetAndNext;
    for (int sheet = 1;; ++sheet) {
        if (progress) host.showProgress(sheetText(sheet));
        // From the eleventh sheet the operator works in the windows already open while the feeder runs.
        if (sheet >= 11) host.serveEvents();
        const int imageNo = host.nextImageNo();
        const QString imagePath =
            scannertypes::pageImagePath(settings.tempPath, settings.scanType, imageNo, settings.adfMode);
        const SheetScanner::Sheet result = scanner->scan(imagePath, feeder);
        if (result == SheetScanner::Sheet::EndOfPaper) {
            state.PaperOutFlag = 1;
            if (progress)
                host.showProgress(QStringLiteral("已经扫描") + QString::number(sheet - 1) + QStringLiteral("张"));
            host.notifyActiveWindow();
            if (type.paperOutTold)
                msg::bare(QStringLiteral("扫描识别"),
                          sheet == 1 ? QStringLiteral("扫描仪缺纸")
                                     : QStringLiteral("共扫描") + QString::number(sheet - 1) + QStringLiteral("张"));
            abortSilently();
        }
        if (result == SheetScanner::Sheet::Stopped) {
            state.PaperOutFlag = 1;
            host.notifyActiveWindow();
            abortSilently();
        }
        state.PaperOutFlag = 1;
        // The number is this page's now: nothing an earlier holder of it left is its message.
        state.clearSheetMessage(imageNo);
        host.setImageFile(imagePath);
        openPage(host, state, imageNo, imagePath, scanner->recognizer(), type.rule);
        host.setNextImageNo(imageNo + 1);
        if (announceNext) host.showProgress(sheetText(sheet + 1));
        host.notifyActiveWindow();
        if (!feeder) break;
    }
}

void endOfRun(ScanHost& host) {
    host.setToolPanelEnabled(true);
    host.raiseActiveWindow();
    runGuarded([&] { host.notifyActiveWindow(); });
}

}  // namespace

void setPathRunner(scannertypes::ScanPath path, PathRunner runner) {
    if (runner)
        pathRunners()[path] = std::move(runner);
    else
        pathRunners().erase(path);
}

void setSheetScanner(std::shared_ptr<SheetScanner> scanner) {
    installedScanner() = std::move(scanner);
}

std::shared_ptr<SheetScanner> sheetScanner() {
    return installedScanner();
}

bool running() {
    return runGoingOn();
}

void run(ScanHost& host, scanrun::ScanRunState& state, SheetScanner* scanner, const RunSettings& settings) {
    RunningScope going;
    host.setToolPanelEnabled(false);
    try {
        if (const std::optional<scannertypes::ScannerType> type = scannertypes::find(settings.scanType)) {
            const auto runner = pathRunners().find(type->path);
            if (runner != pathRunners().end()) {
                runner->second(settings);
            } else if (scannertypes::isSheetScannerPath(type->path)) {
                runSheetScanner(host, state, scanner, settings, *type);
            } else if (scanpaths::serves(type->path)) {
                scanpaths::run(host, state, settings, *type);
            } else {
                msg::bare(QStringLiteral("发票扫描"), QStringLiteral("此型号扫描仪的扫描功能尚未提供"));
            }
        }
    } catch (...) {
        endOfRun(host);
        throw;
    }
    endOfRun(host);
}

void openPage(ScanHost& host, scanrun::ScanRunState& state, int imageNo, const QString& imagePath,
              scanrun::Recognizer recognizer, scanrun::WindowRule rule) {
    if (rule == scanrun::WindowRule::TenWindows && !state.mayOpenNow()) {
        state.pageWaits(imageNo, imagePath, recognizer);
        return;
    }
    state.PendingImageNo = scanrun::imageNumberText(imageNo);
    host.openReviewWindow(imageNo, imagePath, recognizer);
}

void endScan(const QString& scanType) {
    if (!scannertypes::isSheetScannerPath(scannertypes::traitsOf(scanType).path)) return;
    if (const std::shared_ptr<SheetScanner> scanner = installedScanner()) scanner->end();
}

}  // namespace scanloop
