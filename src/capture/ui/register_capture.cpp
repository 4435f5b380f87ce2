#include "register_capture.h"

#include "Unit_mdi.h"
#include "Unit_sdlr.h"
#include "childwindows.h"
#include "scanwindows.h"

namespace {

// The main window asks before a tool button closes a manual entry window that holds typed data.
void attachManualEntryCheck(Tfrm_mdi& mainWindow) {
    mainWindow.setTypedDataCheck([](QWidget* window) {
        const auto* manual = qobject_cast<const Tfrm_sdlr*>(window);
        return manual && manual->holdsTypedData();
    });
}

}  // namespace

void registerCaptureWindows() {
    registerChildWindow({QStringLiteral("frm_sdlr"), [] { return new Tfrm_sdlr; }});
    // The scan button, the scanner's end at exit and the exit guard of a running scan.
    Tfrm_mdi::setCreationHook(QStringLiteral("scan"), [](Tfrm_mdi&) { scanwindows::attachToMainWindow(); });
    if (frm_mdi) scanwindows::attachToMainWindow();
    Tfrm_mdi::setCreationHook(QStringLiteral("manual entry"), attachManualEntryCheck);
    if (frm_mdi) attachManualEntryCheck(*frm_mdi);
}
