/*
 * The login dialog, built on LoginService. On its first show it opens the system database, ending
 * the program if that fails, and fills in the last operator's code from the saved settings. The
 * grid shows the service's enterprise dataset. Scrolling it, or leaving the code field, runs
 * Edit2Exit, which picks the current enterprise's data file and shows the operator's name. m_quiet
 * counts the scopes in which dataset moves must not trigger this, and m_shown stays false until
 * the first show has succeeded. The new, password and delete buttons use an EnterpriseStore on the
 * system connection and then requery the list. Any close other than accept clears LoginOk.
 */
#include "Unit_login.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "Unit_jg.h"
#include "Unit_mdi.h"
#include "Unit_msgbox.h"
#include "datamodule.h"
#include "datasetmodel.h"
#include "dbmaintenance.h"
#include "enterprises.h"
#include "fixedwidthcolumns.h"
#include "gridbinding.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "operators.h"
#include "silentabort.h"
#include "ui/ui_Unit_login.h"

// Set in the constructor. Being a QPointer, it turns null when the window is destroyed.
QPointer<TFrm_login> Frm_login;

namespace {

const QString loginCaption = QStringLiteral("系统登录");
const QString newCaption = QStringLiteral("新建机构");
const QString passwordCaption = QStringLiteral("密码修改");
const QString deleteCaption = QStringLiteral("分支机构删除");

// Keeps a counter raised for the lifetime of a scope.
struct Raised {
    // The constructor and destructor pair nest, so inner and outer scopes can both hold m_counter
    // above zero.
    explicit Raised(int& counter) : m_counter(counter) { ++m_counter; }
    ~Raised() { --m_counter; }
    int& m_counter;
};

}  // namespace

TFrm_login::TFrm_login(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFrm_login>()) {
    ui->setupUi(this);
    ui->Edit2->setMaxLength(operators::signInCodeLength);
    ui->MaskEdit1->setMaxLength(operators::signInPasswordLength);
    setWindowTitle(applicationTitle());
    Frm_login = this;
    m_service = new login::LoginService(*DataModule1, this);
    // Every child dialog below runs through m_runDialog, which by default runs it modally with
    // exec.
    m_runDialog = [](QDialog& dialog) { dialog.exec(); };

    auto* model = new DataSetModel(m_service->enterprises());
    model->setColumns({{QStringLiteral("nsdjh"), QStringLiteral("纳税登记号")},
                       {QStringLiteral("qymc"), QStringLiteral("企业名称")}});
    bindGridToDataSet(ui->DBGrid1, model);
    fitFixedWidthColumns(ui->DBGrid1, model);

    // The menu owns its item, so the item is found under the menu's name.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ui->N1->setParent(PopupMenu1);
    PopupMenu1->addAction(ui->N1);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(ui->DBGrid1->viewport()->mapToGlobal(at)); });
    connect(ui->N1, &QAction::triggered, this, [this] { runGuarded([&] { N1Click(); }); });

    for (QPushButton* button :
         {ui->RzBitBtn_new, ui->RzBitBtn_changePwd, ui->RzBitBtn_del, ui->RzBitBtn_login, ui->RzBitBtn_close})
        pressOnEnter(button);
    ui->Edit2->installEventFilter(this);
    connect(ui->Edit2, &QLineEdit::returnPressed, this, [this] { ui->MaskEdit1->setFocus(); });
    connect(ui->MaskEdit1, &QLineEdit::returnPressed, ui->RzBitBtn_login, &QPushButton::click);
    // refreshEnterprises and FormShow raise m_quiet, so a requery or locate does not choose an
    // enterprise. The N1 search and grid navigation do.
    connect(m_service->enterprises(), &DataSet::afterScroll, this, [this] {
        if (m_quiet == 0 && m_shown) runGuarded([&] { Edit2Exit(); });
    });

    connect(ui->RzBitBtn_login, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_loginClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_closeClick));
    connect(ui->RzBitBtn_new, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_newClick));
    connect(ui->RzBitBtn_changePwd, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_changePwdClick));
    connect(ui->RzBitBtn_del, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_delClick));
    FormCreate();
}

TFrm_login::~TFrm_login() = default;

void TFrm_login::FormCreate() {
    // Runs from the constructor, so the data is compacted and the templates are upgraded before
    // the window is ever shown.
    CompactAllData();
    dbmaintenance::upgradeTemplates(DataModule1->programFolder());
}

void TFrm_login::CompactAllData() {
    dbmaintenance::compactAllData(DataModule1->programFolder());
}

void TFrm_login::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent also fires when the window is shown again later. m_shown limits FormShow to a
    // single successful run.
    if (m_shown) return;
    runGuarded([&] { FormShow(); });
}

void TFrm_login::FormShow() {
    TDataModule1* dm = DataModule1;
    {
        // Opening the system may move the enterprise dataset; none of those moves may choose an
        // enterprise yet.
        const Raised quiet(m_quiet);
        QString reason;
        switch (m_service->openSystem(&reason)) {
            case login::LoginService::SystemOpen::Ok:
                break;
            case login::LoginService::SystemOpen::ConnectFailed:
                msg::error(loginCaption, QStringLiteral("数据库连接失败"));
                endProgram();
                return;
            case login::LoginService::SystemOpen::UpgradeFailed:
                msg::error(loginCaption, reason);
                endProgram();
                return;
        }
    }
    m_shown = true;
    // LoginTries starts at 1 and is handed to signIn on every attempt, which can answer
    // TooManyTries.
    LoginTries = 1;
    dm->AppPath = dm->programFolder();
    const login::Settings settings = login::readSettings(dm->programFolder());
    // Without a settings file, RegionCode and the code edit are left as they were.
    if (settings.exists) {
        dm->RegionCode = settings.region;
        ui->Edit2->setText(settings.user);
    }
    // With the last operator's code already there, the password is what is left to type.
    (ui->Edit2->text().isEmpty() ? ui->Edit2 : ui->MaskEdit1)->setFocus();
}

bool TFrm_login::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Edit2 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window is leaving the field; a message box or
        // another window taking the focus is not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus leaving while m_quiet is raised, or before the first show has finished, also does
        // not count.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && m_shown && m_quiet == 0)
            runGuarded([&] { Edit2Exit(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_login::keyPressEvent(QKeyEvent* event) {
    // Leaving ends the program, so it goes only through the exit button's question or the title
    // bar; an Escape meant for a field must not end it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrm_login::Edit2Exit() {
    // With no enterprises there is nothing to choose, so this counts as success and signIn gets to
    // report the case.
    if (!m_service->hasEnterprises()) return true;
    // Fails when the current enterprise's data file has a problem. The login button then stops
    // before signIn.
    if (!m_service->chooseCurrentEnterprise()) {
        msg::error(loginCaption, m_service->dataFileProblemText());
        return false;
    }
    // Shows the name of the operator whose code is in Edit2.
    ui->Label3->setText(m_service->operatorName(ui->Edit2->text()));
    return true;
}

void TFrm_login::N1Click() {
    const std::optional<QString> part = MessageService::instance().inputBox(
        QStringLiteral("请输入纳税号"), QStringLiteral("请输入纳税登记号"), {}, false);
    // Cancel or empty input does nothing. A successful locate moves the cursor, and the
    // afterScroll connection then chooses that enterprise.
    if (!part || part->isEmpty()) return;
    m_service->locateContaining(*part);
}

void TFrm_login::RzBitBtn_loginClick() {
    // Run again here so the enterprise under the cursor is the one chosen, even if neither the
    // grid nor the code field triggered it since.
    if (!Edit2Exit()) return;
    const QString code = ui->Edit2->text();
    switch (m_service->signIn(code, ui->MaskEdit1->text(), LoginTries)) {
        case login::SignIn::EmptyCode:
            msg::error(loginCaption, QStringLiteral("用户代码为空"));
            ui->Edit2->setFocus();
            return;
        case login::SignIn::UnknownUser:
            msg::error(loginCaption, QStringLiteral("没有这个用户"));
            ui->Edit2->setFocus();
            return;
        case login::SignIn::WrongPassword:
            msg::error(loginCaption, QStringLiteral("密码不对，请再试一次"));
            ui->MaskEdit1->setFocus();
            return;
        case login::SignIn::TooManyTries:
            msg::error(loginCaption, QStringLiteral("系统结束"));
            endProgram();
            return;
        case login::SignIn::DataFileMissing:
            msg::error(loginCaption, m_service->dataFileProblemText());
            endProgram();
            return;
        case login::SignIn::DataFileDamaged:
            // Another enterprise may still be chosen, or the program left.
            msg::error(loginCaption, m_service->dataFileProblemText());
            return;
        case login::SignIn::RegionFileMissing:
            msg::error(loginCaption, QStringLiteral("找不到区域编码文件"));
            endProgram();
            return;
        case login::SignIn::Ok:
            break;
    }
    // The main window may not exist yet.
    if (frm_mdi) frm_mdi->EnterpriseName = m_service->signedInEnterpriseName();
    // Saves the code so the next FormShow can pre-fill Edit2.
    login::rememberUser(DataModule1->programFolder(), code);
    accept();
}

void TFrm_login::RzBitBtn_closeClick() {
    if (!msg::okCancel(loginCaption, QStringLiteral("是否退出系统"), MsgIcon::Question)) return;
    endProgram();
}

void TFrm_login::endProgram() {
    DataModule1->LoginOk = false;
    // Deferred: this may run inside the first show, where hiding the window at once would leave it
    // half shown.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TFrm_login::done(int result) {
    // Both paths release the service's connections, but only a rejected close clears LoginOk.
    if (result != Accepted) DataModule1->LoginOk = false;
    m_service->closeAll();
    QDialog::done(result);
}

enterprises::EnterpriseStore TFrm_login::store() const {
    // Each call builds a new store on the current system connection.
    return enterprises::EnterpriseStore(*m_service->systemConnection(), DataModule1->programFolder());
}

void TFrm_login::refreshEnterprises(const QString& nsdjh) {
    // An empty nsdjh means only a requery, leaving the cursor where the requery puts it.
    const Raised quiet(m_quiet);
    DataSet* list = m_service->enterprises();
    list->requery();
    if (!nsdjh.isEmpty()) list->locate(QStringLiteral("nsdjh"), nsdjh, true);
}

void TFrm_login::RzBitBtn_newClick() {
    TDataModule1* dm = DataModule1;
    if (!m_service->systemConnection()->isOpen()) return;
    // Cleared before the dialog runs, so leftover values from an earlier registration cannot count
    // as new input.
    dm->NewNsdjh.clear();
    dm->NewQymc.clear();
    {
        // Scoped so the dialog is destroyed, and its done has run, before the results are read.
        Tfrm_new_jg dialog(this);
        m_runDialog(dialog);
    }
    const QString nsdjh = dm->NewNsdjh;
    const QString qymc = dm->NewQymc;
    if (nsdjh.isEmpty()) return;

    enterprises::EnterpriseStore enterprises = store();
    const bool exists = enterprises.exists(nsdjh);
    if (exists && !msg::yesNo(newCaption, QStringLiteral("机构已经存在，将重新注册机构"), MsgIcon::None)) return;

    // The login's own connection may stand on the files a rename moves.
    m_service->closeDataFile();
    // An existing tax id, once confirmed, is re-registered under the new name instead of being
    // created again.
    const enterprises::Outcome outcome = exists ? enterprises.rename(nsdjh, qymc) : enterprises.create(nsdjh, qymc);
    // On failure the list is still refreshed but nothing is located.
    refreshEnterprises(outcome.ok ? nsdjh : QString());
    if (!outcome.ok) {
        msg::error(newCaption, outcome.text);
        return;
    }
    // Only a newly created enterprise gets a success message; re-registering stays silent.
    if (!exists) msg::info(newCaption, QStringLiteral("新增机构成功"));
    ui->Edit2->setFocus();
}

void TFrm_login::RzBitBtn_changePwdClick() {
    if (!m_service->systemConnection()->isOpen()) return;
    const enterprises::EnterpriseStore enterprises = store();
    // PassMode goes in as "edit" and comes back holding the password to store. The callback checks
    // the old password the operator typed.
    PassMode = QStringLiteral("edit");
    {
        Tfrm_msgbox dialog(
            PassMode, [&](const QString& typed) { return enterprises.verifyBranchPassword(typed); }, this);
        m_runDialog(dialog);
        PassMode = dialog.PassMode;
        PassOk = dialog.PassOk;
    }
    // Cancelled, or nothing to store.
    if (!PassOk || PassMode.isEmpty()) return;
    enterprises::EnterpriseStore writer = store();
    if (!writer.changeBranchPassword(PassMode).ok) {
        msg::error(passwordCaption, QStringLiteral("密码修改失败"));
        return;
    }
    // Requerying the branch data must not choose an enterprise.
    const Raised quiet(m_quiet);
    m_service->branch()->requery();
    msg::info(passwordCaption, QStringLiteral("密码修改成功"));
}

void TFrm_login::RzBitBtn_delClick() {
    if (!m_service->hasEnterprises()) return;
    if (!msg::okCancel(QStringLiteral("提示"), QStringLiteral("是否删除此机构 "), MsgIcon::Question)) return;
    // "new" mode has no checking callback, so the password the dialog returns is checked against
    // the branch password here.
    PassMode = QStringLiteral("new");
    {
        Tfrm_msgbox dialog(PassMode, {}, this);
        m_runDialog(dialog);
        PassMode = dialog.PassMode;
        PassOk = dialog.PassOk;
    }
    if (!PassOk) return;
    enterprises::EnterpriseStore enterprises = store();
    if (!enterprises.verifyBranchPassword(PassMode)) {
        msg::error(deleteCaption, QStringLiteral("密码错误"));
        return;
    }
    // Taken from the grid's current row before the data file is closed.
    const QString nsdjh = m_service->enterprises()->text(QStringLiteral("nsdjh"));
    // The files go first, and the login's connection to the data file must not hold it open.
    m_service->closeDataFile();
    const enterprises::Outcome outcome = enterprises.remove(nsdjh);
    refreshEnterprises();
    if (!outcome.ok) {
        msg::error(deleteCaption, outcome.text);
        return;
    }
    msg::info(QStringLiteral("删除分支机构"), QStringLiteral("分支机构已成功删除 "));
    ui->Edit2->setFocus();
}
