/*
 * A read-only log viewer that fills a three-column grid from its own DataSet on the log
 * connection. It shows either every row or the rows between two chosen dates. The constructor
 * builds and binds the grid. FormCreate then opens the shared dd_rizi data set if it is closed,
 * appends a suffix to the main window's title and sets both date pickers to today. The find and
 * all buttons hand ADOQuery1 to operationlog, which runs the query, and closing removes the title
 * suffix again.
 */
#include "Unit_rizi.h"

#include <QDateEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>

#include "Unit_mdi.h"
#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "gridbinding.h"
#include "keyfilters.h"
#include "operationlog.h"
#include "silentabort.h"
#include "ui/ui_Unit_rizi.h"

// Set on construction; as a QPointer it reads null once the widget is destroyed.
QPointer<Tfrm_rizi> frm_rizi;

Tfrm_rizi::Tfrm_rizi(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Tfrm_rizi>()) {
    ui->setupUi(this);
    frm_rizi = this;
    // Closed until the operator asks for rows, so the grid starts empty.
    ADOQuery1 = new DataSet(QStringLiteral("ADOQuery1"), DataModule1->ADOConnection_rizi, this);
    auto* model = new DataSetModel(ADOQuery1);
    // Field names user, date and context, in this order, become grid columns 0, 1 and 2, which the
    // widths below refer to.
    model->setColumns({{QStringLiteral("user"), QStringLiteral("操作员")},
                       {QStringLiteral("date"), QStringLiteral("时间")},
                       {QStringLiteral("context"), QStringLiteral("内容")}});
    bindGridToDataSet(ui->cxGrid1, model);
    // Fixed starting widths of 100, 150 and 405 pixels, 655 in all, with the content column taking
    // the most.
    ui->cxGrid1->setColumnWidth(0, 100);
    ui->cxGrid1->setColumnWidth(1, 150);
    ui->cxGrid1->setColumnWidth(2, 405);
    for (QPushButton* button : {ui->RzBitBtn_find, ui->RzBitBtn_all, ui->RzBitBtn_close}) pressOnEnter(button);

    connect(ui->RzBitBtn_find, &QPushButton::clicked, this, guarded(this, &Tfrm_rizi::RzBitBtn_findClick));
    connect(ui->RzBitBtn_all, &QPushButton::clicked, this, guarded(this, &Tfrm_rizi::RzBitBtn_allClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_rizi::RzBitBtn_closeClick));
    FormCreate();
}

Tfrm_rizi::~Tfrm_rizi() = default;

void Tfrm_rizi::FormCreate() {
    // The shared log table is what every log writer appends to; it is opened here when the sign-in left it closed.
    if (!DataModule1->dd_rizi->isActive() && DataModule1->ADOConnection_rizi->isOpen()) {
        runGuarded([] { DataModule1->dd_rizi->open(); });
    }
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle + QStringLiteral("   -->日志"));
    // Both pickers start on the same day, so the first range offered is the current day alone.
    ui->DateTimePicker1->setDate(Clock::today());
    ui->DateTimePicker2->setDate(Clock::today());
}

void Tfrm_rizi::RzBitBtn_findClick() {
    // The two dates are passed on as picked; their order is not checked here.
    operationlog::showDays(*ADOQuery1, ui->DateTimePicker1->date(), ui->DateTimePicker2->date());
}

void Tfrm_rizi::RzBitBtn_allClick() {
    operationlog::showAll(*ADOQuery1);
}

void Tfrm_rizi::RzBitBtn_closeClick() {
    // Drops the suffix FormCreate added, before the window goes away.
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}
