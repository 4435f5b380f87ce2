/*
 * Starts the program in a fixed order. It sets the Chinese locale and translation and installs the
 * message service, then runs the admin-rights check and the single-instance lock, each refusal
 * ending the program. It then registers the windows, builds the data module and its couplings, and
 * shows the main window, whose first show runs the login dialog.
 */
#include <QApplication>
#include <QDir>
#include <QScreen>

#include "Unit_login.h"
#include "Unit_mdi.h"
#include "adminrights.h"
#include "datamodule.h"
#include "datamodulecouplings.h"
#include "exportlaunch.h"
#include "instancelock.h"
#include "messageservice.h"
#include "qtmessageservice.h"
#include "register_admin.h"
#include "register_capture.h"
#include "register_exchange.h"
#include "register_settings.h"
#include "silentabort.h"
#include "translation.h"

int main(int argc, char** argv) {
    useChineseLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    installChineseTranslation(app);
    QtMessageService messages;
    // Installed before the rights check and the lock, so that their refusals can be shown through
    // msg::info.
    MessageService::install(&messages);

    if (!adminrights::startAllowed()) {
        msg::info(QStringLiteral("提示"), adminrights::refusalText);
        return 0;
    }

    const QString programFolder = QApplication::applicationDirPath();
    InstanceLock lock(programFolder);
    if (!lock.tryLock()) {
        msg::info(QStringLiteral("提示"), lock.refusalText());
        return 1;
    }

    registerAdminWindows();
    registerSettingsWindows();
    registerCaptureWindows();
    registerExchangeWindows();

    // dataModule is declared before mainWindow, so it is destroyed after the main window and its
    // dialogs.
    TDataModule1 dataModule(programFolder);
    DataModuleCouplings couplings(&dataModule);
    Tfrm_mdi mainWindow;
    createExportDialogs(&mainWindow);
    // Run by the main window's first show; the main window then reads DataModule1->LoginOk.
    mainWindow.setLoginProcedure([&mainWindow] {
        TFrm_login login(&mainWindow);
        login.exec();
    });
    // The main window fills the screen, also where no window manager maximizes it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) mainWindow.setGeometry(screen->availableGeometry());
    mainWindow.showMaximized();
    const int result = QApplication::exec();
    // The service is uninstalled while messages still exists, because messages is destroyed when
    // main returns.
    MessageService::install(nullptr);
    return result;
}
