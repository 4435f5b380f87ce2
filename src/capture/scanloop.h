#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "recognizedpage.h"
#include "scannertypes.h"
#include "scanrun.h"

// One press of the scan button without its windows: the dispatch of a scanner type to the runner of
// its family, the sheet loop of the MScan families (sheets, end of paper, device stops, progress),
// the ten-window rule's opening or waiting of each page, and the message loop served from the
// eleventh sheet. Every runner talks to the main window through ScanHost.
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

// What fills a new review window: one of the window's recognizers, or the record a scanner library
// read with the page (an empty record leaves the fields for the operator).
using PageFill = std::variant<scanrun::Recognizer, capture::RecognizedPage>;

// What the run asks of the main window.
class ScanHost {
public:
    virtual ~ScanHost() = default;
    // The image number the next page receives; it never goes back while the program runs.
    virtual int nextImageNo() const = 0;
    virtual void setNextImageNo(int imageNo) = 0;
    // The page image the next review window takes (set for every page, also for one that waits).
    virtual void setImageFile(const QString& imagePath) = 0;
    // Creates, names after its page, shows behind the others and fills the review window of a page,
    // and records it in the run state as open (or failed). Swallows its errors.
    virtual void openReviewWindow(int imageNo, const QString& imagePath, const PageFill& fill) = 0;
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
    // The Epson page counter since sign-in, which the progress text shows.
    virtual int scanSheetNo() const { return 1; }
    virtual void setScanSheetNo(int) {}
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
// stop or an error) of one run: the runner of the scanner type's family in between. scanner is the
// installed scanner of the MScan families, or none.
void run(ScanHost& host, scanrun::ScanRunState& state, SheetScanner* scanner, const RunSettings& settings);
// True while a run is going on.
bool running();

// What a runner works with: step 4 of one run for one row of the scanner-type table.
struct RunContext {
    ScanHost& host;
    scanrun::ScanRunState& state;
    SheetScanner* scanner;
    const RunSettings& settings;
    const scannertypes::ScannerType& type;
};
// A family's runner. May end with a silent abort (the operator has been told) or an exception.
using Runner = std::function<void(const RunContext& run)>;
// The runner of a family: the program's own unless replaced; none for Family::None.
Runner runnerOf(scannertypes::Family family);
// Replaces the runner of a family (tests, a device layer of its own); an empty function puts the
// program's own back.
void setRunner(scannertypes::Family family, Runner runner);

// The page's number from the run's one numbering: the next image number, taken now, its message
// slot emptied of whatever an earlier holder of the number left there.
int takePageNumber(ScanHost& host, scanrun::ScanRunState& state);

// Opens the review window of a page now or lets it wait, by the scanner type's window rule. Only
// pages a recognizer fills can wait.
void openPage(ScanHost& host, scanrun::ScanRunState& state, int imageNo, const QString& imagePath, const PageFill& fill,
              scanrun::WindowRule rule);

// Opens waiting pages, first the one given (a closed window's hand-on) and then the lowest numbers,
// each with the recognition recorded for it, until ten review windows are open or none waits. After
// a run, a close or a window that could not be created no page may wait while a window is free:
// nothing else would ever open it. Returns the last page it tried to open.
std::optional<int> openWaitingPages(ScanHost& host, scanrun::ScanRunState& state, const QString& tempPath,
                                    std::optional<int> first = std::nullopt);

// At exit: the scanner that still holds its device lets go of it (the MScan families always end
// their scan run).
void endScan(const QString& scanType);

}  // namespace scanloop
