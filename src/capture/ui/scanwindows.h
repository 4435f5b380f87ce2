#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "scanrun.h"

class Tfrm_scan;

// The main window's side of scanning: the scan button's run, the opening of review windows under
// the ten-window rule, the opening of a waiting page when a review window closes, and the batch
// store of the review windows.
namespace scanwindows {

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

// The scan button (Tfrm_mdi.Sbtn_scanClick): one scan run.
void Sbtn_scanClick();
// True while a run is going on.
bool scanRunning();
// What ends the scanner library at exit.
void endScan();

// Opens the review window of a page now or lets it wait, by the scanner type's window rule.
void openPage(int imageNo, const QString& imagePath, scanrun::Recognizer recognizer, scanrun::WindowRule rule);
// Creates, names, shows (behind the other review windows) and fills the window of a page. Errors
// are swallowed; nullptr when no window could be made.
Tfrm_scan* openReviewWindow(int imageNo, const QString& imagePath, scanrun::Recognizer recognizer);

// A review window with that image number (text of its name's last four characters) closes.
void NewFrm_scan(const QString& imageNumberText);
// The batch button of the review window of that name.
void SaveAllFrm_scan(const QString& windowName);

// Calls the activation handler of the active review window (the run's notification).
void notifyActiveWindow();

// Attaches the scan button, the end of scanning at exit and the exit guard to the main window.
void attachToMainWindow();

}  // namespace scanwindows
