#include "register_exchange.h"

#include "childwindows.h"
#include "exportlaunch.h"

void registerExchangeWindows() {
    // Each exchange window adds its entry here as it is built.
    registerChildWindow({QStringLiteral("frm_out"), createExportWindow});
}
