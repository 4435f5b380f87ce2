/*
 * Builds the state a sign-in leaves for one enterprise. It copies the enterprise's two files from
 * templates, fixes the clock and inserts the enterprise row into the system database. It then
 * returns a data module with the login context filled in and connected. showMainWindow and
 * addReviewWindow then give tests a shown, active main window and plain children it treats as
 * review windows.
 */
#include "signedin.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include "Unit_mdi.h"
#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "testprogramfolder.h"

namespace signedin {

QString dataFile(const TestProgramFolder& folder, const QString& id) {
    return folder.file(QStringLiteral("data/") + id + QStringLiteral(".dat"));
}

QString logFile(const TestProgramFolder& folder, const QString& id) {
    return folder.file(QStringLiteral("data/") + id + QStringLiteral("b.dat"));
}

bool copyEnterpriseFiles(const TestProgramFolder& folder, const QString& id) {
    // For example, id 110101123456789 gives data/110101123456789.dat and
    // data/110101123456789b.dat.
    for (const auto& [from, to] : {std::pair{QStringLiteral("mfcbuild.dll"), dataFile(folder, id)},
                                   std::pair{QStringLiteral("mfcbuildb.dll"), logFile(folder, id)}}) {
        // QFile::copy does not overwrite, so a second call for the same id fails.
        if (!QFile::copy(folder.file(from), to)) return false;
        // The copy keeps the template's permissions, so owner read and write are set to let the
        // enterprise files be written.
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

std::unique_ptr<TDataModule1> signIn(const TestProgramFolder& folder, const QString& id) {
    if (!copyEnterpriseFiles(folder, id)) return nullptr;
    // Fixed before the row is written and the data module is made, so every time they read comes
    // from the fixed clock.
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 30, 0)));
    {
        // The scoped block closes this named connection before the data module opens its own.
        Connection system(QStringLiteral("signedin"));
        if (!system.open(folder.file(QStringLiteral("Mfcqv.dll")))) return nullptr;
        // Only the id, the name and the image folder are bound; every other column gets a fixed
        // value.
        system.exec(QStringLiteral("INSERT INTO qvsys (nsdjh, qymc, f_picture, f_key_path, f_out_type, f_scan_type, "
                                   "f_bian, f_cs_date, f_back, f_back_date, f_begin, f_fpdm, f_scan_para, f_threshold, "
                                   "f_Brightness, f_Contrast) VALUES (?, ?, ?, '', '0', '1', 0, '01', '30', "
                                   "'2026-11-01 00:00:00', '1', 0, '1', 128, 0, 0)"),
                    {id, enterpriseName, folder.file(QStringLiteral("image"))});
        system.close();
    }
    auto dm = std::make_unique<TDataModule1>(folder.path());
    dm->AppPath = folder.path();
    dm->CurNsdjh = id;
    dm->CurQymc = enterpriseName;
    dm->UserCode = QStringLiteral("admin");
    dm->UserName = QStringLiteral("系统管理员");
    dm->IsAdmin = true;
    dm->PicturePath = folder.file(QStringLiteral("image"));
    dm->OutType = QStringLiteral("0");
    // Scanner type "1" by default; fixtures that need another type set it after signIn.
    dm->ScanType = QStringLiteral("1");
    dm->ScanPara = QStringLiteral("1");
    dm->ScanThreshold = 128;
    dm->BackDays = QStringLiteral("30");
    dm->BackDate = QDate(2000, 1, 1);
    dm->BeginFlag = QStringLiteral("1");
    dm->CsMonth = QStringLiteral("2027/01/");
    dm->CsDate = QDate(2027, 1, 1);
    dm->LoginOk = true;
    // Connects only after every context field is filled.
    dm->connectEnterprise();
    return dm;
}

std::unique_ptr<Tfrm_mdi> showMainWindow() {
    auto mw = std::make_unique<Tfrm_mdi>();
    mw->show();
    // The offscreen platform does not activate a window by itself; processEvents delivers the show
    // and the activation.
    QApplication::setActiveWindow(mw.get());
    QCoreApplication::processEvents();
    return mw;
}

QWidget* addReviewWindow(Tfrm_mdi& mw, const QString& name) {
    auto* review = new QWidget;
    review->setObjectName(name);
    new QLineEdit(review);
    mw.addChild(review);
    return review;
}

}  // namespace signedin
