/*
 * Builds a program folder whose system database Mfcqv.dll can register enterprises, each with a
 * data file and a log file copied from the folder's templates, and operators stored with encoded
 * passwords. The clock is fixed before the data module is created. Rows must be added before
 * `openLogin`. Each sub-dialog the login window opens goes through `runScript`, which takes the
 * oldest script queued with `onNextDialog`, so scripts must be queued before the click that opens
 * their dialog. `TearDown` fails the test if any queued script was never used.
 */
#pragma once

// A program folder with enterprises, and the login window over it, for the login and enterprise tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <deque>
#include <functional>
#include <memory>

#include "Unit_login.h"
#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "scriptedmessageservice.h"
#include "sqlitefixture.h"
#include "testprogramfolder.h"

template <typename T>
T* childNamed(const QObject* parent, const char* name) {
    // A missing control records a non-fatal failure that names it, and the pointer is still
    // returned.
    T* child = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << "no control " << name;
    return child;
}

// Lets a test look at the files and rows at the moment a message is shown.
class WatchedMessages : public ScriptedMessageService {
public:
    std::function<void(const Shown&)> onMessage;
    MsgAnswer message(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                      MsgAnswer defaultAnswer) override {
        const MsgAnswer answer = ScriptedMessageService::message(caption, text, icon, buttons, defaultAnswer);
        // Runs after the base class has recorded the message, so `last()` is this message, seen
        // while the program is still waiting for the answer.
        if (onMessage) onMessage(last());
        return answer;
    }
};

class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Fixed at 09:00 on 2026-01-31 before the data module exists.
        Clock::setFixed(QDateTime(QDate(2026, 1, 31), QTime(9, 0)));
        dm = std::make_unique<TDataModule1>(folder.path());
    }
    void TearDown() override {
        // The window goes before the data module. Unused dialog scripts are reported last.
        window.reset();
        dm.reset();
        Clock::reset();
        EXPECT_TRUE(dialogScripts.empty()) << dialogScripts.size() << " dialog script(s) not used";
    }

    QString systemDb() const { return folder.file(QStringLiteral("Mfcqv.dll")); }
    QString dataFile(const QString& taxId) const {
        return folder.file(QStringLiteral("data/") + taxId + QStringLiteral(".dat"));
    }
    // For a tax id T, the data file is data/T.dat and the log file is data/Tb.dat.
    QString logFile(const QString& taxId) const {
        return folder.file(QStringLiteral("data/") + taxId + QStringLiteral("b.dat"));
    }

    // Registers an enterprise as an earlier version of the program left it, with its files unless told.
    void addEnterprise(const QString& taxId, const QString& name, bool withFiles = true,
                       const QString& begin = QStringLiteral("1"), const QString& csDay = QStringLiteral("01")) {
        // The row takes a fixed scan type, backup settings and threshold. `begin` and `csDay`
        // default to "1" and "01".
        ASSERT_TRUE(makeSqliteFile(systemDb(),
                                   {QStringLiteral("INSERT INTO qvsys (nsdjh, qymc, f_scan_type, f_cs_date, f_back, "
                                                   "f_back_date, f_begin, f_fpdm, f_scan_para, f_threshold) "
                                                   "VALUES ('%1', '%2', '1', '%3', '30', '2025-12-20 00:00:00', "
                                                   "'%4', 1, '1', 140)")
                                        .arg(taxId, name, csDay, begin)}));
        // Without files only the registration row exists, for an enterprise whose files are
        // missing.
        if (!withFiles) return;
        // `QFile::copy` refuses to overwrite, so adding the same tax id twice with files fails
        // here.
        ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuild.dll")), dataFile(taxId)));
        ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("mfcbuildb.dll")), logFile(taxId)));
    }
    void setLastEnterprise(const QString& taxId) {
        // The UPDATE has no WHERE clause, so every row of `pass` gets this tax id.
        ASSERT_TRUE(makeSqliteFile(systemDb(), {QStringLiteral("UPDATE pass SET f_pos = '%1'").arg(taxId)}));
    }
    void addOperator(const QString& taxId, const QString& code, const QString& name, const QString& password) {
        // The password is stored as `EncodePassword` returns it. The operator gets `f_query` and
        // `f_edit`, but not `f_scan` or `f_sysconf`.
        ASSERT_TRUE(makeSqliteFile(dataFile(taxId),
                                   {QStringLiteral("INSERT INTO qv_user (f_user, f_name, f_password, f_query, "
                                                   "f_scan, f_edit, f_sysconf) VALUES ('%1', '%2', '%3', 1, 0, 1, 0)")
                                        .arg(code, name, TDataModule1::EncodePassword(password))}));
    }
    QVariant systemValue(const QString& sql) const { return sqliteScalar(systemDb(), sql); }

    // Creates and shows the login window as the main window would.
    TFrm_login& openLogin() {
        window = std::make_unique<TFrm_login>();
        window->setDialogRunner([this](QDialog& dialog) { runScript(dialog); });
        window->show();
        // Lets the shown window handle its pending events before the test drives it.
        QApplication::processEvents();
        return *window;
    }
    template <typename T = QWidget>
    T* control(const char* name) const {
        return childNamed<T>(window.get(), name);
    }
    void type(const char* editName, const QString& text) const { control<QLineEdit>(editName)->setText(text); }
    void click(const char* buttonName) {
        control<QPushButton>(buttonName)->click();
        // A window that ends the program closes once the handler has returned.
        QApplication::processEvents();
    }
    void signIn(const QString& code, const QString& password) {
        type("Edit2", code);
        type("MaskEdit1", password);
        click("RzBitBtn_login");
    }

    // What the operator does in the next sub-dialog: the script runs on the shown dialog; a dialog the
    // script leaves open is closed by its title bar.
    void onNextDialog(std::function<void(QDialog&)> script) { dialogScripts.push_back(std::move(script)); }
    void runScript(QDialog& dialog) {
        // Counted even when no script is queued. An unexpected dialog fails the test but is still
        // closed.
        ++dialogsRun;
        dialog.show();
        if (dialogScripts.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
        } else {
            // Taken off the queue before it runs, so a dialog the script opens gets the next
            // script.
            const auto script = std::move(dialogScripts.front());
            dialogScripts.pop_front();
            script(dialog);
        }
        // Whatever the script left open is closed, so the window's code can continue.
        if (dialog.isVisible()) dialog.close();
    }

    TestProgramFolder folder;
    WatchedMessages messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<TFrm_login> window;
    std::deque<std::function<void(QDialog&)>> dialogScripts;
    int dialogsRun = 0;
};
