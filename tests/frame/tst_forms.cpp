// The frame windows as their forms lay them out: what every window's buttons do with Enter.
#include "Unit_jg.h"
#include "Unit_msgbox.h"
#include "Unit_rizi.h"
#include "Unit_user.h"
#include "formchecks.h"
#include "sysconf_fixture.h"

namespace {

// Opens each frame window in turn: the settings window from the fixture, the operator and log
// windows, the new-enterprise dialog and the message dialog in its edit and new modes. Each goes
// through the shared form check, and SCOPED_TRACE names the window a failure came from.
class FrameFormsTest : public SettingsFixture {};

TEST_F(FrameFormsTest, NoButtonIsADefaultButtonAndEnterPressesTheFocusedOne) {
    {
        SCOPED_TRACE("settings");
        expectButtonsPressedOnlyWhenFocused(openSettings());
    }
    {
        SCOPED_TRACE("operators");
        Tfrm_user window;
        expectButtonsPressedOnlyWhenFocused(&window);
    }
    {
        SCOPED_TRACE("log");
        Tfrm_rizi window;
        expectButtonsPressedOnlyWhenFocused(&window);
    }
    {
        SCOPED_TRACE("new enterprise");
        Tfrm_new_jg dialog;
        expectButtonsPressedOnlyWhenFocused(&dialog);
    }
    for (const char* mode : {"edit", "new"}) {
        SCOPED_TRACE(mode);
        Tfrm_msgbox dialog(QLatin1String(mode), {});
        expectButtonsPressedOnlyWhenFocused(&dialog);
    }
}

}  // namespace
