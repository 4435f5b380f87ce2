#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "scannertypes.h"
#include "scanrun.h"

// One press of the scan button without its windows: the dispatch by scanner type, the sheet loop of
// the types "0" to "4" (sheets, end of paper, device stops, progress), the ten-window rule's opening
// or waiting of each page, and the message loop served from the eleventh sheet. The main window's
// side answers through ScanHost.
namespace scanloop {

// The scanner of the types "0" to "4" as the run sees it. The device layer behind it checks the
// connected model, fills the library's parameter block and tells the operator about device errors.
class SheetScanner {
public:
    enum class Sheet {
        Scanned,     // the sheet's image was written
        EndOfPaper,  // the feeder is empty (or the call failed and counts as such)
        Stopped,     // a device error; the operator has been told
    };
    virtual ~SheetScanner() = default;
    // Before the first sheet of a run. False when the run is to end: the operator has been told.
    virtual bool begin(const QString& scanType, int adfMode) = 0;
    // One sheet into imagePath, through the feeder when feeder is set.
    virtual Sheet scan(const QString& imagePath, bool feeder) = 0;
    // The recognition the windows of the connected model run.
    virtual scanrun::Recognizer recognizer() const = 0;
    // Releases the scanner at exit.
    virtual void end() = 0;
};

// The scanner of the types "0" to "4"; none until the device layer (or a test) installs one.
void setSheetScanner(std::shared_ptr<SheetScanner> scanner);
std::shared_ptr<SheetScanner> sheetScanner();

// What the run asks of the main window.
class ScanHost {
public:
    virtual ~ScanHost() = default;
    // The image number the next page receives; it never goes back while the program runs.
    virtual int nextImageNo() const = 0;
    virtual void setNextImageNo(int imageNo) = 0;
    // The page image the next review window takes (set for every page, also for one that waits).
    virtual void setImageFile(const QString& imagePath) = 0;
    // Creates, names, shows behind the others and fills the review window of a page, and records it
    // in the run state as open (or failed). Swallows its errors.
    virtual void openReviewWindow(int imageNo, const QString& imagePath, scanrun::Recognizer recognizer) = 0;
    // Status panel 5.
    virtual void showProgress(const QString& text) = 0;
    virtual void setToolPanelEnabled(bool enabled) = 0;
    // The activation handler of the active review window, so that it shows its page's message.
    virtual void notifyActiveWindow() = 0;
    // Enables the main window and brings the active child to the top.
    virtual void raiseActiveWindow() = 0;
    // One turn of the event loop, so the operator can work in the windows already open.
    virtual void serveEvents() = 0;
    // The main window's PreScanFlag: 1 while the settings window's pre-scan acquires.
    virtual int preScanFlag() const { return 0; }
    // Hides the main window's scan panel Panel3 (the end of a TWAIN run).
    virtual void hideScanPanel() {}
};

struct RunSettings {
    QString scanType;
    int adfMode = 1;
    QString tempPath;  // with its trailing '/'
    // What the Zuvudur, ScanCtrl and TWAIN paths hand their devices.
    QString appPath;  // the program folder, with its trailing '/'
    QString scanPara;
    int bian = 0;
    int brightness = 0;
    int contrast = 0;
    int threshold = 0;
    uintptr_t windowHandle = 0;  // the main window's, for the libraries' own dialogs
    QString mainCaption;         // the caption of the acquisition's error message
};

// Steps 3 (the tool panel disabled) to 5 (the end of the run, always, also after a message, a silent
// stop or an error) of one run: the path of the scanner type in between. scanner is the installed
// scanner of the types "0" to "4", or none.
void run(ScanHost& host, scanrun::ScanRunState& state, SheetScanner* scanner, const RunSettings& settings);
// True while a run is going on.
bool running();

// A scan path whose device layer drives its own sheets and windows (step 4 of a run). May end with
// a silent abort or an exception, as the sheet loop does.
using PathRunner = std::function<void(const RunSettings& settings)>;
// Installs the runner of a path; an empty function removes it.
void setPathRunner(scannertypes::ScanPath path, PathRunner runner);

// Opens the review window of a page now or lets it wait, by the scanner type's window rule.
void openPage(ScanHost& host, scanrun::ScanRunState& state, int imageNo, const QString& imagePath,
              scanrun::Recognizer recognizer, scanrun::WindowRule rule);

// What ends the installed scanner at exit, for the types that have one.
void endScan(const QString& scanType);

}  // namespace scanloop
