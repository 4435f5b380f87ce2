/*
 * Builds the statistics window around two data sets of its own on the shared connection: the
 * master grid shows invoices under Chinese column titles, and the detail grid shows goods lines. A
 * query reads the form into filters and hands both data sets to statistics::select. Ticking a "所有"
 * box drops that filter, and unticking it opens its editors. Closing puts the main window's title
 * back and closes the MDI frame when there is one.
 */
#include "unit_statis.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>

#include "Unit_mdi.h"
#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "gridbinding.h"
#include "invoicegrid.h"
#include "keyfilters.h"
#include "silentabort.h"
#include "ui/ui_unit_statis.h"

// Each new window overwrites this pointer; as a QPointer it also becomes null once the window it
// points to is destroyed.
QPointer<Tfrm_StatisBill> frm_StatisBill;

Tfrm_StatisBill::Tfrm_StatisBill(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Tfrm_StatisBill>()) {
    ui->setupUi(this);
    frm_StatisBill = this;
    // Both data sets are children of the window, so they are destroyed with it.
    tblMast = new DataSet(QStringLiteral("tblMast"), DataModule1->ADOConnection1, this);
    tblDetail = new DataSet(QStringLiteral("tblDetail"), DataModule1->ADOConnection1, this);

    auto* master = new DataSetModel(tblMast);
    master->setColumns({{QStringLiteral("rzrq"), QStringLiteral("入账日期")},
                        {QStringLiteral("jgmc"), QStringLiteral("认证结果")},
                        {QStringLiteral("rq"), QStringLiteral("认证日期")},
                        {QStringLiteral("kprq"), QStringLiteral("开票日期")},
                        {QStringLiteral("fpdm"), QStringLiteral("发票代码")},
                        {QStringLiteral("fphm"), QStringLiteral("发票号码")},
                        {QStringLiteral("xfdjh"), QStringLiteral("销方登记号")},
                        {QStringLiteral("nsdjh"), QStringLiteral("购方登记号")},
                        {QStringLiteral("jhjje"), QStringLiteral("合计金额")},
                        {QStringLiteral("jhjse"), QStringLiteral("合计税额")},
                        {QStringLiteral("dklb"), QStringLiteral("抵扣类别")},
                        {QStringLiteral("csrq"), QStringLiteral("抄税日期")},
                        {QStringLiteral("mw"), QStringLiteral("密文  ")},
                        {QStringLiteral("sl"), QStringLiteral("税率")},
                        {QStringLiteral("dnbh"), QStringLiteral("电脑编号")},
                        {QStringLiteral("xfmc"), QStringLiteral("销方名称")},
                        {QStringLiteral("gfmc"), QStringLiteral("购方名称")},
                        {QStringLiteral("macno"), QStringLiteral("机器编号")}});
    bindGridToDataSet(ui->DBGrid1, master);
    showInvoiceColumns(ui->DBGrid1, master);
    auto* detail = new DataSetModel(tblDetail);
    detail->setColumns({{QStringLiteral("GoodsIndex"), QStringLiteral("序号")},
                        {QStringLiteral("GoodsName"), QStringLiteral("商品名称")},
                        {QStringLiteral("GoodsUnit"), QStringLiteral("单位")},
                        {QStringLiteral("GoodsNum"), QStringLiteral("数量")}});
    bindGridToDataSet(ui->DBGrid2, detail);

    // The date and the client's name are read as soon as their "所有" is unticked, so they can be
    // changed then. The product name is read nowhere and stays closed.
    connect(ui->chk_kprq, &QCheckBox::toggled, this, [this](bool all) {
        ui->dtp_from->setEnabled(!all);
        ui->dtp_to->setEnabled(!all);
        if (!all) ui->dtp_from->setFocus();
    });
    connect(ui->chk_clientName, &QCheckBox::toggled, this, [this](bool all) {
        ui->medt_ClientName->setEnabled(!all);
        if (!all) ui->medt_ClientName->setFocus();
    });

    for (QPushButton* button : {ui->RzBitBtn_query, ui->RzBitBtn_out, ui->RzBitBtn_close}) pressOnEnter(button);
    connect(ui->RzBitBtn_query, &QPushButton::clicked, this, guarded(this, &Tfrm_StatisBill::RzBitBtn_queryClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_StatisBill::RzBitBtn_closeClick));
    // Runs after the connections, so the date range starts as today to today.
    FormCreate();
}

Tfrm_StatisBill::~Tfrm_StatisBill() {
    // A later window may have taken the global already. Clearing it only while it still points
    // here leaves that window reachable.
    if (frm_StatisBill == this) frm_StatisBill = nullptr;
}

void Tfrm_StatisBill::FormCreate() {
    ui->dtp_from->setDate(Clock::today());
    ui->dtp_to->setDate(Clock::today());
}

statistics::Filters Tfrm_StatisBill::filters() const {
    statistics::Filters f;
    // An unticked box takes the two dates as shown. They are not reordered, so a "from" after "to"
    // passes as it is; a ticked box leaves issueDate unset.
    if (!ui->chk_kprq->isChecked()) f.issueDate = query::DayRange{ui->dtp_from->date(), ui->dtp_to->date()};
    // The text is taken as typed. An unticked box with an empty editor gives an empty clientName
    // filter, which is not the same as no filter.
    if (!ui->chk_clientName->isChecked()) f.clientName = ui->medt_ClientName->text();
    return f;
}

void Tfrm_StatisBill::RzBitBtn_queryClick() {
    statistics::select(*tblMast, *tblDetail, filters());
}

void Tfrm_StatisBill::RzBitBtn_closeClick() {
    // frm_mdi is null when no main window exists, and then the title step is skipped.
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}
