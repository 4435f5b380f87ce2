/*
 * Lets the AW500 and Epson scan paths work over the main window. MainWindowHost keeps the next
 * image number and the sheet number on frm_mdi, shows progress in its status panel 5 and adds one
 * review window per page as a child of the main window. Each window is known to the path by a
 * 1-based handle into the host's own list. attachToScanRun installs one runner per path, and each
 * press builds a fresh host and takes its settings from DataModule1 and the run.
 */
#include "vendorscanwindows.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "clock.h"
#include "datamodule.h"
#include "scanloop.h"
#include "vendorscan.h"

namespace vendorscanwindows {

namespace {

class MainWindowHost : public vendorscan::VendorScanHost {
public:
    // Without a main window the counters read as 1 and the setters drop their value.
    int nextImageNo() const override { return frm_mdi ? frm_mdi->NextImageNo : 1; }
    void setNextImageNo(int imageNo) override {
        if (frm_mdi) frm_mdi->NextImageNo = imageNo;
    }
    int scanSheetNo() const override { return frm_mdi ? frm_mdi->ScanSheetNo : 1; }
    void setScanSheetNo(int sheetNo) override {
        if (frm_mdi) frm_mdi->ScanSheetNo = sheetNo;
    }
    void showProgress(const QString& text) override {
        if (frm_mdi) frm_mdi->setStatusText(5, text);
    }
    // The handle is the window's place in m_windows plus one: the first window of a press is 1,
    // the second 2. An answer of 0 means no window was made.
    int createWindow(const QString& imagePath) override {
        if (!frm_mdi) return 0;
        auto* window = new Tfrm_scan;
        window->ScanImageFile = imagePath;
        frm_mdi->addChild(window);
        m_windows.append(window);
        return int(m_windows.size());
    }
    // Windows already closing are passed over, so their names count as free again.
    bool windowNameTaken(const QString& name) const override {
        if (!frm_mdi) return false;
        for (QMdiSubWindow* sub : frm_mdi->mdiArea()->subWindowList()) {
            auto* review = qobject_cast<Tfrm_scan*>(sub->widget());
            if (review && !review->closing() && review->objectName() == name) return true;
        }
        return false;
    }
    void nameWindow(int window, const QString& name) override {
        if (Tfrm_scan* w = at(window)) w->setObjectName(name);
    }
    // The three flags are set to 1 only after the fields and the image are in place, and
    // GoPosition runs last.
    void fillWindow(int window, const capture::RecognizedPage& page) override {
        Tfrm_scan* w = at(window);
        if (!w) return;
        w->fill(page);
        if (!w->ScanImageFile.isEmpty()) w->displayImage(w->ScanImageFile);
        // The library has read the page: nothing is left for a recognizer to do.
        w->RecoRunDone = 1;
        w->ImageShowCount = 1;
        w->PageRecognized = 1;
        w->GoPosition();
    }
    void serveEvents() override { QCoreApplication::processEvents(); }

private:
    // Handle 0, or one past the list, gives nullptr. So does a window deleted since, through its
    // QPointer, so naming or filling a closed window does nothing.
    Tfrm_scan* at(int window) const {
        return window >= 1 && window <= m_windows.size() ? m_windows[window - 1] : nullptr;
    }
    // The list lives only as long as the host, and each press makes a new host, so handles start
    // again at 1.
    QVector<QPointer<Tfrm_scan>> m_windows;
};

// Without DataModule1 the app path and the preset stay empty and brightness and contrast stay 0.
// SetEpsonParams then keeps its own defaults.
vendorscan::VendorSettings settingsOf(const scanloop::RunSettings& run) {
    vendorscan::VendorSettings s;
    s.appPath = DataModule1 ? DataModule1->AppPath : QString();
    s.tempPath = run.tempPath;
    s.adfMode = run.adfMode;
    if (DataModule1) {
        s.scanPara = DataModule1->ScanPara;
        s.brightness = DataModule1->ScanBrightness;
        s.contrast = DataModule1->ScanContrast;
    }
    s.today = Clock::today();
    return s;
}

}  // namespace

void attachToScanRun() {
    // The libraries stay loaded for the rest of the program once a press has loaded them.
    static devices::HongGuangLibrary aw500;
    static devices::EpsonLibraries epson;
    // The lambdas name the function-local statics without capturing them, which static storage
    // allows.
    scanloop::setPathRunner(scannertypes::ScanPath::AW500, [](const scanloop::RunSettings& run) {
        MainWindowHost host;
        vendorscan::runAw500(host, aw500, settingsOf(run));
    });
    scanloop::setPathRunner(scannertypes::ScanPath::Epson, [](const scanloop::RunSettings& run) {
        MainWindowHost host;
        vendorscan::runEpson(host, epson, settingsOf(run));
    });
}

}  // namespace vendorscanwindows
