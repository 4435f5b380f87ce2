#include "exportlaunch.h"

#include "Unit_mach1.h"
#include "Unit_mdi.h"
#include "Unit_out.h"
#include "Unit_seletype.h"
#include "childwindows.h"

namespace {
// The condition the next export window is created with; the registry's maker takes no arguments.
SqlCondition& nextQueryCondition() {
    static SqlCondition condition;
    return condition;
}
}  // namespace

QWidget* createExportWindow() {
    auto* window = new Tfrm_out(nextQueryCondition());
    nextQueryCondition() = {};
    return window;
}

void createExportDialogs(QWidget* mainWindow) {
    if (!frm_mach1) frm_mach1 = new Tfrm_mach1(mainWindow);
    if (!frm_seleType) frm_seleType = new Tfrm_seleType(mainWindow);
}

void openExportWindow(const SqlCondition& queryCondition) {
    if (!frm_mdi) return;
    if (frm_out) {
        frm_mdi->bringToFront(frm_out);
        return;
    }
    createExportDialogs(frm_mdi);
    // How the dialog ended does not matter: it always leaves a period.
    frm_mach1->exec();
    const ChildWindowEntry* entry = registeredChildWindow(QStringLiteral("frm_out"));
    if (!entry) return;
    nextQueryCondition() = queryCondition;
    QWidget* window = entry->create();
    nextQueryCondition() = {};
    if (!window) return;
    window->setObjectName(QStringLiteral("frm_out"));
    frm_mdi->addChild(window, *entry);
}
