#include "register_exchange.h"

#include "MyPreview.h"
#include "UnitSyModify.h"
#include "Unit_datain.h"
#include "Unit_query.h"
#include "childwindows.h"
#include "exportlaunch.h"
#include "unit_statis.h"

void registerExchangeWindows() {
    // Each exchange window adds its entry here as it is built.
    // The export window and the print preview show maximized.
    registerChildWindow({.name = QStringLiteral("frm_out"), .create = createExportWindow, .maximized = true});
    registerChildWindow(
        {.name = QStringLiteral("FrmMyPreview"), .create = [] { return new TFrmMyPreview; }, .maximized = true});
    // The query and statistics windows; the correction window is opened by the query window only.
    registerChildWindow({QStringLiteral("frm_query"), [] { return new Tfrm_query; }});
    registerChildWindow({QStringLiteral("frm_StatisBill"), [] { return new Tfrm_StatisBill; }});
    registerChildWindow({QStringLiteral("frm_DataIn"), [] { return new Tfrm_DataIn; }});
    registerChildWindow({QStringLiteral("frmSyModify"), [] { return new TfrmSyModify; }});
}
