#include "scanwindows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "Unit_sysconf.h"
#include "datamodule.h"
#include "messageservice.h"
#include "mscansheets.h"
#include "scanloop.h"
#include "scannertypes.h"
#include "scanpaths.h"
#include "silentabort.h"

namespace scanwindows {

namespace {

void setStatusPanel(int panel, const QString& text) {
    if (frm_mdi) frm_mdi->setStatusText(panel, text);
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

// The run's view of the main window, its status bar and its review windows.
class MainWindowHost : public scanloop::ScanHost {
public:
    int nextImageNo() const override { return frm_mdi ? frm_mdi->NextImageNo : 1; }
    void setNextImageNo(int imageNo) override {
        if (frm_mdi) frm_mdi->NextImageNo = imageNo;
    }
    void setImageFile(const QString& imagePath) override {
        if (DataModule1) DataModule1->ImageFile = imagePath;
    }
    void openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill) override {
        scanwindows::openReviewWindow(imageNo, imagePath, fill);
    }
    void showProgress(const QString& text) override { setStatusPanel(5, text); }
    void setToolPanelEnabled(bool enabled) override {
        if (frm_mdi) frm_mdi->setToolPanelEnabled(enabled);
    }
    void notifyActiveWindow() override { scanwindows::notifyActiveWindow(); }
    void raiseActiveWindow() override {
        if (!frm_mdi) return;
        frm_mdi->setEnabled(true);
        if (QMdiSubWindow* sub = frm_mdi->mdiArea()->currentSubWindow()) sub->raise();
    }
    void serveEvents() override { QCoreApplication::processEvents(); }
    int preScanFlag() const override { return frm_mdi ? frm_mdi->PreScanFlag : 0; }
    void hideScanPanel() override {
        if (!frm_mdi) return;
        if (auto* panel = frm_mdi->findChild<QWidget*>(QStringLiteral("Panel3"))) panel->hide();
    }
    int scanSheetNo() const override { return frm_mdi ? frm_mdi->ScanSheetNo : 1; }
    void setScanSheetNo(int sheetNo) override {
        if (frm_mdi) frm_mdi->ScanSheetNo = sheetNo;
    }
};

scanloop::RunSettings runSettings() {
    scanloop::RunSettings s;
    if (!frm_mdi || !DataModule1) return s;
    s.scanType = DataModule1->ScanType;
    s.adfMode = frm_mdi->AdfMode;
    s.tempPath = DataModule1->TempPath;
    s.appPath = DataModule1->AppPath;
    s.scanPara = DataModule1->ScanPara;
    s.bian = DataModule1->Bian;
    s.brightness = DataModule1->ScanBrightness;
    s.contrast = DataModule1->ScanContrast;
    s.threshold = DataModule1->ScanThreshold;
    s.windowHandle = static_cast<uintptr_t>(frm_mdi->winId());
    s.mainCaption = frm_mdi->windowTitle();
    return s;
}

}  // namespace

void followStoredTaxPeriod(int periodIndex) {
    if (!frm_mdi) return;
    // Every review window, also one not yet named after its page.
    for (QMdiSubWindow* sub : frm_mdi->mdiArea()->subWindowList()) {
        if (auto* review = qobject_cast<Tfrm_scan*>(sub->widget()); review && !review->closing())
            review->followTaxPeriod(periodIndex);
    }
}

void notifyActiveWindow() {
    if (!frm_mdi) return;
    if (auto* review = qobject_cast<Tfrm_scan*>(frm_mdi->activeChild()); review && !review->closing())
        review->FormActivate(true);
}

void Sbtn_scanClick() {
    if (!frm_mdi || !DataModule1) return;
    if (scanloop::running()) return;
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

    frm_mdi->ScanFormsActive = 1;
    MainWindowHost host;
    const std::shared_ptr<scanloop::SheetScanner> scanner = scanloop::sheetScanner();
    scanloop::run(host, run, scanner.get(), runSettings());
}

Tfrm_scan* openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill) {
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
        const auto* recognizer = std::get_if<scanrun::Recognizer>(&fill);
        run.pageOpened(imageNo, imagePath, recognizer ? *recognizer : scanrun::Recognizer::RecoScan);
        // Behind the other windows: the operator goes on with the page in front.
        if (previous && previous != sub) {
            area->setActiveSubWindow(previous);
            sub->lower();
        }
        if (recognizer) {
            window->recognize(*recognizer);
        } else {
            window->fill(std::get<capture::RecognizedPage>(fill));
            // The library has read the page: nothing is left for a recognizer to do.
            window->RecoRunDone = 1;
            window->ImageShowCount = 1;
            window->PageRecognized = 1;
            // A page whose image cannot be shown keeps its window and fields; the operator is told
            // why the view stays empty.
            if (!window->ScanImageFile.isEmpty()) runGuarded([&] { window->displayImage(window->ScanImageFile); });
        }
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
    scanrun::ScanRunState& run = scanrun::scanRunState();
    const std::optional<int> handOn = run.pageClosed(closed);
    // The types that open every page at once neither count closes nor hand a page on; the pages
    // still waiting from a run of another type open all the same, lowest first.
    const bool handsOn = scannertypes::traitsOf(scanType).closeCountsAndHandsOn;
    if (handsOn) ++frm_mdi->ClosedScanCount;
    MainWindowHost host;
    const std::optional<int> last =
        scanloop::openWaitingPages(host, run, DataModule1->TempPath, handsOn ? handOn : std::nullopt);
    if (last) frm_mdi->LastOpenedImage = scannertypes::waitingPageName(scanType, *last);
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
    if (!scanloop::sheetScanner()) scanloop::setSheetScanner(std::make_shared<MScanSheetScanner>());
    frm_mdi->setScanAction([] { Sbtn_scanClick(); });
    frm_mdi->setEndScanAction([] {
        if (DataModule1) scanloop::endScan(DataModule1->ScanType);
    });
    frm_mdi->setScanRunningCheck([] { return scanloop::running(); });
    Tfrm_sysconf::setScannerSourceHook([](QWidget* window) { SelectFzSource(window); });
    Tfrm_sysconf::setPreScanHook([] { preScan(); });
}

void SelectFzSource(QWidget* owner) {
    if (!DataModule1) return;
    scanpaths::devicesFor(DataModule1->AppPath);
    scanpaths::SelectFzSource(owner ? static_cast<uintptr_t>(owner->winId()) : 0);
}

void preScan() {
    if (!frm_mdi || !DataModule1) return;
    MainWindowHost host;
    scanpaths::preScan(host, scanrun::scanRunState(), runSettings());
}

}  // namespace scanwindows
