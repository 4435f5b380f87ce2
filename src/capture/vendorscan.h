#pragma once

#include <QDate>
#include <QString>
#include <array>

#include "libraryfill.h"
#include "vendorlibraries.h"

// The scan paths of the AW500 (one sheet per press, read by the HongGuang library) and the Epson
// scanner (every sheet in the feeder, each page handed back to the program and read by EPTax1).
// Both fill their review windows from the libraries' own records. The main window's side answers
// through VendorScanHost.
namespace vendorscan {

class VendorScanHost {
public:
    virtual ~VendorScanHost() = default;
    virtual int nextImageNo() const = 0;
    virtual void setNextImageNo(int imageNo) = 0;
    // The Epson page counter since sign-in, which names the Epson windows.
    virtual int scanSheetNo() const = 0;
    virtual void setScanSheetNo(int sheetNo) = 0;
    // Status panel 5.
    virtual void showProgress(const QString& text) = 0;
    // A new review window outside the ten-window rule, showing imagePath as its page and still
    // named "frm_scan". A token for the calls below; 0 when no window could be made.
    virtual int createWindow(const QString& imagePath) = 0;
    virtual bool windowNameTaken(const QString& name) const = 0;
    // Names and shows the window.
    virtual void nameWindow(int window, const QString& name) = 0;
    // Fills the window, shows its page image and puts the cursor where the operator starts.
    virtual void fillWindow(int window, const capture::RecognizedPage& page) = 0;
    // One turn of the event loop.
    virtual void serveEvents() = 0;
};

struct VendorSettings {
    QString appPath;   // trailing '/'
    QString tempPath;  // trailing '/'
    QString scanPara;  // the scanner preset "1", "2", "3"
    int brightness = 0;
    int contrast = 0;
    int adfMode = 1;
    QDate today;
};

// The folder both scanners leave their pages in: T + "qvScanTempFile/".
QString pageFolder(const QString& tempPath);

// One press of the scan button for the AW500 (type "24").
void runAw500(VendorScanHost& host, devices::Aw500Device& device, const VendorSettings& settings);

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
// ".bmp" from the page counter on, past any name an earlier run used.
QString epsonFirstImagePath(const QString& tempPath, int sheetNo);

// One press of the scan button for the Epson scanner (type "25"). Pages arrive at
// EpsonImageCallback while the library scans.
void runEpson(VendorScanHost& host, devices::EpsonDevice& device, const VendorSettings& settings);

// One Epson page into a new review window. May end with a silent abort (the operator has been told)
// or an exception; the callback keeps both on its side of the library.
void RecoEpsonImage(VendorScanHost& host, devices::EpsonDevice& device, const VendorSettings& settings,
                    const QString& imagePath);

// The page callback handed to EpsonScan. Outside a run, or once the run has stopped, it does
// nothing and asks the library to stop.
extern "C" int32_t EpsonImageCallback(const char* imagePath) noexcept;

}  // namespace vendorscan
