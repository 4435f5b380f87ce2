#pragma once

#include <QImage>
#include <QString>
#include <memory>

#include "scanloop.h"
#include "scannerlibrary.h"
#include "twainacquire.h"

// The scan paths of the Zuvudur (types "5", "6", "8"), ScanCtrl ("10") and TWAIN ("7", "9", "11"
// to "23") scanners, the page handler of the TWAIN acquisition, the pre-scan and the Zuvudur
// library's source choice. The devices are the program folder's libraries and SANE unless a test
// installs its own.
namespace scanpaths {

struct Devices {
    std::shared_ptr<devices::QvscanDevice> qvscan;
    std::shared_ptr<devices::ScanCtrlDevice> scanCtrl;
    std::shared_ptr<devices::TwainAcquisition> twain;
};

// The devices of the paths; what is missing is made from the program folder on first use.
void setDevices(Devices devices);
Devices& installedDevices();
// Fills what is missing from the program folder (appPath with its trailing '/').
Devices& devicesFor(const QString& appPath);

// The runners of the Zuvudur, ScanCtrl and TWAIN families: the path of the type, between the run's
// first and last steps (scanloop::run).
void runZuvudurFamily(const scanloop::RunContext& run);
void runScanCtrlFamily(const scanloop::RunContext& run);
void runTwainFamily(const scanloop::RunContext& run);

// The TWAIN acquisition's counters of the current acquisition.
struct TwainCounters {
    int TwainPageCount = 1;
    int TwainSheetNo = 1;
};
TwainCounters& twainCounters();

// The page handler (Tfrm_mdi.ImageEnIO1AcquireBitmap): one delivered page.
void ImageEnIO1AcquireBitmap(scanloop::ScanHost& host, scanrun::ScanRunState& state,
                             const scanloop::RunSettings& settings, const QImage& page);

// A type "9" page that waited for its window: recognized now, just before its window opens.
void recognizeWaitingPicture(const QString& tempPath, int imageNo);

// The settings window's pre-scan: the default source with its own dialog, pages dropped by the
// handler while the main window's PreScanFlag is up. A scanner library that still holds SANE lets
// go of it first.
void preScan(scanloop::ScanHost& host, scanrun::ScanRunState& state, const scanloop::RunSettings& settings);

// Tfrm_mdi.SelectFzSource: the Zuvudur library's own choice of scanner, owned by that window.
void SelectFzSource(uintptr_t windowHandle);

}  // namespace scanpaths
