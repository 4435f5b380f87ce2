#include "Unit_login.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "Unit_jg.h"
#include "Unit_mdi.h"
#include "Unit_msgbox.h"
#include "controls.h"
#include "datamodule.h"
#include "datasetmodel.h"
#include "dbmaintenance.h"
#include "enterprises.h"
#include "gridbinding.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "silentabort.h"

QPointer<TFrm_login> Frm_login;

namespace {

const QString loginCaption = QStringLiteral("系统登录");
const QString newCaption = QStringLiteral("新建机构");
const QString passwordCaption = QStringLiteral("密码修改");
const QString deleteCaption = QStringLiteral("分支机构删除");

// Keeps a counter raised for the lifetime of a scope.
struct Raised {
    explicit Raised(int& counter) : m_counter(counter) { ++m_counter; }
    ~Raised() { --m_counter; }
    int& m_counter;
};

}  // namespace

TFrm_login::TFrm_login(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frm_login"));
    Frm_login = this;
    m_service = new login::LoginService(*DataModule1, this);
    m_runDialog = [](QDialog& dialog) { dialog.exec(); };
    buildControls();
    FormCreate();
}

TFrm_login::~TFrm_login() = default;

void TFrm_login::buildControls() {
    setWindowTitle(applicationTitle());
    setModal(true);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto* model = new DataSetModel(m_service->enterprises());
    model->setColumns({{QStringLiteral("nsdjh"), QStringLiteral("纳税登记号")},
                       {QStringLiteral("qymc"), QStringLiteral("企业名称")}});
    bindGridToDataSet(DBGrid1, model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 170);
    DBGrid1->verticalHeader()->hide();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("定位(&L)"));
    N1->setObjectName(QStringLiteral("N1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(DBGrid1->viewport()->mapToGlobal(at)); });
    connect(N1, &QAction::triggered, this, [this] { runGuarded([&] { N1Click(); }); });

    Label1 = namedLabel(this, "Label1", QStringLiteral("用户代码"));
    Label2 = namedLabel(this, "Label2", QStringLiteral("口  令"));
    Label3 = namedLabel(this, "Label3", QString());
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(10);
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setMaxLength(15);
    MaskEdit1->setEchoMode(QLineEdit::Password);
    MaskEdit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // The hint names the built-in operator only; its initial password is in the README, not on screen.
    for (QLineEdit* edit : {Edit2, MaskEdit1}) edit->setToolTip(QStringLiteral("初始用户:admin"));

    RzBitBtn_new = namedButton(this, "RzBitBtn_new", QStringLiteral("新增(&N)"));
    RzBitBtn_changePwd = namedButton(this, "RzBitBtn_changePwd", QStringLiteral("修改密码(&E)"));
    RzBitBtn_del = namedButton(this, "RzBitBtn_del", QStringLiteral("删除(&D)"));
    RzBitBtn_login = namedButton(this, "RzBitBtn_login", QStringLiteral("登陆(&O)"));
    RzBitBtn_close = namedButton(this, "RzBitBtn_close", QStringLiteral("退出(&E)"));

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit2, 0, 1);
    fields->addWidget(Label3, 0, 2);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(MaskEdit1, 1, 1);
    fields->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {RzBitBtn_new, RzBitBtn_changePwd, RzBitBtn_del}) buttons->addWidget(button);
    buttons->addStretch();
    for (QPushButton* button : {RzBitBtn_login, RzBitBtn_close}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setFixedSize(560, 420);

    setTabOrder(Edit2, MaskEdit1);
    setTabOrder(MaskEdit1, RzBitBtn_login);
    Edit2->installEventFilter(this);
    connect(Edit2, &QLineEdit::returnPressed, this, [this] { MaskEdit1->setFocus(); });
    connect(MaskEdit1, &QLineEdit::returnPressed, RzBitBtn_login, &QPushButton::click);
    connect(m_service->enterprises(), &DataSet::afterScroll, this, [this] {
        if (m_quiet == 0 && m_shown) runGuarded([&] { Edit2Exit(); });
    });

    connect(RzBitBtn_login, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_loginClick));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_closeClick));
    connect(RzBitBtn_new, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_newClick));
    connect(RzBitBtn_changePwd, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_changePwdClick));
    connect(RzBitBtn_del, &QPushButton::clicked, this, guarded(this, &TFrm_login::RzBitBtn_delClick));
}

void TFrm_login::FormCreate() {
    CompactAllData();
    dbmaintenance::upgradeTemplates(DataModule1->programFolder());
}

void TFrm_login::CompactAllData() {
    dbmaintenance::compactAllData(DataModule1->programFolder());
}

void TFrm_login::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_shown) return;
    runGuarded([&] { FormShow(); });
}

void TFrm_login::FormShow() {
    TDataModule1* dm = DataModule1;
    {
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
    LoginTries = 1;
    dm->AppPath = dm->programFolder();
    const login::Settings settings = login::readSettings(dm->programFolder());
    if (settings.exists) {
        dm->RegionCode = settings.region;
        Edit2->setText(settings.user);
    }
    // With the last operator's code already there, the password is what is left to type.
    (Edit2->text().isEmpty() ? Edit2 : MaskEdit1)->setFocus();
}

bool TFrm_login::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit2 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window is leaving the field; a message box or
        // another window taking the focus is not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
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
    if (!m_service->hasEnterprises()) return true;
    if (!m_service->chooseCurrentEnterprise()) {
        msg::error(loginCaption, m_service->dataFileMissingText());
        return false;
    }
    Label3->setText(m_service->operatorName(Edit2->text()));
    return true;
}

void TFrm_login::N1Click() {
    const std::optional<QString> part = MessageService::instance().inputBox(
        QStringLiteral("请输入纳税号"), QStringLiteral("请输入纳税登记号"), {}, false);
    if (!part || part->isEmpty()) return;
    m_service->locateContaining(*part);
}

void TFrm_login::RzBitBtn_loginClick() {
    if (!Edit2Exit()) return;
    const QString code = Edit2->text();
    switch (m_service->signIn(code, MaskEdit1->text(), LoginTries)) {
        case login::SignIn::EmptyCode:
            msg::error(loginCaption, QStringLiteral("用户代码为空"));
            Edit2->setFocus();
            return;
        case login::SignIn::UnknownUser:
            msg::error(loginCaption, QStringLiteral("没有这个用户"));
            Edit2->setFocus();
            return;
        case login::SignIn::WrongPassword:
            msg::error(loginCaption, QStringLiteral("密码不对，请再试一次"));
            MaskEdit1->setFocus();
            return;
        case login::SignIn::TooManyTries:
            msg::error(loginCaption, QStringLiteral("系统结束"));
            endProgram();
            return;
        case login::SignIn::DataFileMissing:
            msg::error(loginCaption, m_service->dataFileMissingText());
            endProgram();
            return;
        case login::SignIn::RegionFileMissing:
            msg::error(loginCaption, QStringLiteral("找不到区域编码文件"));
            endProgram();
            return;
        case login::SignIn::Ok:
            break;
    }
    if (frm_mdi) frm_mdi->EnterpriseName = m_service->signedInEnterpriseName();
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
    if (result != Accepted) DataModule1->LoginOk = false;
    m_service->closeAll();
    QDialog::done(result);
}

enterprises::EnterpriseStore TFrm_login::store() const {
    return enterprises::EnterpriseStore(*m_service->systemConnection(), DataModule1->programFolder());
}

void TFrm_login::refreshEnterprises(const QString& nsdjh) {
    const Raised quiet(m_quiet);
    DataSet* list = m_service->enterprises();
    list->requery();
    if (!nsdjh.isEmpty()) list->locate(QStringLiteral("nsdjh"), nsdjh, true);
}

void TFrm_login::RzBitBtn_newClick() {
    TDataModule1* dm = DataModule1;
    if (!m_service->systemConnection()->isOpen()) return;
    dm->NewNsdjh.clear();
    dm->NewQymc.clear();
    {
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
    const enterprises::Outcome outcome = exists ? enterprises.rename(nsdjh, qymc) : enterprises.create(nsdjh, qymc);
    refreshEnterprises(outcome.ok ? nsdjh : QString());
    if (!outcome.ok) {
        msg::error(newCaption, outcome.text);
        return;
    }
    if (!exists) msg::info(newCaption, QStringLiteral("新增机构成功"));
    Edit2->setFocus();
}

void TFrm_login::RzBitBtn_changePwdClick() {
    if (!m_service->systemConnection()->isOpen()) return;
    const enterprises::EnterpriseStore enterprises = store();
    PassMode = QStringLiteral("edit");
    {
        Tfrm_msgbox dialog(
            PassMode, [&](const QString& typed) { return enterprises.verifyBranchPassword(typed); }, this);
        m_runDialog(dialog);
        PassMode = dialog.PassMode;
        PassOk = dialog.PassOk;
    }
    if (!PassOk || PassMode.isEmpty()) return;
    enterprises::EnterpriseStore writer = store();
    if (!writer.changeBranchPassword(PassMode).ok) {
        msg::error(passwordCaption, QStringLiteral("密码修改失败"));
        return;
    }
    const Raised quiet(m_quiet);
    m_service->branch()->requery();
    msg::info(passwordCaption, QStringLiteral("密码修改成功"));
}

void TFrm_login::RzBitBtn_delClick() {
    if (!m_service->hasEnterprises()) return;
    if (!msg::okCancel(QStringLiteral("提示"), QStringLiteral("是否删除此机构 "), MsgIcon::Question)) return;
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
    Edit2->setFocus();
}
