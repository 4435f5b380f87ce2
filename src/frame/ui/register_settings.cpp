#include "register_settings.h"

#include "Unit_sysconf.h"
#include "childwindows.h"

void registerSettingsWindows() {
    registerChildWindow({QStringLiteral("frm_sysconf"),
                         []() -> QWidget* {
                             auto* window = new Tfrm_sysconf;
                             if (window->isUsable()) return window;
                             // It has said why; a window without the enterprise's settings is of no use.
                             delete window;
                             return nullptr;
                         },
                         106, 86});
}
