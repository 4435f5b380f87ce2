/*
 * Registers a child-window factory that creates Tfrm_sdlr under the name frm_sdlr.
 */
#include "register_capture.h"

#include "Unit_sdlr.h"
#include "childwindows.h"

void registerCaptureWindows() {
    registerChildWindow({QStringLiteral("frm_sdlr"), [] { return new Tfrm_sdlr; }});
}
