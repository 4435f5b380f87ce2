/*
 * Import window for authentication result packages. The grid shows the staging set dd_dkdatain,
 * and the comparison fields show its current row. The operator picks a package format, remembered
 * in set.ini under RZ, imports a zip through importrun, and then confirms or deletes staged rows
 * one at a time. showStagedRows reloads both data sets after each import, confirmation and
 * deletion, and Refresh_data then decides which fields can be edited. Typing sets RowEdited, which
 * importconfirm::confirm receives. A focus-out filter runs each field's exit check, and closing
 * warns while dkdatain still holds rows.
 */
#include "Unit_datain.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "Unit_mdi.h"
#include "clock.h"
#include "correction.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "gridbinding.h"
#include "importconfirm.h"
#include "importrun.h"
#include "inifile.h"
#include "invoicegrid.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "pathutil.h"
#include "silentabort.h"
#include "ui/ui_Unit_datain.h"

// Set by the constructor; it reads null after the window is deleted on close.
QPointer<Tfrm_DataIn> frm_DataIn;

namespace {

const QString importCaption = QStringLiteral("数据导入");

// A new IniFile is opened on each call. FormShow reads and RzRadioGroup1Click writes the same RZ
// key through it.
IniFile setIni() {
    return IniFile(pathutil::withSlash(DataModule1->AppPath) + QStringLiteral("set.ini"));
}

}  // namespace

Tfrm_DataIn::Tfrm_DataIn(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Tfrm_DataIn>()) {
    ui->setupUi(this);
    frm_DataIn = this;
    setAttribute(Qt::WA_DeleteOnClose);

    // The model shows these twelve fields of dd_dkdatain in this order, under the given titles.
    auto* model = new DataSetModel(DataModule1->dd_dkdatain);
    model->setColumns({{QStringLiteral("fpdm"), QStringLiteral("发票代码")},
                       {QStringLiteral("fphm"), QStringLiteral("发票号码")},
                       {QStringLiteral("jgmc"), QStringLiteral("认证结果")},
                       {QStringLiteral("nsdjh"), QStringLiteral("纳税识别号")},
                       {QStringLiteral("xfdjh"), QStringLiteral("销方登记号")},
                       {QStringLiteral("kprq"), QStringLiteral("开票日期")},
                       {QStringLiteral("jhjje"), QStringLiteral("金额总计")},
                       {QStringLiteral("jhjse"), QStringLiteral("税额总计")},
                       {QStringLiteral("mw"), QStringLiteral("密文")},
                       {QStringLiteral("sy"), QStringLiteral("索引")},
                       {QStringLiteral("bb"), QStringLiteral("加密版本号")},
                       {QStringLiteral("rq"), QStringLiteral("日期")}});
    bindGridToDataSet(ui->DBGrid1, model);
    showInvoiceColumns(ui->DBGrid1, model);

    for (QLineEdit* line : {ui->Edit_mw1, ui->Edit_mw2, ui->Edit_mw3, ui->Edit_mw4})
        setKeyFilter(line, FieldKind::CipherLine);
    setKeyFilter(ui->DBfpdm1, FieldKind::Digits, 10);
    setKeyFilter(ui->DBfphm1, FieldKind::Digits, 8);
    setKeyFilter(ui->DBje1, FieldKind::AmountAnyDecimals, 14);
    setKeyFilter(ui->DBse1, FieldKind::AmountAnyDecimals, 13);
    setKeyFilter(ui->DBxfdjh1, FieldKind::CapitalTaxId, 20);
    // Only the operator's typing marks the row edited; the coupling's filling does not.
    for (QLineEdit* field : {ui->Edit_mw1, ui->Edit_mw2, ui->Edit_mw3, ui->Edit_mw4, ui->DBfpdm1, ui->DBfphm1,
                             ui->DBje1, ui->DBse1, ui->DBxfdjh1, ui->edit_kprq})
        connect(field, &QLineEdit::textEdited, this, guarded(this, &Tfrm_DataIn::Edit_mw1Change));

    // Only these six fields take part in the exit checks of eventFilter; the four cipher lines do
    // not.
    for (QLineEdit* field : {ui->DBfpdm1, ui->DBfphm1, ui->DBje1, ui->DBse1, ui->DBxfdjh1, ui->edit_kprq})
        field->installEventFilter(this);

    connect(ui->RadioGroup1Item0, &QRadioButton::clicked, this, guarded(this, &Tfrm_DataIn::RzRadioGroup1Click));
    connect(ui->RadioGroup1Item1, &QRadioButton::clicked, this, guarded(this, &Tfrm_DataIn::RzRadioGroup1Click));
    connect(ui->RzBitBtn1, &QPushButton::clicked, this, guarded(this, &Tfrm_DataIn::RzBitBtn1Click));
    connect(ui->RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_DataIn::RzBitBtn_okClick));
    connect(ui->RzBitBtn_del, &QPushButton::clicked, this, guarded(this, &Tfrm_DataIn::RzBitBtn_delClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_DataIn::RzBitBtn_closeClick));
    // FormCreate loads the staged rows before FormShow restores the remembered format choice.
    runGuarded([this] {
        FormCreate();
        FormShow();
    });
}

Tfrm_DataIn::~Tfrm_DataIn() = default;

void Tfrm_DataIn::FormCreate() {
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle + QStringLiteral("   -->数据导入"));
    showStagedRows();
}

void Tfrm_DataIn::FormShow() {
    // "1" selects the second format and "0" the first. Any other value, including a missing key,
    // leaves the buttons as the form set them.
    const QString chosen = setIni().readString(QStringLiteral("RZ"), QStringLiteral("RZ"));
    if (chosen == QLatin1String("1"))
        ui->RadioGroup1Item1->setChecked(true);
    else if (chosen == QLatin1String("0"))
        ui->RadioGroup1Item0->setChecked(true);
}

// Any state other than the second button checked counts as format 0.
int Tfrm_DataIn::formatIndex() const {
    return ui->RadioGroup1Item1->isChecked() ? 1 : 0;
}

void Tfrm_DataIn::RzRadioGroup1Click() {
    // Writes on every click, even when the choice is unchanged.
    setIni().writeString(QStringLiteral("RZ"), QStringLiteral("RZ"), QString::number(formatIndex()));
}

// Format 1 reads Rz00102 packages and format 0 reads Rz00101.
void Tfrm_DataIn::RzBitBtn1Click() {
    if (formatIndex() != 0)
        DataIn102();
    else
        SpeedButton1Click();
}

void Tfrm_DataIn::SpeedButton1Click() {
    importPackage(importreader::Format::Rz00101);
}

void Tfrm_DataIn::DataIn102() {
    importPackage(importreader::Format::Rz00102);
}

void Tfrm_DataIn::importPackage(importreader::Format format) {
    // Cleared first, so after a cancelled file dialog ImportZipPath is empty rather than the
    // previous package.
    ImportZipPath.clear();
    const QString chosen = MessageService::instance().openFileName(QStringLiteral("请选择一个文件"), QString(),
                                                                   QStringLiteral("ZIP格式文件(*.zip)"));
    if (chosen.isEmpty()) return;
    ImportZipPath = chosen;
    // The hint window is the only sign of life while a large package is read and applied.
    std::unique_ptr<QLabel> hintWindow;
    // The hint is placed on the screen because the label has no parent. A QRect built from two
    // corner points includes both, so this one is 151 x 31.
    const QRect hintPlace(QPoint(600, 65), QPoint(750, 95));
    // Empty text destroys the hint window; any other text creates it once and updates it. Because
    // hintWindow is local, the hint also disappears when an import throws. repaint paints at once,
    // where update would wait for the event loop that this call keeps busy.
    const auto hint = [&hintWindow, &hintPlace](const QString& text) {
        if (text.isEmpty()) {
            hintWindow.reset();
            return;
        }
        if (!hintWindow) {
            hintWindow = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
            hintWindow->setObjectName(QStringLiteral("ProgressHint"));
            hintWindow->setFrameShape(QFrame::Box);
            hintWindow->setAlignment(Qt::AlignCenter);
            hintWindow->setGeometry(hintPlace);
        }
        hintWindow->setText(text);
        // The place was drawn for a smaller font than the program's: the hint grows to its whole text.
        hintWindow->resize(hintWindow->sizeHint().expandedTo(hintPlace.size()));
        hintWindow->show();
        hintWindow->repaint();
    };
    // WriteRizi is passed as the log sink and hint as the progress callback.
    importrun::importPackage(*DataModule1->ADOConnection1, chosen, format, DataModule1->CurNsdjh, WriteRizi, hint);
    showStagedRows();
}

// Reads the staging table again and shows its first row beside its invoice.
void Tfrm_DataIn::showStagedRows() {
    DataSet* staged = DataModule1->dd_dkdatain;
    DataSet* stored = DataModule1->dd_dktemp2;
    // The stored set is requeried before the staged one is reopened or requeried.
    if (stored->isActive()) stored->requery();
    if (staged->isActive())
        staged->requery();
    else
        staged->open();
    // With nothing staged there is no invoice to compare, so the stored set is closed.
    if (staged->isEmpty() && stored->isActive()) stored->close();
    // The coupling fills the comparison on every move; an empty table has none to make.
    if (!staged->isEmpty()) staged->first();
    // Moving to the first row is not an edit by the operator.
    RowEdited = false;
    Refresh_data();
}

void Tfrm_DataIn::Refresh_data() {
    DataSet* staged = DataModule1->dd_dkdatain;
    // Covers both an unopened staging set and an empty one.
    if (!staged->isActive() || staged->isEmpty()) {
        // With no staged row there is no invoice to compare: nothing of one stays in sight.
        for (QLineEdit* field : {ui->Edit_mw1, ui->Edit_mw2, ui->Edit_mw3, ui->Edit_mw4, ui->edit_kprq, ui->DBfpdm1,
                                 ui->DBfphm1, ui->DBje1, ui->DBse1, ui->DBxfdjh1}) {
            field->clear();
            field->setPalette(QPalette());
        }
        ui->Label9->hide();
        ui->GroupBox2->setEnabled(false);
        return;
    }
    ui->GroupBox2->setEnabled(true);
    ui->Label9->show();
    // An automatically passed result only waits for its amounts: what the authority has read
    // from the paper stays as it is.
    const bool open = staged->text(QStringLiteral("jg")) != QLatin1String("00");
    // When jg is "00", the cipher, seller, code, number and date fields are disabled. For any
    // other jg, including an empty one, all ten fields stay editable.
    for (QWidget* field :
         {static_cast<QWidget*>(ui->Edit_mw1), static_cast<QWidget*>(ui->Edit_mw2), static_cast<QWidget*>(ui->Edit_mw3),
          static_cast<QWidget*>(ui->Edit_mw4), static_cast<QWidget*>(ui->DBxfdjh1), static_cast<QWidget*>(ui->DBfpdm1),
          static_cast<QWidget*>(ui->DBfphm1), static_cast<QWidget*>(ui->edit_kprq)})
        field->setEnabled(open);
    ui->DBje1->setEnabled(true);
    ui->DBse1->setEnabled(true);
    // The stored set stays on the invoice shown before when the staged row's is gone; that one's
    // cipher says nothing about this row.
    DataSet* stored = DataModule1->dd_dktemp2;
    // The sy index values are compared case-insensitively.
    const bool storedIsStaged =
        stored->isActive() && !stored->isEmpty() &&
        stored->text(QStringLiteral("sy")).compare(staged->text(QStringLiteral("sy")), Qt::CaseInsensitive) == 0;
    // The cipher lines become read-only only when the stored row belongs to this staged row and
    // correction::cipherKept holds for its mw and hzfw.
    const bool cipherKept = storedIsStaged && correction::cipherKept(stored->text(QStringLiteral("mw")),
                                                                     stored->text(QStringLiteral("hzfw")));
    for (QLineEdit* line : {ui->Edit_mw1, ui->Edit_mw2, ui->Edit_mw3, ui->Edit_mw4}) line->setReadOnly(cipherKept);
}

void Tfrm_DataIn::Edit_mw1Change() {
    RowEdited = true;
}

void Tfrm_DataIn::RzBitBtn_okClick() {
    DataSet* staged = DataModule1->dd_dkdatain;
    invoicecheck::InvoiceFields shown;
    shown.code = ui->DBfpdm1->text();
    shown.number = ui->DBfphm1->text();
    shown.sellerId = ui->DBxfdjh1->text();
    shown.cipher = {ui->Edit_mw1->text(), ui->Edit_mw2->text(), ui->Edit_mw3->text(), ui->Edit_mw4->text()};
    shown.dateText = ui->edit_kprq->text();
    shown.amount = ui->DBje1->text();
    shown.tax = ui->DBse1->text();
    // -1 stands for no current row.
    const qint64 row = staged->isActive() && !staged->isEmpty() ? staged->currentRowId() : -1;
    const importconfirm::Outcome outcome =
        importconfirm::confirm(*DataModule1->ADOConnection1, row, shown, RowEdited, invoicecheck::currentContext(),
                               invoicecheck::dataModuleTables(), SellerIdFailCount);
    using R = importconfirm::Result;
    // The focus moves to the field named by check.focus. SilentAbort then ends the slot through
    // its guarded wrapper.
    if (outcome.result == R::CheckFailed) {
        // The two arrays pair up by index, ten entries each. For example, names[8] Amount belongs
        // to fields[8] DBje1.
        QLineEdit* fields[] = {ui->DBfpdm1,  ui->DBfphm1,  ui->edit_kprq, ui->DBxfdjh1, ui->Edit_mw1,
                               ui->Edit_mw2, ui->Edit_mw3, ui->Edit_mw4,  ui->DBje1,    ui->DBse1};
        const invoicecheck::Field names[] = {invoicecheck::Field::Code,    invoicecheck::Field::Number,
                                             invoicecheck::Field::Date,    invoicecheck::Field::SellerId,
                                             invoicecheck::Field::Cipher1, invoicecheck::Field::Cipher2,
                                             invoicecheck::Field::Cipher3, invoicecheck::Field::Cipher4,
                                             invoicecheck::Field::Amount,  invoicecheck::Field::Tax};
        for (int i = 0; i < 10; ++i)
            if (names[i] == outcome.check.focus) fields[i]->setFocus();
        throw SilentAbort();
    }
    // Only these two results reload the staged rows; any other result leaves the current row on
    // show.
    if (outcome.result == R::Confirmed || outcome.result == R::RepeatedFile) showStagedRows();
}

void Tfrm_DataIn::FormKeyDown() {
    // Nothing in this window hides the delete button again once it is shown.
    ui->RzBitBtn_del->setVisible(true);
}

// The exit checks: a field that fails its check takes the focus back.
bool Tfrm_DataIn::eventFilter(QObject* watched, QEvent* event) {
    // While an exit-check message is open, focus losses are passed on unchecked.
    if (event->type() != QEvent::FocusOut || m_exitCheckShowing) return QWidget::eventFilter(watched, event);
    auto* field = qobject_cast<QLineEdit*>(watched);
    // Only a field the operator can work in is checked; an empty staging table has nothing to check.
    if (!field || !field->isEnabled() || !ui->GroupBox2->isEnabled() || !isVisible())
        return QWidget::eventFilter(watched, event);
    using F = importconfirm::ExitField;
    // Any of the six watched fields not named here is edit_kprq, which is checked as a date.
    const F kind = field == ui->DBfpdm1    ? F::Code
                   : field == ui->DBfphm1  ? F::Number
                   : field == ui->DBxfdjh1 ? F::SellerId
                   : field == ui->DBje1    ? F::Amount
                   : field == ui->DBse1    ? F::Tax
                                           : F::Date;
    // exitRefusal gives a caption and text when the field fails its check; the field then takes
    // the focus back.
    if (const auto refusal = importconfirm::exitRefusal(kind, field->text(), Clock::today())) {
        // The message box takes the focus too; that loss is not checked again.
        m_exitCheckShowing = true;
        msg::error(refusal->caption, refusal->text);
        m_exitCheckShowing = false;
        field->setFocus();
    }
    // Focus-out events are never swallowed here: the base filter's answer is returned either way.
    return QWidget::eventFilter(watched, event);
}

// Keys the focused control does not use come up to the window.
void Tfrm_DataIn::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl+F5 is handled here; every other key goes to QWidget.
    if (event->key() == Qt::Key_F5 && (event->modifiers() & Qt::ControlModifier)) {
        runGuarded([this] { FormKeyDown(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void Tfrm_DataIn::RzBitBtn_delClick() {
    DataSet* staged = DataModule1->dd_dkdatain;
    if (staged->isActive() && !staged->isEmpty()) {
        // Deletes the staged row by its rowid directly in dkdatain, then reloads so the grid and
        // fields follow.
        DataModule1->ADOConnection1->exec(QStringLiteral("DELETE FROM dkdatain WHERE rowid = ?"),
                                          {staged->currentRowId()});
    }
    showStagedRows();
}

void Tfrm_DataIn::RzBitBtn_closeClick() {
    // The comparison fields write nothing until a confirmation, so there is nothing to cancel.
    if (!DataModule1->dd_dktemp->isActive()) DataModule1->dd_dktemp->open();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_DataIn::closeEvent(QCloseEvent* event) {
    runGuarded([&] {
        // The count is taken from the dkdatain table itself, not from the staging data set.
        const bool rowsLeft =
            DataModule1->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM dkdatain")).toInt() > 0;
        // Cancel keeps the window open; OK closes it even with rows left.
        if (rowsLeft && !msg::okCancel(importCaption, QStringLiteral("导入库中还有数据未处理,强烈要求处理完再退出"),
                                       MsgIcon::Information)) {
            event->ignore();
            return;
        }
        if (frm_mdi) {
            frm_mdi->setWindowTitle(frm_mdi->MainTitle);
            // The main window's totals are refreshed only when the close goes ahead.
            frm_mdi->Refresh_sum();
        }
        QWidget::closeEvent(event);
    });
}
