#include "register_exchange.h"

#include "MyPreview.h"
#include "childwindows.h"
#include "exportlaunch.h"

void registerExchangeWindows() {
    // Each exchange window adds its entry here as it is built.
    registerChildWindow({QStringLiteral("frm_out"), createExportWindow});
    // The print preview shows maximized.
    registerChildWindow({QStringLiteral("FrmMyPreview"), [] { return new TFrmMyPreview; }, 0, 0});
}
