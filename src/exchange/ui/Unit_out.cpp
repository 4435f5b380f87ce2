/*
 * Fills the export window from the data module's dd_dktemp3, shown in a grid through a
 * DataSetModel built from gridColumns. The selection combines the query condition given to the
 * constructor, the period and only-new choice left in the main window by the month dialog, and a
 * mode. exportselection::open fills the set from that selection, and the totals come from the same
 * where clause. The radio buttons switch the mode and enable the matching export button. The three
 * buttons export pending invoices after a type choice, export certified ones, or remove the left
 * package and close.
 */
#include "Unit_out.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "Unit_mdi.h"
#include "Unit_seletype.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "exportrun.h"
#include "gridbinding.h"
#include "invoicegrid.h"
#include "keycert.h"
#include "silentabort.h"
#include "ui/ui_Unit_out.h"

// Set by the constructor; being a QPointer, it becomes null when the window is destroyed.
QPointer<Tfrm_out> frm_out;

namespace {

struct GridColumn {
    const char* field;
    const char* title;
    int width;  // 0: the grid's default, or the content's width (showInvoiceColumns)
};
// The array order is the grid's column order, so the width loop below sets column i from entry i.
const GridColumn gridColumns[] = {
    {"fpdm", "发票代码", 0},   {"fphm", "发票号码", 0},    {"sy", "索引", 0},          {"jgmc", "结果", 0},
    {"kprq", "开票日期", 80},  {"xfdjh", "销方登记号", 0}, {"nsdjh", "纳锐登记号", 0}, {"jhjje", "合计金额", 85},
    {"jhjse", "合计税额", 85}, {"mw", "密文", 100},
};

// The owner of a key file as the main window reads it, so its KeyCertId follows the last read.
QString keyOwner(const QString& path) {
    // Without a main window the owner is read straight from the certificate's common name.
    if (!frm_mdi) return readKeyCertificate(path).commonName;
    frm_mdi->ReadKeyCert(path);
    return frm_mdi->KeyCertId;
}

}  // namespace

Tfrm_out::Tfrm_out(const SqlCondition& queryCondition, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Tfrm_out>()), m_dataSet(DataModule1->dd_dktemp3) {
    ui->setupUi(this);
    frm_out = this;
    m_selection.queryCondition = queryCondition;

    // The model is parented to the window and is destroyed with it.
    auto* model = new DataSetModel(m_dataSet, this);
    QVector<DataSetModel::ColumnSpec> columns;
    for (const GridColumn& column : gridColumns)
        columns.append({QLatin1String(column.field), QString::fromUtf8(column.title)});
    model->setColumns(columns);
    bindGridToDataSet(ui->DBGrid1, model);
    showInvoiceColumns(ui->DBGrid1, model);
    // Fixed widths are set after showInvoiceColumns, so they override its sizing for those
    // columns.
    for (int i = 0; i < int(std::size(gridColumns)); ++i)
        if (gridColumns[i].width > 0) ui->DBGrid1->setColumnWidth(i, gridColumns[i].width);

    connect(ui->RadioButton3, &QRadioButton::clicked, this, guarded(this, &Tfrm_out::RadioButton3Click));
    connect(ui->RadioButton4, &QRadioButton::clicked, this, guarded(this, &Tfrm_out::RadioButton4Click));
    connect(ui->SpeedButton1, &QPushButton::clicked, this, guarded(this, &Tfrm_out::SpeedButton1Click));
    connect(ui->SpeedButton2, &QPushButton::clicked, this, guarded(this, &Tfrm_out::SpeedButton2Click));
    connect(ui->SpeedButton3, &QPushButton::clicked, this, guarded(this, &Tfrm_out::SpeedButton3Click));
    FormCreate();
}

Tfrm_out::~Tfrm_out() = default;

void Tfrm_out::FormCreate() {
    // Closed first, so a failed open leaves the set empty rather than showing an earlier
    // selection.
    m_dataSet->close();
    // A failure of this warning is caught by runGuarded and does not stop the window from opening.
    runGuarded([] { exportselection::warnOfStagedResults(*DataModule1->ADOConnection1); });
    if (frm_mdi) {
        // Without a period from the month dialog the window selects nothing rather than guess one.
        m_selection.period = exportselection::Period::fromTexts(frm_mdi->ExportDateFrom, frm_mdi->ExportDateTo)
                                 .value_or(exportselection::Period{});
        m_selection.onlyNew = frm_mdi->ExportOnlyNew;
    }
    // The window always starts in pending mode.
    m_selection.mode = exportselection::Mode::Pending;
    // A condition that does not fit the statement is shown with the data layer's own message; the
    // window still opens, without invoices and without totals.
    m_opened = runGuarded([this] { exportselection::open(*m_dataSet, m_selection); });
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle + QStringLiteral("   -->数据导出"));
    SumInfo();
}

void Tfrm_out::SumInfo() {
    // Without an open selection the totals keep their previous text.
    if (!m_opened) return;
    const exportselection::Totals totals = exportselection::totals(*DataModule1->ADOConnection1, m_selection.where());
    ui->lbl_sum->setText(totals.countText());
    ui->lbl_je->setText(totals.amountText());
    ui->lbl_se->setText(totals.taxText());
}

void Tfrm_out::RadioButton3Click() {
    switchMode(exportselection::Mode::Pending, ui->RadioButton3->isChecked());
}

void Tfrm_out::RadioButton4Click() {
    switchMode(exportselection::Mode::CertifiedConsistent, ui->RadioButton4->isChecked());
}

void Tfrm_out::switchMode(exportselection::Mode mode, bool selected) {
    m_selection.mode = mode;
    // The mode is kept even when the set never opened, and the set is reopened only when it did.
    if (m_opened) exportselection::open(*m_dataSet, m_selection);
    // Only a checked button changes the export buttons and the totals.
    if (!selected) return;
    const bool pending = mode == exportselection::Mode::Pending;
    ui->SpeedButton1->setEnabled(pending);
    ui->SpeedButton2->setEnabled(!pending);
    SumInfo();
}

void Tfrm_out::SpeedButton1Click() {
    // The type dialog is created once, parented to the top window, and reused; an OutCancel of "1"
    // means it was cancelled.
    if (!frm_seleType) frm_seleType = new Tfrm_seleType(window());
    frm_seleType->exec();
    if (DataModule1->OutCancel == QLatin1String("1")) return;
    // keyOwner goes to the export, so the main window's KeyCertId follows the key file read there.
    exportrun::exportPending(*m_dataSet, exportrun::Context::of(*DataModule1), exportrun::state(), keyOwner);
}

void Tfrm_out::SpeedButton2Click() {
    exportrun::exportCertified(*m_dataSet, exportrun::Context::of(*DataModule1), exportrun::state());
}

void Tfrm_out::SpeedButton3Click() {
    // The left package is removed and the main title restored before the window closes.
    exportrun::removeLeftPackage(exportrun::state());
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    closeWindow();
}

void Tfrm_out::closeWindow() {
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_out::closeEvent(QCloseEvent* event) {
    // The month statistics show the marks just made, also when nothing was exported.
    if (frm_mdi && DataModule1->ADOConnection1->isOpen()) runGuarded([] { frm_mdi->Refresh_sum(); });
    QWidget::closeEvent(event);
}
