/*
 * Print preview window that builds reports, shows them, prints them and exports to Excel. The
 * constructor builds the zoom and settings menus and connects every toolbar button and menu item
 * through guarded or runGuarded wrappers. Both report buttons go through prepare, which builds a
 * PreparedReport, sizes m_printer's page to the report and hands the shared report to the
 * ReportView. The dialogs act on m_printer, and showPrinterPaper then brings the view's paper back
 * in step with the printer. Excel export uses the main window's last query condition and does not
 * touch the report on show.
 */
#include "MyPreview.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

#include "Unit_mdi.h"
#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "dberror.h"
#include "excelexport.h"
#include "messageservice.h"
#include "printreports.h"
#include "reportpainter.h"
#include "reportview.h"
#include "silentabort.h"
#include "ui/ui_MyPreview.h"

// Set by the constructor. Being a QPointer, it reads null once the window is destroyed.
QPointer<TFrmMyPreview> FrmMyPreview;

namespace {

const QString printCaption = QStringLiteral("打印设置");

QString formsFolder() {
    // No separator is inserted here, so this names a subfolder only when AppPath already ends in
    // one.
    return DataModule1->AppPath + QStringLiteral("forms");
}

// Both report builders receive this same pair of the data module's current values.
report::Enterprise signedInEnterprise() {
    return {DataModule1->CurNsdjh, DataModule1->CurQymc};
}

}  // namespace

TFrmMyPreview::TFrmMyPreview(QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TFrmMyPreview>()),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_report(std::make_shared<const report::PreparedReport>()) {
    ui->setupUi(this);
    FrmMyPreview = this;
    // With a full-page printer the painter's origin is the paper corner. Together with the zero
    // margins set in prepare, report coordinates therefore map onto the whole sheet.
    m_printer->setFullPage(true);
    frPreview1 = new ReportView(ui->Panel_preview);
    frPreview1->setObjectName(QStringLiteral("frPreview1"));
    frPreview1->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->previewLayout->addWidget(frPreview1);

    m_zoomMenu = new QMenu(this);
    m_zoomMenu->setObjectName(QStringLiteral("PopupMenu1"));
    auto* zoomGroup = new QActionGroup(this);
    // Each entry pairs an action's object name with its zoom. For example, {"N751", 75} yields the
    // item "75%", which calls setZoom(0.75).
    const struct {
        const char* name;
        int percent;
    } percentages[] = {{"N2001", 200}, {"N1501", 150}, {"N1001", 100}, {"N751", 75},
                       {"N501", 50},   {"N251", 25},   {"N101", 10}};
    for (const auto& p : percentages) {
        QAction* item = addZoomItem(p.name, QString::number(p.percent) + QLatin1Char('%'));
        zoomGroup->addAction(item);
        const int percent = p.percent;
        // percent is captured by value because the loop's p does not outlive the constructor.
        connect(item, &QAction::triggered, this, [this, percent] { runGuarded([&] { zoomClick(percent); }); });
        // Checking 100% matches the setZoom(1.0) that FormCreate applies.
        if (percent == 100) item->setChecked(true);
    }
    m_zoomMenu->addSeparator();
    QAction* pageWidth = addZoomItem("NPageW", QStringLiteral("页宽"));
    QAction* wholePage = addZoomItem("None", QStringLiteral("整页显示"));
    QAction* twoPages = addZoomItem("NTwo", QStringLiteral("双页显示"));
    // All ten zoom items share one exclusive action group, so checking one unchecks whichever was
    // checked before.
    for (QAction* item : {pageWidth, wholePage, twoPages}) zoomGroup->addAction(item);
    connect(pageWidth, &QAction::triggered, this, guarded(this, &TFrmMyPreview::NPageWClick));
    connect(wholePage, &QAction::triggered, this, guarded(this, &TFrmMyPreview::NoneClick));
    connect(twoPages, &QAction::triggered, this, guarded(this, &TFrmMyPreview::NTwoClick));
    ui->RzToolButton_zoom->setMenu(m_zoomMenu);
    connect(frPreview1, &QWidget::customContextMenuRequested, this,
            // A right click lands on the viewport, and the position comes in the viewport's terms.
            [this](const QPoint& at) { m_zoomMenu->popup(frPreview1->viewport()->mapToGlobal(at)); });

    m_settingsMenu = new QMenu(this);
    m_settingsMenu->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* printerSetup = m_settingsMenu->addAction(QStringLiteral("打印机设置"));
    printerSetup->setObjectName(QStringLiteral("NPrintsetup"));
    QAction* pageSetup = m_settingsMenu->addAction(QStringLiteral("页面设置"));
    pageSetup->setObjectName(QStringLiteral("Nshow"));
    connect(printerSetup, &QAction::triggered, this, guarded(this, &TFrmMyPreview::NPrintsetupClick));
    connect(pageSetup, &QAction::triggered, this, guarded(this, &TFrmMyPreview::NshowClick));
    ui->RzToolButton_set->setMenu(m_settingsMenu);

    connect(ui->RzToolButton_print, &QToolButton::clicked, this,
            guarded(this, &TFrmMyPreview::RzToolButton_printClick));
    connect(ui->RzToolButton_prev, &QToolButton::clicked, this, guarded(this, &TFrmMyPreview::RzToolButton_prevClick));
    connect(ui->RzToolButton_next, &QToolButton::clicked, this, guarded(this, &TFrmMyPreview::RzToolButton_nextClick));
    connect(ui->RzToolButton_report1, &QToolButton::clicked, this,
            guarded(this, &TFrmMyPreview::RzToolButton_report1Click));
    connect(ui->RzToolButton_report2, &QToolButton::clicked, this,
            guarded(this, &TFrmMyPreview::RzToolButton_report2Click));
    connect(ui->RzToolButton_excel, &QToolButton::clicked, this,
            guarded(this, &TFrmMyPreview::RzToolButton_excelClick));
    connect(ui->RzToolButton_close, &QToolButton::clicked, this,
            guarded(this, &TFrmMyPreview::RzToolButton_closeClick));

    // This is the default printer question; setPrinterQuestion replaces it.
    m_askPrinter = [this](QPrinter* printer) {
        QPrintDialog dialog(printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    FormCreate();
}

TFrmMyPreview::~TFrmMyPreview() = default;

QAction* TFrmMyPreview::addZoomItem(const char* name, const QString& text) {
    QAction* item = m_zoomMenu->addAction(text);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(true);
    return item;
}

void TFrmMyPreview::FormCreate() {
    frPreview1->setZoom(1.0);
}

// Uses the full paper rect in millimetres, margins included. For A4 portrait that is 210 x 297.
void TFrmMyPreview::showPrinterPaper() {
    // The pages show on the paper they will be printed on, which 页面设置 may have changed.
    frPreview1->setPaperSize(m_printer->pageLayout().fullRect(QPageLayout::Millimeter).size());
}

// The pressed button is disabled and the other enabled, so only the report not on show can be
// asked for next. Close and the main window's tool panel stay off while build runs. They come back
// afterwards, whether build succeeded or threw one of the three caught exception kinds.
void TFrmMyPreview::prepare(QToolButton* pressed, QToolButton* other,
                            const std::function<report::PreparedReport()>& build) {
    pressed->setEnabled(false);
    other->setEnabled(true);
    ui->RzToolButton_close->setEnabled(false);
    if (frm_mdi) frm_mdi->setToolPanelEnabled(false);
    // The report shown is the one just asked for or nothing: a failed preparation never leaves the
    // previous report on screen as if it were the new one.
    m_report = std::make_shared<const report::PreparedReport>();
    // The view gets the empty report before build runs, so it shows nothing during a long build.
    frPreview1->setReport(m_report);
    QString failure;
    try {
        // m_report is replaced only when build returns. After any caught failure it stays the
        // empty report set just above.
        m_report = std::make_shared<const report::PreparedReport>(build());
    } catch (const report::ReportError& e) {
        failure = e.text();
    } catch (const DbError& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        // Whatever went wrong, the buttons and the tool panel come back below.
        failure = QString::fromLocal8Bit(e.what());
    }
    // A new report starts on its template's paper; 页面设置 may change it until the next one.
    if (!m_report->isEmpty())
        m_printer->setPageLayout(
            QPageLayout(QPageSize(QSizeF(m_report->pageWidth(), m_report->pageHeight()), QPageSize::Millimeter),
                        QPageLayout::Portrait, QMarginsF()));
    // This runs after a failure too. The view then shows whatever paper the printer last had.
    showPrinterPaper();
    // The view lays out only the pages in sight: a long list shows its first sheet at once.
    frPreview1->setReport(m_report);
    ui->RzToolButton_close->setEnabled(true);
    if (frm_mdi) frm_mdi->setToolPanelEnabled(true);
    // The error is shown only after the buttons and tool panel are usable again.
    if (!failure.isEmpty()) msg::error(QStringLiteral("打印预览"), failure);
}

void TFrmMyPreview::RzToolButton_report1Click() {
    FReportShow();
}

void TFrmMyPreview::FReportShow() {
    prepare(ui->RzToolButton_report1, ui->RzToolButton_report2, [] {
        // The report reads dd_dktemp's own table, where clause and order. It therefore lists the
        // rows that set holds, and falls back to dktemp when the set names no table.
        const DataSet& shown = *DataModule1->dd_dktemp;
        const QString table = shown.table().isEmpty() ? QStringLiteral("dktemp") : shown.table();
        return report::prepareCertificationReport(formsFolder(), *DataModule1->ADOConnection1, table, shown.where(),
                                                  shown.orderBy(), signedInEnterprise());
    });
}

void TFrmMyPreview::RzToolButton_report2Click() {
    FReport2Show();
}

void TFrmMyPreview::FReport2Show() {
    // condition is a local copy and the lambda captures it by reference. That is valid because
    // prepare calls build before this function returns. Without a main window, the default
    // condition is used.
    const SqlCondition condition = frm_mdi ? frm_mdi->QueryCondition : SqlCondition{};
    prepare(ui->RzToolButton_report2, ui->RzToolButton_report1, [&condition] {
        return report::prepareDeductionList(formsFolder(), *DataModule1->ADOConnection1, condition,
                                            signedInEnterprise(), Clock::today());
    });
}

void TFrmMyPreview::RzToolButton_excelClick() {
    const SqlCondition condition = frm_mdi ? frm_mdi->QueryCondition : SqlCondition{};
    // This uses the same main-window condition as 打印抵扣联报表, independent of the report on show.
    query::exportToExcel(*DataModule1->ADOConnection1, condition, QString(), QString());
}

void TFrmMyPreview::RzToolButton_printClick() {
    // Nothing prints before the first report or after one that failed to prepare.
    if (m_report->isEmpty()) return;
    QPrinter* target = printer();
    // Returns silently when there is no printer or the operator cancels the question.
    if (!target || !m_askPrinter(target)) return;
    if (!report::paintReport(*target, *m_report))
        msg::info(printCaption, QStringLiteral("打印机没有安装或打印不正确，请检查"));
}

void TFrmMyPreview::RzToolButton_prevClick() {
    frPreview1->previousPage();
}

void TFrmMyPreview::RzToolButton_nextClick() {
    frPreview1->nextPage();
}

void TFrmMyPreview::zoomClick(int percent) {
    frPreview1->setZoom(percent / 100.0);
}

void TFrmMyPreview::NPageWClick() {
    frPreview1->fitToWidth();
}

void TFrmMyPreview::NoneClick() {
    frPreview1->fitInView();
}

void TFrmMyPreview::NTwoClick() {
    frPreview1->showTwoPages();
}

void TFrmMyPreview::NPrintsetupClick() {
    QPrinter* target = printer();
    // Setup is refused when no valid printer is available. The page setup item below has no such
    // check.
    if (!target || !target->isValid()) {
        msg::info(printCaption, QStringLiteral("打印机没有安装或安装不正确，请检查"));
        return;
    }
    QPrintDialog dialog(target, this);
    // Offers the print-to-file choice in the dialog.
    dialog.setOption(QAbstractPrintDialog::PrintToFile);
    // Only an accepted dialog can have changed the paper, so only then is the view resized.
    if (dialog.exec() == QDialog::Accepted) showPrinterPaper();
}

void TFrmMyPreview::NshowClick() {
    QPrinter* target = printer();
    if (!target) return;
    QPageSetupDialog dialog(target, this);
    // As with printer setup, the view follows the paper only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted) showPrinterPaper();
}

void TFrmMyPreview::RzToolButton_closeClick() {
    // The main window's title is reset only on this path; closeEvent does not touch it.
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    // Inside an MDI frame, closing the frame closes this window with it. Otherwise the widget
    // closes itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TFrmMyPreview::closeEvent(QCloseEvent* event) {
    // However the window closes, it leaves the main window's tool panel enabled.
    if (frm_mdi) frm_mdi->setToolPanelEnabled(true);
    QWidget::closeEvent(event);
}
