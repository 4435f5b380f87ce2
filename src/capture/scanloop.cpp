#include "scanloop.h"

#include <map>

#include "messageservice.h"
#include "sanesession.h"
#include "scanpaths.h"
#include "silentabort.h"
#include "vendorscan.h"

namespace scanloop {

namespace {

std::shared_ptr<SheetScanner>& installedScanner() {
    static std::shared_ptr<SheetScanner> scanner;
    return scanner;
}

using scannertypes::Family;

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

// The scanner the program installed keeps SANE from its first call until it is ended; one a caller
// hands in is the caller's to end.
void holdSane(SheetScanner* scanner, Family family) {
    std::weak_ptr<SheetScanner> owned;
    if (installedScanner().get() == scanner) owned = installedScanner();
    sanesession::hold(family, [owned] {
        if (const std::shared_ptr<SheetScanner> s = owned.lock()) s->end();
    });
}

// The MScan families: sheet after sheet through the scanner until the press's sheets are in.
void runSheetScanner(const RunContext& run) {
    ScanHost& host = run.host;
    scanrun::ScanRunState& state = run.state;
    SheetScanner* scanner = run.scanner;
    const RunSettings& settings = run.settings;
    const scannertypes::ScannerType& type = run.type;
    if (!scanner) {
        msg::bare(QStringLiteral("发票扫描"), QStringLiteral("扫描仪驱动未安装，无法扫描"));
        abortSilently();
    }
    // The library opens its device as it checks the model, whether or not the model is right.
    holdSane(scanner, type.family);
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
        openPage(host, state, imageNo, imagePath, PageFill(scanner->recognizer()), type.rule);
        host.setNextImageNo(imageNo + 1);
        if (announceNext) host.showProgress(sheetText(sheet + 1));
        host.notifyActiveWindow();
        if (!feeder) break;
    }
}

void endOfRun(ScanHost& host, scanrun::ScanRunState& state, const RunSettings& settings) {
    // Pages that waited behind the run's own (or behind windows closed while it ran) get the free
    // windows now.
    openWaitingPages(host, state, settings.tempPath);
    host.setToolPanelEnabled(true);
    host.raiseActiveWindow();
    runGuarded([&] { host.notifyActiveWindow(); });
}

// Family -> runner: the one route from a scanner type to the code that scans it. A new family adds
// its row here; a new type of an existing family needs only its row in the scanner-type table.
const std::map<Family, Runner>& ownRunners() {
    static const std::map<Family, Runner> table = {
        {Family::MScan, runSheetScanner},
        {Family::MScanV3, runSheetScanner},
        {Family::Zuvudur, scanpaths::runZuvudurFamily},
        {Family::ScanCtrl, scanpaths::runScanCtrlFamily},
        {Family::Twain, scanpaths::runTwainFamily},
        {Family::AW500, [](const RunContext& run) { vendorscan::runAw500(run); }},
        {Family::Epson, [](const RunContext& run) { vendorscan::runEpson(run); }},
    };
    return table;
}

std::map<Family, Runner>& replacedRunners() {
    static std::map<Family, Runner> replaced;
    return replaced;
}

}  // namespace

Runner runnerOf(Family family) {
    if (const auto it = replacedRunners().find(family); it != replacedRunners().end()) return it->second;
    const auto it = ownRunners().find(family);
    return it != ownRunners().end() ? it->second : Runner();
}

void setRunner(Family family, Runner runner) {
    if (runner)
        replacedRunners()[family] = std::move(runner);
    else
        replacedRunners().erase(family);
}

int takePageNumber(ScanHost& host, scanrun::ScanRunState& state) {
    const int imageNo = host.nextImageNo();
    host.setNextImageNo(imageNo + 1);
    state.clearSheetMessage(imageNo);
    return imageNo;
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
            if (const Runner runner = runnerOf(type->family)) {
                // Whatever another family left holding SANE lets go before this one scans.
                sanesession::claim(type->family);
                runner(RunContext{host, state, scanner, settings, *type});
            } else {
                msg::bare(QStringLiteral("发票扫描"), QStringLiteral("此型号扫描仪的扫描功能尚未提供"));
            }
        }
    } catch (...) {
        endOfRun(host, state, settings);
        throw;
    }
    endOfRun(host, state, settings);
}

void openPage(ScanHost& host, scanrun::ScanRunState& state, int imageNo, const QString& imagePath, const PageFill& fill,
              scanrun::WindowRule rule) {
    const scanrun::Recognizer* recognizer = std::get_if<scanrun::Recognizer>(&fill);
    if (recognizer && rule == scanrun::WindowRule::TenWindows && !state.mayOpenNow()) {
        state.pageWaits(imageNo, imagePath, *recognizer);
        return;
    }
    state.PendingImageNo = scanrun::imageNumberText(imageNo);
    host.openReviewWindow(imageNo, imagePath, fill);
}

std::optional<int> openWaitingPages(ScanHost& host, scanrun::ScanRunState& state, const QString& tempPath,
                                    std::optional<int> first) {
    std::optional<int> last;
    for (std::optional<int> next = first ? first : state.firstWaitingPage(); next; next = state.firstWaitingPage()) {
        const std::optional<scanrun::ScanRunState::Page> page = state.page(*next);
        if (!page || page->state != scanrun::ScanRunState::PageState::Waiting) break;
        if (page->recognizePictureFirst) runGuarded([&] { scanpaths::recognizeWaitingPicture(tempPath, *next); });
        state.PendingImageNo = scanrun::imageNumberText(*next);
        host.setImageFile(page->imagePath);
        host.openReviewWindow(*next, page->imagePath, page->recognizer);
        // A page its window did not take is given up, or it would be offered again for ever.
        if (state.page(*next)->state == scanrun::ScanRunState::PageState::Waiting) state.pageFailed(*next);
        last = *next;
    }
    return last;
}

void endScan(const QString& scanType) {
    if (sanesession::holder()) {
        sanesession::release();
        return;
    }
    const Family family = scannertypes::traitsOf(scanType).family;
    if (family != Family::MScan && family != Family::MScanV3) return;
    if (const std::shared_ptr<SheetScanner> scanner = installedScanner()) scanner->end();
}

}  // namespace scanloop
