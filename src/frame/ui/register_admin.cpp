/*
 * Registers the frm_user and frm_rizi windows, both with the entry's default margins and not
 * maximized.
 */
#include "register_admin.h"

#include "Unit_rizi.h"
#include "Unit_user.h"
#include "childwindows.h"

void registerAdminWindows() {
    registerChildWindow({QStringLiteral("frm_user"), [] { return new Tfrm_user; }});
    registerChildWindow({QStringLiteral("frm_rizi"), [] { return new Tfrm_rizi; }});
}
