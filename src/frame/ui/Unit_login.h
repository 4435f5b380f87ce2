#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

#include "loginservice.h"

class QMenu;

namespace Ui {
class TFrm_login;
}

namespace enterprises {
class EnterpriseStore;
}

// The sign-in window: the enterprise to work on, the operator and the password; also registers,
// renames and deletes enterprises and changes the branch-management password. Shown once, modally,
// by the main window, which then reads DataModule1->LoginOk.
class TFrm_login : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_login(QWidget* parent = nullptr);
    ~TFrm_login() override;

    int LoginTries = 1;
    QString PassMode;
    bool PassOk = false;

    // How the sub-dialogs (new enterprise, password) are run; exec() unless replaced. Tests replace
    // it to fill in and press a dialog without a nested event loop.
    using DialogRunner = std::function<void(QDialog&)>;
    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    login::LoginService& service() { return *m_service; }

    // Handlers.
    void FormCreate();
    void FormShow();
    bool Edit2Exit();  // false when the enterprise's data file cannot be opened
    void N1Click();
    void RzBitBtn_loginClick();
    void RzBitBtn_closeClick();
    void RzBitBtn_newClick();
    void RzBitBtn_changePwdClick();
    void RzBitBtn_delClick();

    void CompactAllData();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Ends the program: LoginOk stays false and the window closes once the current handler returns.
    void endProgram();
    enterprises::EnterpriseStore store() const;
    // Re-reads the enterprises after a change and moves to nsdjh (when given), without treating the
    // moves as the operator's choice.
    void refreshEnterprises(const QString& nsdjh = {});

    login::LoginService* m_service;
    DialogRunner m_runDialog;
    bool m_shown = false;
    int m_quiet = 0;  // > 0 while the window itself moves the enterprise list

    const std::unique_ptr<Ui::TFrm_login> ui;
    QMenu* PopupMenu1;
};

extern QPointer<TFrm_login> Frm_login;
