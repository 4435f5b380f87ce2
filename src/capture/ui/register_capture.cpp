#include "register_capture.h"

#include "Unit_mdi.h"
#include "Unit_sdlr.h"
#include "childwindows.h"
#include "scanwindows.h"

void registerCaptureWindows() {
    registerChildWindow({QStringLiteral("frm_sdlr"), [] { return new Tfrm_sdlr; }});
    // The scan button, the scanner's end at exit and the exit guard of a running scan.
    Tfrm_mdi::setCreationHook(QStringLiteral("scan"), [](Tfrm_mdi&) { scanwindows::attachToMainWindow(); });
    if (frm_mdi) scanwindows::attachToMainWindow();
}
