#include "Unit_user.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "Unit_mdi.h"
#include "controls.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "gridbinding.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "operators.h"
#include "silentabort.h"

QPointer<Tfrm_user> frm_user;

namespace {
const QString caption = QStringLiteral("提示");
const QString askCaption = QStringLiteral("询问");

enum Page { ListPage, PasswordPage, RightsPage, EditPage };

operators::Actor actor() {
    return {DataModule1->UserCode, DataModule1->IsAdmin};
}

QToolButton* makeToolButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}
}  // namespace

Tfrm_user::Tfrm_user(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_user"));
    setWindowTitle(QStringLiteral("用户管理"));
    frm_user = this;
    ADOQuery_user_list = new DataSet(QStringLiteral("ADOQuery_user_list"), DataModule1->ADOConnection1, this);
    buildControls();
    FormCreate();
}

Tfrm_user::~Tfrm_user() = default;

void Tfrm_user::buildControls() {
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addWidget(buildListPage());
    PageControl1->addWidget(buildPasswordPage());
    PageControl1->addWidget(buildRightsPage());
    PageControl1->addWidget(buildEditPage());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
}

QWidget* Tfrm_user::buildListPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet1"));
    RzToolButton_add = makeToolButton(page, "RzToolButton_add", QStringLiteral("增加用户"));
    RzToolButton_mod = makeToolButton(page, "RzToolButton_mod", QStringLiteral("修改用户"));
    RzToolButton_password = makeToolButton(page, "RzToolButton_password", QStringLiteral("修改密码"));
    RzToolButton_password->setToolTip(QStringLiteral("修改当前登陆用户的密码"));
    RzToolButton_power_set = makeToolButton(page, "RzToolButton_power_set", QStringLiteral("权限设置"));
    RzToolButton_del = makeToolButton(page, "RzToolButton_del", QStringLiteral("删除用户"));
    RzToolButton_close = makeToolButton(page, "RzToolButton_close", QStringLiteral("退出"));

    auto* toolbar = new QHBoxLayout;
    for (QToolButton* button : {RzToolButton_add, RzToolButton_mod, RzToolButton_password, RzToolButton_power_set,
                                RzToolButton_del, RzToolButton_close})
        toolbar->addWidget(button);
    toolbar->addStretch();

    DBGridEh1 = new QTableView(page);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setAlternatingRowColors(true);
    QPalette palette = DBGridEh1->palette();
    palette.setColor(QPalette::AlternateBase, QColor(166, 202, 240));  // sky blue
    DBGridEh1->setPalette(palette);
    DBGridEh1->horizontalHeader()->setSectionsMovable(true);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    QVector<DataSetModel::ColumnSpec> columns{{QStringLiteral("f_user"), QStringLiteral("操作员代码")},
                                              {QStringLiteral("f_name"), QStringLiteral("操作员名称")}};
    QHash<QString, QString> titles;
    for (const operators::RightColumn& right : operators::rightColumns())
        titles.insert(QLatin1String(right.column), QString::fromUtf8(right.title));
    titles.insert(QStringLiteral("f_delAll"), QStringLiteral("是否可删除"));
    for (const char* column : {"f_scan", "f_query", "f_edit", "f_out", "f_in", "f_print", "f_back", "f_sdlr", "f_rest",
                               "f_delAll", "f_sysconf"})
        columns.append({QLatin1String(column), titles.value(QLatin1String(column))});
    auto* model = new DataSetModel(ADOQuery_user_list);
    model->setColumns(columns);
    bindGridToDataSet(DBGridEh1, model);
    addGridFind(DBGridEh1);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(toolbar);
    layout->addWidget(DBGridEh1);

    connect(RzToolButton_add, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_addClick));
    connect(RzToolButton_mod, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_modClick));
    connect(RzToolButton_password, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_passwordClick));
    connect(RzToolButton_power_set, &QToolButton::clicked, this,
            guarded(this, &Tfrm_user::RzToolButton_power_setClick));
    connect(RzToolButton_del, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_delClick));
    connect(RzToolButton_close, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_closeClick));
    return page;
}

QWidget* Tfrm_user::buildPasswordPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet2"));
    GroupBox1 = new QGroupBox(QStringLiteral("修改当前登陆用户密码"), page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Edit_oldpassword = namedEdit(GroupBox1, "Edit_oldpassword");
    Edit_newpassword = namedEdit(GroupBox1, "Edit_newpassword");
    Edit_confirmpassword = namedEdit(GroupBox1, "Edit_confirmpassword");
    auto* fields = new QGridLayout(GroupBox1);
    int row = 0;
    for (auto [edit, label] :
         {std::pair{Edit_oldpassword, namedLabel(GroupBox1, "Label1", QStringLiteral("旧密码"))},
          std::pair{Edit_newpassword, namedLabel(GroupBox1, "Label2", QStringLiteral("新密码"))},
          std::pair{Edit_confirmpassword, namedLabel(GroupBox1, "Label3", QStringLiteral("确认密码"))}}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(15);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row++, 1);
    }

    BitBtn3 = namedButton(this, "BitBtn3", QStringLiteral("确定(&O)"));
    QPushButton* close = namedButton(this, "btn_close", QStringLiteral("退出(&E)"));
    QPushButton* cancel = namedButton(this, "btn_cancle", QStringLiteral("取消(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {BitBtn3, close, cancel}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(BitBtn3, &QPushButton::clicked, this, guarded(this, &Tfrm_user::BitBtn3Click));
    connect(close, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_closeClick));
    connect(cancel, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_cancleClick));
    return page;
}

QWidget* Tfrm_user::buildRightsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet3"));
    GroupBox2 = new QGroupBox(QStringLiteral("权限设置"), page);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* boxes = new QGridLayout(GroupBox2);
    int index = 0;
    for (const operators::RightColumn& right : operators::rightColumns()) {
        auto* box = new QCheckBox(QString::fromUtf8(right.caption), GroupBox2);
        // CheckBox_scan, CheckBox_query, ...
        box->setObjectName(QStringLiteral("CheckBox_") + QLatin1String(right.column).mid(2));
        m_rightBoxes.append(box);
        if (QLatin1String(right.column) == QLatin1String("f_rest")) {
            // The restore right is not set here; its box only carries the stored value through.
            box->setVisible(false);
            continue;
        }
        boxes->addWidget(box, index / 3, index % 3);
        ++index;
    }

    QPushButton* cancel = namedButton(this, "btn_cancle2", QStringLiteral("取消(&C)"));
    Btn_ok = namedButton(this, "Btn_ok", QStringLiteral("确定(&O)"));
    QPushButton* close = namedButton(this, "btn_close2", QStringLiteral("退出(&E)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {cancel, Btn_ok, close}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(Btn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_user::Btn_okClick));
    connect(close, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_closeClick));
    connect(cancel, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_cancleClick));
    return page;
}

QWidget* Tfrm_user::buildEditPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet4"));
    GroupBox3 = new QGroupBox(QStringLiteral("增加新用户"), page);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    Edit_code = namedEdit(GroupBox3, "Edit_code");
    Edit_password = namedEdit(GroupBox3, "Edit_password");
    Edit_password->setEchoMode(QLineEdit::Password);
    Edit_name = namedEdit(GroupBox3, "Edit_name");
    auto* fields = new QGridLayout(GroupBox3);
    fields->addWidget(namedLabel(GroupBox3, "Label4", QStringLiteral("操作员代码")), 0, 0);
    fields->addWidget(Edit_code, 0, 1);
    fields->addWidget(namedLabel(GroupBox3, "Label5", QStringLiteral("密   码")), 1, 0);
    fields->addWidget(Edit_password, 1, 1);
    fields->addWidget(namedLabel(GroupBox3, "Label6", QStringLiteral("操作员名称")), 2, 0);
    fields->addWidget(Edit_name, 2, 1);

    QPushButton* cancel = namedButton(this, "btn_cancle3", QStringLiteral("取消(&C)"));
    BitBtn11 = namedButton(this, "BitBtn11", QStringLiteral("确定(&O)"));
    QPushButton* close = namedButton(this, "btn_close3", QStringLiteral("退出(&E)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {cancel, BitBtn11, close}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(GroupBox3);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(BitBtn11, &QPushButton::clicked, this, guarded(this, &Tfrm_user::BitBtn11Click));
    connect(close, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_closeClick));
    connect(cancel, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_cancleClick));
    return page;
}

void Tfrm_user::FormCreate() {
    PageControl1->setCurrentIndex(ListPage);
    Refresh_user();
}

void Tfrm_user::Refresh_user() {
    ADOQuery_user_list->close();
    ADOQuery_user_list->setQuery(QStringLiteral("qv_user"), {}, QStringLiteral("f_user"));
    ADOQuery_user_list->open();
}

void Tfrm_user::report(const operators::Outcome& outcome) {
    if (!outcome.text.isEmpty()) {
        switch (outcome.icon) {
            case MsgIcon::Information:
                msg::info(caption, outcome.text);
                break;
            case MsgIcon::Warning:
                msg::warning(caption, outcome.text);
                break;
            case MsgIcon::Error:
                msg::error(caption, outcome.text);
                break;
            default:
                msg::bare(caption, outcome.text);
                break;
        }
    }
    if (!outcome.done()) abortSilently();
}

void Tfrm_user::RzToolButton_addClick() {
    report(operators::checkMaintenance(actor()));
    EditMode = QStringLiteral("add");
    GroupBox3->setTitle(QStringLiteral("增加新用户"));
    for (QLineEdit* edit : {Edit_code, Edit_password, Edit_name}) edit->setReadOnly(false);
    PageControl1->setCurrentIndex(EditPage);
}

void Tfrm_user::RzToolButton_modClick() {
    report(operators::checkMaintenance(actor()));
    // Without a current row there is nobody to rename.
    if (!ADOQuery_user_list->isActive() || ADOQuery_user_list->isEmpty()) return;
    EditMode = QStringLiteral("mod");
    GroupBox3->setTitle(QStringLiteral("修改用户名称"));
    Edit_code->setReadOnly(true);
    Edit_password->setReadOnly(true);
    Edit_name->setReadOnly(false);
    Edit_code->setText(ADOQuery_user_list->text(QStringLiteral("f_user")));
    Edit_name->setText(ADOQuery_user_list->text(QStringLiteral("f_name")));
    PageControl1->setCurrentIndex(EditPage);
}

void Tfrm_user::RzToolButton_passwordClick() {
    StoredPassword = operators::storedPassword(*DataModule1->ADOConnection1, DataModule1->UserCode);
    PageControl1->setCurrentIndex(PasswordPage);
}

void Tfrm_user::RzToolButton_power_setClick() {
    if (!ADOQuery_user_list->isActive() || ADOQuery_user_list->isEmpty()) return;
    report(operators::checkRightsChange(actor(), ADOQuery_user_list->text(QStringLiteral("f_user"))));
    const auto& rights = operators::rightColumns();
    for (int i = 0; i < rights.size(); ++i)
        m_rightBoxes.at(i)->setChecked(ADOQuery_user_list->value(QLatin1String(rights.at(i).column)).toBool());
    PageControl1->setCurrentIndex(RightsPage);
}

void Tfrm_user::RzToolButton_delClick() {
    if (!ADOQuery_user_list->isActive() || ADOQuery_user_list->isEmpty()) return;
    const QString code = ADOQuery_user_list->text(QStringLiteral("f_user"));
    const QString name = ADOQuery_user_list->text(QStringLiteral("f_name"));
    report(operators::checkDeletion(actor(), code));
    if (!msg::okCancel(askCaption, QStringLiteral("你确定删除该用户吗？"), MsgIcon::Question, MsgAnswer::Cancel))
        return;
    const operators::Outcome outcome = operators::deleteOperator(*DataModule1->ADOConnection1, actor(), code, name);
    ADOQuery_user_list->requery();
    report(outcome);
}

void Tfrm_user::RzToolButton_closeClick() {
    closeWindow();
}

void Tfrm_user::BitBtn3Click() {
    report(operators::changeOwnPassword(*DataModule1->ADOConnection1, DataModule1->UserCode, StoredPassword,
                                        Edit_oldpassword->text(), Edit_newpassword->text(),
                                        Edit_confirmpassword->text()));
    PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::Btn_okClick() {
    operators::Rights rights;
    const auto& columns = operators::rightColumns();
    for (int i = 0; i < columns.size(); ++i) rights.*columns.at(i).member = m_rightBoxes.at(i)->isChecked();
    report(operators::saveRights(*DataModule1->ADOConnection1, actor(),
                                 ADOQuery_user_list->text(QStringLiteral("f_user")),
                                 ADOQuery_user_list->text(QStringLiteral("f_name")), rights));
    Refresh_user();
    PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::BitBtn11Click() {
    if (EditMode == QLatin1String("mod")) {
        report(operators::renameOperator(*DataModule1->ADOConnection1, actor(), Edit_code->text(), Edit_name->text()));
    } else {
        report(operators::addOperator(*DataModule1->ADOConnection1, actor(), Edit_code->text(), Edit_name->text(),
                                      Edit_password->text()));
    }
    Refresh_user();
    PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::btn_cancleClick() {
    PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::btn_closeClick() {
    Refresh_user();
    closeWindow();
}

void Tfrm_user::closeWindow() {
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_user::closeEvent(QCloseEvent* event) {
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    QWidget::closeEvent(event);
}
