#include <QApplication>
#include <QDir>

#include "Unit_mdi.h"
#include "datamodule.h"
#include "datamodulecouplings.h"
#include "instancelock.h"
#include "messageservice.h"
#include "qtmessageservice.h"
#include "register_admin.h"
#include "register_capture.h"
#include "register_settings.h"
#include "silentabort.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    QtMessageService messages;
    MessageService::install(&messages);

    const QString programFolder = QApplication::applicationDirPath();
    InstanceLock lock(programFolder);
    if (!lock.tryLock()) {
        msg::info(QStringLiteral("提示"), QStringLiteral("程序已经在运行"));
        return 1;
    }

    registerAdminWindows();
    registerSettingsWindows();
    registerCaptureWindows();

    TDataModule1 dataModule(programFolder);
    DataModuleCouplings couplings(&dataModule);
    Tfrm_mdi mainWindow;
    mainWindow.showMaximized();
    const int result = QApplication::exec();
    MessageService::install(nullptr);
    return result;
}
