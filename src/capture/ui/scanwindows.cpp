#include "scanwindows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "datamodule.h"
#include "messageservice.h"
#include "mscansheets.h"
#include "silentabort.h"

namespace scanwindows {

namespace {

std::shared_ptr<SheetScanner>& installedScanner() {
    static std::shared_ptr<SheetScanner> scanner;
    return scanner;
}

bool& runGoingOn() {
    static bool running = false;
    return running;
}

void setStatusPanel(int panel, const QString& text) {
    if (frm_mdi) frm_mdi->setStatusText(panel, text);
}

void setToolPanelEnabled(bool enabled) {
    if (frm_mdi) frm_mdi->setToolPanelEnabled(enabled);
}

bool endsInDigit(const QString& name) {
    return !name.isEmpty() && name.back().isDigit();
}

// The review windows that are not closing, by image number.
QMap<int, Tfrm_scan*> reviewWindows() {
    QMap<int, Tfrm_scan*> windows;
    if (!frm_mdi) return windows;
    for (QMdiSubWindow* sub : frm_mdi->mdiArea()->subWindowList()) {
        auto* review = qobject_cast<Tfrm_scan*>(sub->widget());
        if (!review || review->closing()) continue;
        if (const std::optional<int> n = review->imageNumber()) windows.insert(*n, review);
    }
    return windows;
}

// Marks the run as going on for the main window's exit guard.
class RunningScope {
public:
    RunningScope() { runGoingOn() = true; }
    ~RunningScope() { runGoingOn() = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

// Step 5 of every run, also after a message, a silent stop or an error inside the path.
void endOfRun() {
    setToolPanelEnabled(true);
    if (!frm_mdi) return;
    frm_mdi->setEnabled(true);
    if (QMdiSubWindow* sub = frm_mdi->mdiArea()->currentSubWindow()) sub->raise();
    runGuarded([] { notifyActiveWindow(); });
}

// Types "0" to "4": sheet after sheet through the installed scanner.
void runSheetScanner(const QString& scanType, const scanrun::ScannerType& type) {
    const std::shared_ptr<SheetScanner> scanner = installedScanner();
    if (!scanner) {
        msg::bare(QStringLiteral("发票扫描"), QStringLiteral("扫描仪驱动未安装，无法扫描"));
        abortSilently();
    }
    const int adfMode = frm_mdi->AdfMode;
    if (!scanner->begin(scanType, adfMode)) abortSilently();
    const bool multiSheet = scanType != QLatin1String("0") && scanType != QLatin1String("1");
    const bool feeder = multiSheet && adfMode == 1;
    // MScan of type "0" shows no progress; of the MScanV3 types, "1" and "2" show the next sheet's
    // number as soon as a sheet is in.
    const bool progress = scanType != QLatin1String("0");
    const bool announceNext = scanType == QLatin1String("1") || scanType == QLatin1String("2");
    auto showSheet = [&](int sheet) {
        setStatusPanel(5, QStringLiteral("正在扫描第") + QString::number(sheet) + QStringLiteral("张..."));
    };
    scanrun::ScanRunState& run = scanrun::scanRunState();
    for (int sheet = 1;; ++sheet) {
        if (progress) showSheet(sheet);
        // From the eleventh sheet the operator works in the windows already open while the feeder runs.
        if (sheet >= 11) QCoreApplication::processEvents();
        const int imageNo = frm_mdi->NextImageNo;
        const QString imagePath = scanrun::pageImagePath(DataModule1->TempPath, scanType, imageNo, adfMode);
        const SheetScanner::Sheet result = scanner->scan(imagePath, feeder);
        if (result == SheetScanner::Sheet::EndOfPaper) {
            run.PaperOutFlag = 1;
            if (progress)
                setStatusPanel(5, QStringLiteral("已经扫描") + QString::number(sheet - 1) + QStringLiteral("张"));
            notifyActiveWindow();
            // MScan.dll of type "0" ends its single sheet without a word.
            if (scanType != QLatin1String("0"))
                msg::bare(QStringLiteral("扫描识别"),
                          sheet == 1 ? QStringLiteral("扫描仪缺纸")
                                     : QStringLiteral("共扫描") + QString::number(sheet - 1) + QStringLiteral("张"));
            abortSilently();
        }
        if (result == SheetScanner::Sheet::Stopped) {
            run.PaperOutFlag = 1;
            notifyActiveWindow();
            abortSilently();
        }
        run.PaperOutFlag = 1;
        DataModule1->ImageFile = imagePath;
        openPage(imageNo, imagePath, scanner->recognizer(), type.rule);
        frm_mdi->NextImageNo = imageNo + 1;
        if (announceNext) showSheet(sheet + 1);
        notifyActiveWindow();
        if (!feeder) break;
    }
}

}  // namespace

void setSheetScanner(std::shared_ptr<SheetScanner> scanner) {
    installedScanner() = std::move(scanner);
}
std::shared_ptr<SheetScanner> sheetScanner() {
    return installedScanner();
}

bool scanRunning() {
    return runGoingOn();
}

void notifyActiveWindow() {
    if (!frm_mdi) return;
    if (auto* review = qobject_cast<Tfrm_scan*>(frm_mdi->activeChild()); review && !review->closing())
        review->FormActivate(true);
}

void Sbtn_scanClick() {
    if (!frm_mdi || !DataModule1) return;
    if (runGoingOn()) return;
    scanrun::ScanRunState& run = scanrun::scanRunState();
    frm_mdi->RecoOpenMode = 0;
    run.ScanAbortFlag = 0;

    if (QWidget* active = frm_mdi->activeChild()) {
        frm_mdi->CheckSdlr();
        if (!endsInDigit(active->objectName())) {
            QMdiSubWindow* sub = frm_mdi->mdiArea()->currentSubWindow();
            // A window that refuses to close keeps its edits, and no run starts.
            if (sub && !sub->close()) abortSilently();
        }
    }

    RunningScope running;
    frm_mdi->ScanFormsActive = 1;
    setToolPanelEnabled(false);
    const QString scanType = DataModule1->ScanType;
    try {
        if (const std::optional<scanrun::ScannerType> type = scanrun::scannerType(scanType)) {
            if (scanrun::pathAvailable(type->path)) {
                runSheetScanner(scanType, *type);
            } else {
                msg::bare(QStringLiteral("发票扫描"), QStringLiteral("此型号扫描仪的扫描功能尚未提供"));
            }
        }
    } catch (...) {
        endOfRun();
        throw;
    }
    endOfRun();
}

void endScan() {
    if (!DataModule1) return;
    const std::optional<scanrun::ScannerType> type = scanrun::scannerType(DataModule1->ScanType);
    if (!type || (type->path != scanrun::ScanPath::MScan && type->path != scanrun::ScanPath::MScanV3)) return;
    if (const std::shared_ptr<SheetScanner> scanner = installedScanner()) scanner->end();
}

void openPage(int imageNo, const QString& imagePath, scanrun::Recognizer recognizer, scanrun::WindowRule rule) {
    scanrun::ScanRunState& run = scanrun::scanRunState();
    if (rule == scanrun::WindowRule::TenWindows && !run.mayOpenNow()) {
        run.pageWaits(imageNo, imagePath, recognizer);
        return;
    }
    run.PendingImageNo = scanrun::imageNumberText(imageNo);
    openReviewWindow(imageNo, imagePath, recognizer);
}

Tfrm_scan* openReviewWindow(int imageNo, const QString& imagePath, scanrun::Recognizer recognizer) {
    scanrun::ScanRunState& run = scanrun::scanRunState();
    if (!frm_mdi || !DataModule1) {
        run.pageFailed(imageNo);
        return nullptr;
    }
    QMdiArea* area = frm_mdi->mdiArea();
    QPointer<QMdiSubWindow> previous = area->currentSubWindow();
    QPointer<Tfrm_scan> window;
    try {
        DataModule1->ImageFile = imagePath;
        window = new Tfrm_scan;
        window->setObjectName(scanrun::reviewWindowName(imageNo));
        QMdiSubWindow* sub = frm_mdi->addChild(window);
        run.pageOpened(imageNo, imagePath, recognizer);
        // Behind the other windows: the operator goes on with the page in front.
        if (previous && previous != sub) {
            area->setActiveSubWindow(previous);
            sub->lower();
        }
        window->recognize(recognizer);
        window->GoPosition();
    } catch (...) {
        // The page keeps its number and its image; a window that exists stays for the operator.
        if (!window) run.pageFailed(imageNo);
    }
    return window;
}

void NewFrm_scan(const QString& imageNumberText) {
    if (!frm_mdi || !DataModule1) return;
    bool ok = false;
    const int closed = imageNumberText.toInt(&ok);
    // A window that never got its number has no page to hand on.
    if (!ok) return;
    const QString scanType = DataModule1->ScanType;
    const bool counted =
        scanType != QLatin1String("5") && scanType != QLatin1String("6") && scanType != QLatin1String("25");
    scanrun::ScanRunState& run = scanrun::scanRunState();
    const std::optional<int> next = run.pageClosed(closed);
    // These types open every page at once and hand nothing on: pages still waiting from a run of
    // another type stay waiting until a close under a ten-window type.
    if (!counted) return;
    ++frm_mdi->ClosedScanCount;
    if (!next) return;
    const std::optional<scanrun::ScanRunState::Page> page = run.page(*next);
    if (!page) return;
    const QString nnnn = scanrun::imageNumberText(*next);
    frm_mdi->LastOpenedImage = scanType == QLatin1String("9") ? nnnn : QStringLiteral("qv") + nnnn;
    openReviewWindow(*next, page->imagePath, page->recognizer);
}

void SaveAllFrm_scan(const QString& windowName) {
    const std::optional<int> from = scanrun::imageNumberOfName(windowName);
    if (!from || *from < 1) return;
    int bound = *from + 1;
    for (;;) {
        // The highest review window below the last one stored; a store may open pages of its own.
        const QMap<int, Tfrm_scan*> windows = reviewWindows();
        auto it = windows.lowerBound(bound);
        if (it == windows.constBegin()) return;
        --it;
        if (it.key() < 1) return;
        bound = it.key();
        Tfrm_scan* window = it.value();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            frm_mdi->mdiArea()->setActiveSubWindow(sub);
        window->setFocus(Qt::OtherFocusReason);
        for (const char* dots : {"...", "......", "........."}) setStatusPanel(2, QLatin1String(dots));
        setStatusPanel(2, QStringLiteral("正在入库发票: ") + window->printedNumber());
        // Refusals and No answers have been shown by the store; any other error is shown here.
        // Either way the windows with lower numbers stay unstored.
        if (!runGuarded([&] { window->RzBitBtn_okClick(); })) return;
    }
}

void attachToMainWindow() {
    if (!frm_mdi) return;
    if (!installedScanner()) installedScanner() = std::make_shared<MScanSheetScanner>();
    frm_mdi->setScanAction([] { Sbtn_scanClick(); });
    frm_mdi->setEndScanAction([] { endScan(); });
    frm_mdi->setScanRunningCheck([] { return scanRunning(); });
}

}  // namespace scanwindows
