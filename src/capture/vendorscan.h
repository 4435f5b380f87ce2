#pragma once

#include <QDate>
#include <QString>
#include <array>

#include "libraryfill.h"
#include "scanloop.h"
#include "vendorlibraries.h"

// The scan paths of the AW500 (one sheet per press, read by the HongGuang library) and the Epson
// scanner (every sheet in the feeder, each page handed back to the program and read by EPTax1).
// Both fill their review windows from the libraries' own records, through the scan run's host.
namespace vendorscan {

struct VendorSettings {
    QString appPath;   // trailing '/'
    QString tempPath;  // trailing '/'
    QString scanPara;  // the scanner preset "1", "2", "3"
    int brightness = 0;
    int contrast = 0;
    int adfMode = 1;
    QDate today;
};
// The settings of a run, on the clock's today.
VendorSettings vendorSettingsOf(const scanloop::RunSettings& run);

// The libraries of the program folder; they stay loaded for the rest of the program once a press
// has loaded them.
devices::Aw500Device& programAw500();
devices::EpsonDevice& programEpson();

// The folder both scanners leave their pages in: T + "qvScanTempFile/".
QString pageFolder(const QString& tempPath);

// One press of the scan button for the AW500 (type "24"). Its page takes the next image number and
// its window is named after it.
void runAw500(scanloop::ScanHost& host, scanrun::ScanRunState& state, devices::Aw500Device& device,
              const VendorSettings& settings);
// The AW500 family's runner over the program's library.
void runAw500(const scanloop::RunContext& run);

// The fourteen arguments of EpsonScan but the path and the callback.
struct EpsonScanParams {
    int32_t first = 2;
    int32_t resolution = 300;
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t areaWidth = 0;
    int32_t areaHeight = 0;
    int32_t rotation = 0;
    int32_t feeder = 0;
};
EpsonScanParams SetEpsonParams(const VendorSettings& settings);

// The path the Epson library writes the first page of a run to: T + "qvScanTempFile/qv" + NNNN +
// ".bmp" from the given number on, past any name an earlier run used.
QString epsonFirstImagePath(const QString& tempPath, int imageNo);

// One press of the scan button for the Epson scanner (type "25"). Pages arrive at
// EpsonImageCallback while the library scans; each takes the next image number, as every other
// scanner's pages do, so its window's name is its own.
void runEpson(scanloop::ScanHost& host, scanrun::ScanRunState& state, devices::EpsonDevice& device,
              const VendorSettings& settings);
// The Epson family's runner over the program's libraries.
void runEpson(const scanloop::RunContext& run);

// One Epson page into a new review window. May end with a silent abort (the operator has been told)
// or an exception; the callback keeps both on its side of the library.
void RecoEpsonImage(scanloop::ScanHost& host, scanrun::ScanRunState& state, devices::EpsonDevice& device,
                    const VendorSettings& settings, const QString& imagePath);

// The page callback handed to EpsonScan. Outside a run, or once the run has stopped, it does
// nothing and asks the library to stop.
extern "C" int32_t EpsonImageCallback(const char* imagePath) noexcept;

}  // namespace vendorscan
