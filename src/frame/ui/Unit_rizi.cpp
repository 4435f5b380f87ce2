#include "Unit_rizi.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "Unit_mdi.h"
#include "clock.h"
#include "controls.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "gridbinding.h"
#include "keyfilters.h"
#include "operationlog.h"
#include "silentabort.h"

QPointer<Tfrm_rizi> frm_rizi;

Tfrm_rizi::Tfrm_rizi(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_rizi"));
    setWindowTitle(QStringLiteral("日志"));
    frm_rizi = this;
    // Closed until the operator asks for rows, so the grid starts empty.
    ADOQuery1 = new DataSet(QStringLiteral("ADOQuery1"), DataModule1->ADOConnection_rizi, this);
    buildControls();
    FormCreate();
}

Tfrm_rizi::~Tfrm_rizi() = default;

QPushButton* Tfrm_rizi::makeButton(const char* name, const QString& caption, const QString& hint) {
    QPushButton* button = namedButton(this, name, caption);
    button->setToolTip(hint);
    return button;
}

void Tfrm_rizi::buildControls() {
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* model = new DataSetModel(ADOQuery1);
    model->setColumns({{QStringLiteral("user"), QStringLiteral("操作员")},
                       {QStringLiteral("date"), QStringLiteral("时间")},
                       {QStringLiteral("context"), QStringLiteral("内容")}});
    bindGridToDataSet(cxGrid1, model);
    cxGrid1->setColumnWidth(0, 100);
    cxGrid1->setColumnWidth(1, 150);
    cxGrid1->setColumnWidth(2, 405);

    Label1 = new QLabel(QStringLiteral("日期从"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("至"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = new QDateEdit(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    RzBitBtn_find = makeButton("RzBitBtn_find", QStringLiteral("查询"), QStringLiteral("按日期查询"));
    RzBitBtn_all = makeButton("RzBitBtn_all", QStringLiteral("全部"), QStringLiteral("显示所有"));
    RzBitBtn_close = makeButton("RzBitBtn_close", QStringLiteral("退出(&E)"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(Label1);
    bar->addWidget(DateTimePicker1);
    bar->addWidget(Label2);
    bar->addWidget(DateTimePicker2);
    bar->addWidget(RzBitBtn_find);
    bar->addWidget(RzBitBtn_all);
    bar->addStretch();
    bar->addWidget(RzBitBtn_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxGrid1);
    layout->addLayout(bar);

    connect(RzBitBtn_find, &QPushButton::clicked, this, guarded(this, &Tfrm_rizi::RzBitBtn_findClick));
    connect(RzBitBtn_all, &QPushButton::clicked, this, guarded(this, &Tfrm_rizi::RzBitBtn_allClick));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_rizi::RzBitBtn_closeClick));
}

void Tfrm_rizi::FormCreate() {
    // The shared log table is what every log writer appends to; it is opened here when the sign-in left it closed.
    if (!DataModule1->dd_rizi->isActive() && DataModule1->ADOConnection_rizi->isOpen()) {
        runGuarded([] { DataModule1->dd_rizi->open(); });
    }
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle + QStringLiteral("   -->日志"));
    DateTimePicker1->setDate(Clock::today());
    DateTimePicker2->setDate(Clock::today());
}

void Tfrm_rizi::RzBitBtn_findClick() {
    operationlog::showDays(*ADOQuery1, DateTimePicker1->date(), DateTimePicker2->date());
}

void Tfrm_rizi::RzBitBtn_allClick() {
    operationlog::showAll(*ADOQuery1);
}

void Tfrm_rizi::RzBitBtn_closeClick() {
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}
