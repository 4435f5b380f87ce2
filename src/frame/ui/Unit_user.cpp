/*
 * An operator management window built as one stacked page control with four pages: the operator
 * list, a page for changing one's own password, a rights page of check boxes, and an add or rename
 * page. Toolbar buttons check permissions through operators functions, fill the target page and
 * switch to it. Each page's OK button calls the matching operators function, reloads the list and
 * returns to the list page. Every result goes through report(), which shows any message and
 * abandons the rest of the handler when the outcome is not done. EditMode and StoredPassword carry
 * state from the click that opens a page to the OK click on it.
 */
#include "Unit_user.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include "Unit_mdi.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "gridbinding.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "operators.h"
#include "silentabort.h"
#include "ui/ui_Unit_user.h"

// Set by the constructor; as a QPointer it reads null after the window is destroyed.
QPointer<Tfrm_user> frm_user;

namespace {
const QString caption = QStringLiteral("提示");
const QString askCaption = QStringLiteral("询问");

// Used directly as page indexes, so the order must match the pages of PageControl1.
enum Page { ListPage, PasswordPage, RightsPage, EditPage };

operators::Actor actor() {
    // The signed-in operator's code and admin flag, read fresh on every call.
    return {DataModule1->UserCode, DataModule1->IsAdmin};
}

}  // namespace

Tfrm_user::Tfrm_user(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Tfrm_user>()) {
    ui->setupUi(this);
    frm_user = this;
    ADOQuery_user_list = new DataSet(QStringLiteral("ADOQuery_user_list"), DataModule1->ADOConnection1, this);
    setUpGrid();
    setUpRightBoxes();
    for (QPushButton* button : {ui->BitBtn3, ui->btn_close, ui->btn_cancle, ui->btn_cancle2, ui->Btn_ok, ui->btn_close2,
                                ui->btn_cancle3, ui->BitBtn11, ui->btn_close3})
        pressOnEnter(button);

    connect(ui->RzToolButton_add, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_addClick));
    connect(ui->RzToolButton_mod, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_modClick));
    connect(ui->RzToolButton_password, &QToolButton::clicked, this,
            guarded(this, &Tfrm_user::RzToolButton_passwordClick));
    connect(ui->RzToolButton_power_set, &QToolButton::clicked, this,
            guarded(this, &Tfrm_user::RzToolButton_power_setClick));
    connect(ui->RzToolButton_del, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_delClick));
    connect(ui->RzToolButton_close, &QToolButton::clicked, this, guarded(this, &Tfrm_user::RzToolButton_closeClick));
    connect(ui->BitBtn3, &QPushButton::clicked, this, guarded(this, &Tfrm_user::BitBtn3Click));
    connect(ui->Btn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_user::Btn_okClick));
    connect(ui->BitBtn11, &QPushButton::clicked, this, guarded(this, &Tfrm_user::BitBtn11Click));
    for (QPushButton* close : {ui->btn_close, ui->btn_close2, ui->btn_close3})
        connect(close, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_closeClick));
    for (QPushButton* cancel : {ui->btn_cancle, ui->btn_cancle2, ui->btn_cancle3})
        connect(cancel, &QPushButton::clicked, this, guarded(this, &Tfrm_user::btn_cancleClick));
    FormCreate();
}

Tfrm_user::~Tfrm_user() = default;

void Tfrm_user::setUpGrid() {
    QTableView* grid = ui->DBGridEh1;
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The grid shows code and name, then the rights columns in the fixed order below, titled from
    // the rights table.
    QVector<DataSetModel::ColumnSpec> columns{{QStringLiteral("f_user"), QStringLiteral("操作员代码")},
                                              {QStringLiteral("f_name"), QStringLiteral("操作员名称")}};
    QHash<QString, QString> titles;
    for (const operators::RightColumn& right : operators::rightColumns())
        titles.insert(QLatin1String(right.column), QString::fromUtf8(right.title));
    // Inserted after the table's titles, so it replaces any title the table gives f_delAll; a
    // column missing from both gets an empty title.
    titles.insert(QStringLiteral("f_delAll"), QStringLiteral("是否可删除"));
    for (const char* column : {"f_scan", "f_query", "f_edit", "f_out", "f_in", "f_print", "f_back", "f_sdlr", "f_rest",
                               "f_delAll", "f_sysconf"})
        columns.append({QLatin1String(column), titles.value(QLatin1String(column))});
    auto* model = new DataSetModel(ADOQuery_user_list);
    model->setColumns(columns);
    bindGridToDataSet(grid, model);
    addGridFind(grid);
}

// The boxes follow the operators' rights table, which names and orders them.
void Tfrm_user::setUpRightBoxes() {
    int index = 0;
    for (const operators::RightColumn& right : operators::rightColumns()) {
        auto* box = new QCheckBox(QString::fromUtf8(right.caption), ui->GroupBox2);
        // CheckBox_scan, CheckBox_query, ...
        box->setObjectName(QStringLiteral("CheckBox_") + QLatin1String(right.column).mid(2));
        // Every right gets a box, hidden ones included, so box i matches rightColumns() entry i.
        // The rights page and Btn_okClick both rely on that.
        m_rightBoxes.append(box);
        if (QLatin1String(right.column) == QLatin1String("f_rest")) {
            // The restore right is not set here; its box only carries the stored value through.
            box->setVisible(false);
            continue;
        }
        // index counts only visible boxes, three to a row; the fifth visible box (index 4) goes to
        // row 1, column 1.
        ui->rightsGrid->addWidget(box, index / 3, index % 3);
        ++index;
    }
}

void Tfrm_user::FormCreate() {
    ui->PageControl1->setCurrentIndex(ListPage);
    Refresh_user();
}

void Tfrm_user::Refresh_user() {
    // Closed first so the open below runs the query again instead of keeping the old rows.
    ADOQuery_user_list->close();
    ADOQuery_user_list->setQuery(QStringLiteral("qv_user"), {}, QStringLiteral("f_user"));
    ADOQuery_user_list->open();
}

void Tfrm_user::report(const operators::Outcome& outcome) {
    // Empty text shows nothing, but a failed outcome still stops the handler.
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
    // Code after a report() call in any handler runs only for a done outcome.
    if (!outcome.done()) abortSilently();
}

void Tfrm_user::RzToolButton_addClick() {
    // A refusal stops here, before the page changes.
    report(operators::checkMaintenance(actor()));
    // Read by BitBtn11Click to choose between adding and renaming.
    EditMode = QStringLiteral("add");
    ui->GroupBox3->setTitle(QStringLiteral("增加新用户"));
    for (QLineEdit* edit : {ui->Edit_code, ui->Edit_password, ui->Edit_name}) edit->setReadOnly(false);
    // No longer than the sign-in takes them, or the new operator could never sign in.
    ui->Edit_code->setMaxLength(operators::signInCodeLength);
    // The password field is limited to the sign-in length for the same reason.
    ui->Edit_password->setMaxLength(operators::signInPasswordLength);
    ui->PageControl1->setCurrentIndex(EditPage);
}

void Tfrm_user::RzToolButton_modClick() {
    report(operators::checkMaintenance(actor()));
    // Without a current row there is nobody to rename.
    if (!ADOQuery_user_list->isActive() || ADOQuery_user_list->isEmpty()) return;
    EditMode = QStringLiteral("mod");
    ui->GroupBox3->setTitle(QStringLiteral("修改用户名称"));
    // Code and password are fixed during a rename; only the name can change.
    ui->Edit_code->setReadOnly(true);
    ui->Edit_password->setReadOnly(true);
    ui->Edit_name->setReadOnly(false);
    // An operator registered earlier under a longer code is renamed under his whole code.
    ui->Edit_code->setMaxLength(32767);
    ui->Edit_code->setText(ADOQuery_user_list->text(QStringLiteral("f_user")));
    ui->Edit_name->setText(ADOQuery_user_list->text(QStringLiteral("f_name")));
    ui->PageControl1->setCurrentIndex(EditPage);
}

void Tfrm_user::RzToolButton_passwordClick() {
    // Read when the page opens and compared when BitBtn3 is clicked.
    StoredPassword = operators::storedPassword(*DataModule1->ADOConnection1, DataModule1->UserCode);
    ui->PageControl1->setCurrentIndex(PasswordPage);
}

void Tfrm_user::RzToolButton_power_setClick() {
    if (!ADOQuery_user_list->isActive() || ADOQuery_user_list->isEmpty()) return;
    // The permission check runs before the boxes are loaded, so a refusal leaves them as they
    // were.
    report(operators::checkRightsChange(actor(), ADOQuery_user_list->text(QStringLiteral("f_user"))));
    const auto& rights = operators::rightColumns();
    // The hidden f_rest box is loaded too, so its stored value is saved back unchanged.
    for (int i = 0; i < rights.size(); ++i)
        m_rightBoxes.at(i)->setChecked(ADOQuery_user_list->value(QLatin1String(rights.at(i).column)).toBool());
    ui->PageControl1->setCurrentIndex(RightsPage);
}

void Tfrm_user::RzToolButton_delClick() {
    if (!ADOQuery_user_list->isActive() || ADOQuery_user_list->isEmpty()) return;
    const QString code = ADOQuery_user_list->text(QStringLiteral("f_user"));
    const QString name = ADOQuery_user_list->text(QStringLiteral("f_name"));
    report(operators::checkDeletion(actor(), code));
    // Cancel is the default answer; declining returns without any message.
    if (!msg::okCancel(askCaption, QStringLiteral("你确定删除该用户吗？"), MsgIcon::Question, MsgAnswer::Cancel))
        return;
    const operators::Outcome outcome = operators::deleteOperator(*DataModule1->ADOConnection1, actor(), code, name);
    // Requeried before report(), because report() may abandon the handler and the list must show
    // the deletion either way.
    ADOQuery_user_list->requery();
    report(outcome);
}

void Tfrm_user::RzToolButton_closeClick() {
    closeWindow();
}

void Tfrm_user::BitBtn3Click() {
    // A refused change stops in report(), so the password page stays open for another try.
    report(operators::changeOwnPassword(*DataModule1->ADOConnection1, DataModule1->UserCode, StoredPassword,
                                        ui->Edit_oldpassword->text(), ui->Edit_newpassword->text(),
                                        ui->Edit_confirmpassword->text()));
    ui->PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::Btn_okClick() {
    operators::Rights rights;
    const auto& columns = operators::rightColumns();
    // Each box sets the Rights member named by its table entry, through the pointer to member.
    for (int i = 0; i < columns.size(); ++i) rights.*columns.at(i).member = m_rightBoxes.at(i)->isChecked();
    // Saves the rights of the operator in the list's current row.
    report(operators::saveRights(*DataModule1->ADOConnection1, actor(),
                                 ADOQuery_user_list->text(QStringLiteral("f_user")),
                                 ADOQuery_user_list->text(QStringLiteral("f_name")), rights));
    Refresh_user();
    ui->PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::BitBtn11Click() {
    // Any EditMode other than "mod", including empty, adds a new operator.
    if (EditMode == QLatin1String("mod")) {
        report(operators::renameOperator(*DataModule1->ADOConnection1, actor(), ui->Edit_code->text(),
                                         ui->Edit_name->text()));
    } else {
        report(operators::addOperator(*DataModule1->ADOConnection1, actor(), ui->Edit_code->text(),
                                      ui->Edit_name->text(), ui->Edit_password->text()));
    }
    Refresh_user();
    ui->PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::btn_cancleClick() {
    // Returns to the list without reloading it.
    ui->PageControl1->setCurrentIndex(ListPage);
}

void Tfrm_user::btn_closeClick() {
    // The list is reloaded before the window closes.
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
    // Runs however the window closes, so the main window always gets its plain title back.
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    QWidget::closeEvent(event);
}
