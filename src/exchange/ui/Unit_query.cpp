/*
 * Runs the query window over the shared result set dd_dktemp, which a DataSetModel shows in the
 * read-only grid. Each filter box ticked means "all" and disables its inputs, and filters() reads
 * only the unticked ones. The query button runs the filters on m_list, and showList then applies
 * the result class, fills dd_dktemp and recounts the totals. Sorting re-shows the same rows, and
 * hiding or deleting re-shows them with new totals. On closing, the window leaves its totals and
 * condition in the main window's fields, and frm_query points at it from construction to
 * destruction.
 */
#include "Unit_query.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <algorithm>

#include "Unit_edit.h"
#include "Unit_mdi.h"
#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "datasetmodel.h"
#include "excelexport.h"
#include "exportlaunch.h"
#include "gridbinding.h"
#include "invoicegrid.h"
#include "keyfilters.h"
#include "querydeletion.h"
#include "silentabort.h"
#include "ui/ui_Unit_query.h"

// A QPointer, so it also turns null once the widget is gone.
QPointer<Tfrm_query> frm_query;

namespace {

// An empty name gives false. closeOtherActiveChild leaves open any window whose object name ends
// in a digit.
bool endsInDigit(const QString& name) {
    return !name.isEmpty() && name.back().isDigit();
}

// Pads to at least two characters: 3 gives "03", 12 gives "12".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

// dd_dktemp must be set before setUpControls, because the grid model is built over it.
Tfrm_query::Tfrm_query(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Tfrm_query>()) {
    ui->setupUi(this);
    frm_query = this;
    dd_dktemp = DataModule1->dd_dktemp;
    setUpControls();
    runGuarded([this] { FormCreate(); });
}

Tfrm_query::~Tfrm_query() {
    // Checked first, so a pointer already taken by another query window is left alone.
    if (frm_query == this) frm_query = nullptr;
}

void Tfrm_query::setUpControls() {
    // The model must exist before showTitles, which sets its columns.
    m_model = new DataSetModel(dd_dktemp);
    showTitles();
    bindGridToDataSet(ui->DBGrid1, m_model);
    showInvoiceColumns(ui->DBGrid1, m_model);
    // Rows are selected for deletion one by one or as a Shift range from the row clicked before.
    ui->DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded(this, &Tfrm_query::sortByColumn));

    m_popup = new QMenu(this);
    N_remove = m_popup->addAction(QStringLiteral("移去(&R)"));
    N_remove->setObjectName(QStringLiteral("N_remove"));
    N_excel = m_popup->addAction(QStringLiteral("导出为EXCEL"));
    N_excel->setObjectName(QStringLiteral("N_excel"));
    N_delete = m_popup->addAction(QStringLiteral("删除选中记录"));
    N_delete->setObjectName(QStringLiteral("N_delete"));
    connect(N_remove, &QAction::triggered, this, [this] { runGuarded([this] { N_removeClick(); }); });
    connect(N_excel, &QAction::triggered, this, [this] { runGuarded([this] { N_excelClick(); }); });
    connect(N_delete, &QAction::triggered, this, [this] { runGuarded([this] { RzBitBtn_delClick(); }); });
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Delete is offered only when rows are selected; remove and Excel are always enabled.
        N_delete->setEnabled(ui->DBGrid1->selectionModel()->hasSelection());
        m_popup->popup(ui->DBGrid1->viewport()->mapToGlobal(at));
    });

    const std::pair<QCheckBox*, QList<QWidget*>> filterInputs[] = {
        {ui->chk_kprq, {ui->msk_kprq_from, ui->msk_kprq_to}},
        {ui->chk_rzrq, {ui->msk_rzrq_from, ui->msk_rzrq_to}},
        {ui->chk_ruzh, {ui->msk_ruzh_from, ui->msk_ruzh_to}},
        {ui->chk_fpdm, {ui->msk_fpdm}},
        {ui->chk_fphm, {ui->msk_fphm}},
        {ui->chk_djh, {ui->msk_djh}},
    };
    for (const auto& [box, inputs] : filterInputs) {
        // Ticking a box disables its inputs and does nothing more. Unticking enables them and
        // moves the focus to the first, and for the copy-tax dates it first resets the from date
        // to this month's copy-tax day.
        connect(box, &QCheckBox::toggled, this, [this, box = box, inputs = inputs](bool all) {
            for (QWidget* input : inputs) input->setEnabled(!all);
            if (all) return;
            if (box == ui->chk_ruzh) ui->msk_ruzh_from->setDate(m_copyTaxDay);
            inputs.first()->setFocus();
        });
    }
    // Ticked disables all index-key controls. Unticked refills both volume lists from the database
    // for the chosen months. Either way both page lists go back to their first page.
    connect(ui->chk_sy_from, &QCheckBox::toggled, this, [this](bool all) {
        runGuarded([this, all] {
            for (QWidget* input : std::initializer_list<QWidget*>{
                     ui->Edit_year, ui->Edit_month, ui->cbo_sy_from, ui->cbo_ye_from, ui->Edit_year1, ui->Edit_month1,
                     ui->cbo_sy_to, ui->cbo_ye_to, ui->UpDown1, ui->UpDown2, ui->UpDown3, ui->UpDown4})
                input->setEnabled(!all);
            if (!all) {
                fillVolumes(true);
                fillVolumes(false);
            }
            ui->cbo_ye_from->setCurrentIndex(0);
            ui->cbo_ye_to->setCurrentIndex(0);
            if (!all) ui->cbo_sy_from->setFocus();
        });
    });
    // The year and month edits change only through their up-down buttons.
    const std::tuple<QSpinBox*, QLineEdit*, bool, bool> upDowns[] = {
        {ui->UpDown1, ui->Edit_year, true, true},
        {ui->UpDown2, ui->Edit_month, false, true},
        {ui->UpDown3, ui->Edit_year1, true, false},
        {ui->UpDown4, ui->Edit_month1, false, false},
    };
    for (const auto& [upDown, edit, isYear, fromBound] : upDowns) {
        // With the index-key filter on, setting UpDown2 to 3 writes "03" into Edit_month and
        // refills cbo_sy_from for UpDown1's year and month 3.
        connect(upDown, &QSpinBox::valueChanged, this,
                [this, edit = edit, isYear = isYear, fromBound = fromBound](int value) {
                    edit->setText(isYear ? QString::number(value) : twoDigits(value));
                    if (ui->chk_sy_from->isChecked()) return;
                    runGuarded([this, fromBound] { fillVolumes(fromBound); });
                });
    }
    // Pages "01" to "25" in both page lists.
    for (int page = 1; page <= 25; ++page) {
        ui->cbo_ye_from->addItem(twoDigits(page));
        ui->cbo_ye_to->addItem(twoDigits(page));
    }

    for (QRadioButton* button : {ui->RadioButton1, ui->RadioButton2, ui->radjz, ui->RadioButton3, ui->RadioButton4}) {
        // A class button only re-filters the rows already fetched; it does not run the query
        // again.
        connect(button, &QRadioButton::clicked, this, guarded(this, &Tfrm_query::showList));
    }

    const std::pair<QPushButton*, void (Tfrm_query::*)()> buttons[] = {
        {ui->RzBitBtn_query, &Tfrm_query::RzBitBtn_queryClick}, {ui->RzBitBtn_edit, &Tfrm_query::RzBitBtn_editClick},
        {ui->RzBitBtn_out, &Tfrm_query::RzBitBtn_outClick},     {ui->RzBitBtn_close, &Tfrm_query::RzBitBtn_closeClick},
        {ui->RzBitBtn_del, &Tfrm_query::RzBitBtn_delClick},     {ui->RzBitBtn_excel, &Tfrm_query::RzBitBtn_excelClick},
    };
    for (const auto& [button, handler] : buttons) {
        pressOnEnter(button);
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { runGuarded([&] { (this->*handler)(); }); });
    }
    QPushButton* const navigation[] = {ui->RzBitBtn_first, ui->RzBitBtn_prior, ui->RzBitBtn_next, ui->RzBitBtn_last};
    // The index matches moveTo: 0 first, 1 prior, 2 next, 3 last.
    for (int where = 0; where < 4; ++where) {
        QPushButton* button = navigation[where];
        pressOnEnter(button);
        connect(button, &QPushButton::clicked, this, [this, where] { runGuarded([&] { moveTo(where); }); });
    }

    ui->lbl_day->hide();
    ui->Label_day->hide();
    // The enterprise name of the current row; it is empty while the result set is closed.
    connect(dd_dktemp, &DataSet::afterScroll, this, [this] {
        ui->lbl_jgmc->setText(dd_dktemp->isActive() ? dd_dktemp->text(QStringLiteral("jgmc")) : QString());
    });
}

void Tfrm_query::FormCreate() {
    const QDate today = Clock::today();
    for (QDateEdit* picker :
         {ui->msk_kprq_from, ui->msk_kprq_to, ui->msk_rzrq_from, ui->msk_rzrq_to, ui->msk_ruzh_from, ui->msk_ruzh_to})
        picker->setDate(today);
    // This month with CsDate's day, so a CsDate on the 15th gives the 15th of the current month;
    // without a valid CsDate it is today.
    m_copyTaxDay =
        DataModule1->CsDate.isValid() ? QDate(today.year(), today.month(), DataModule1->CsDate.day()) : today;
    ui->msk_ruzh_from->setDate(m_copyTaxDay);
    // The edits show their up-downs' values, also where a value was already the up-down's own.
    for (QSpinBox* year : {ui->UpDown1, ui->UpDown3}) year->setValue(today.year());
    for (QSpinBox* month : {ui->UpDown2, ui->UpDown4}) month->setValue(today.month());
    ui->Edit_year->setText(QString::number(today.year()));
    ui->Edit_year1->setText(QString::number(today.year()));
    ui->Edit_month->setText(twoDigits(today.month()));
    ui->Edit_month1->setText(twoDigits(today.month()));

    // Before any query the list is shown with class All, and the totals follow.
    m_list.setResultClass(query::ResultClass::All);
    m_list.show(*dd_dktemp);
    SumFamt();

    // Only non-admins are limited by their export and edit powers; for admins the buttons keep
    // their designed state.
    if (!DataModule1->IsAdmin) {
        ui->RzBitBtn_out->setEnabled(DataModule1->PowerOut);
        ui->RzBitBtn_edit->setEnabled(DataModule1->PowerEdit);
    }
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle + QStringLiteral(" -->数据查询"));
}

void Tfrm_query::SumFamt() {
    // The totals come from the database over the list's condition, not from adding up the grid's
    // rows.
    const query::Totals totals = query::totalsOf(*DataModule1->ADOConnection1, m_list);
    ui->lbl_sum->setText(totals.countText());
    ui->lbl_je->setText(totals.amountText());
    ui->lbl_se->setText(totals.taxText());
}

// A filter is set only when its "all" box is unticked. Unset filters stay as default-constructed
// Filters members.
query::Filters Tfrm_query::filters() const {
    query::Filters f;
    const auto days = [](const QDateEdit* from, const QDateEdit* to) {
        return query::DayRange{from->date(), to->date()};
    };
    if (!ui->chk_kprq->isChecked()) f.issueDate = days(ui->msk_kprq_from, ui->msk_kprq_to);
    if (!ui->chk_rzrq->isChecked()) f.entryDate = days(ui->msk_rzrq_from, ui->msk_rzrq_to);
    if (!ui->chk_sy_from->isChecked()) {
        // The index-key range is a pair of bounds, each made from a year, a month, a volume and a
        // page.
        f.indexKey = std::pair{query::IndexBound{ui->UpDown1->value(), ui->UpDown2->value(),
                                                 ui->cbo_sy_from->currentText(), ui->cbo_ye_from->currentText()},
                               query::IndexBound{ui->UpDown3->value(), ui->UpDown4->value(),
                                                 ui->cbo_sy_to->currentText(), ui->cbo_ye_to->currentText()}};
    }
    if (!ui->chk_ruzh->isChecked()) f.copyTaxDate = days(ui->msk_ruzh_from, ui->msk_ruzh_to);
    if (!ui->chk_fphm->isChecked()) f.number = ui->msk_fphm->text();
    if (!ui->chk_djh->isChecked()) f.sellerId = ui->msk_djh->text();
    if (!ui->chk_fpdm->isChecked()) f.code = ui->msk_fpdm->text();
    return f;
}

query::ResultClass Tfrm_query::selectedClass() const {
    // Checked in this order; if none of these four is checked, the class is All.
    if (ui->RadioButton2->isChecked()) return query::ResultClass::AutoPassed;
    if (ui->radjz->isChecked()) return query::ResultClass::CorrectedPassed;
    if (ui->RadioButton3->isChecked()) return query::ResultClass::NotPassed;
    if (ui->RadioButton4->isChecked()) return query::ResultClass::Awaiting;
    return query::ResultClass::All;
}

void Tfrm_query::RzBitBtn_queryClick() {
    // The filters are applied here, and showList then adds the class.
    m_list.runQuery(filters(), query::textLookupOf(*DataModule1->ADOConnection1));
    showList();
}

void Tfrm_query::showList() {
    m_list.setResultClass(selectedClass());
    m_list.show(*dd_dktemp);
    SumFamt();
}

void Tfrm_query::showTitles() {
    QVector<DataSetModel::ColumnSpec> columns;
    const auto& grid = query::gridColumns();
    // The titles come from the list's sort state, so they are rebuilt after each sort change.
    for (int i = 0; i < grid.size(); ++i) columns.append({QLatin1String(grid.at(i).field), m_list.sort().title(i)});
    m_model->setColumns(columns);
}

void Tfrm_query::sortByColumn(int column) {
    // A false result means the order did not change, so nothing is redrawn.
    if (!m_list.sortBy(column)) return;
    showTitles();
    // The rows stay the same, and so do the totals.
    m_list.show(*dd_dktemp);
}

void Tfrm_query::N_removeClick() {
    if (!dd_dktemp->isActive() || dd_dktemp->isEmpty()) return;
    // Hides the current row by its sy value, and re-shows the list only when the row was actually
    // newly hidden.
    if (m_list.hideRow(dd_dktemp->text(QStringLiteral("sy")))) showList();
}

void Tfrm_query::RzBitBtn_delClick() {
    QVector<qint64> rowIds;
    if (dd_dktemp->isActive()) {
        // Each selected grid row gives the row id at that position in dd_dktemp. An inactive
        // result set passes an empty list.
        for (const QModelIndex& index : ui->DBGrid1->selectionModel()->selectedRows())
            rowIds << dd_dktemp->rowIdAt(index.row());
    }
    const query::DeletionResult result =
        query::deleteSelected(*DataModule1->ADOConnection1, rowIds, query::operationLog());
    // Nothing was deleted, so the list and the main window's totals stay as they are.
    if (result.deleted == 0) return;
    showList();
    // The main window's totals include the deleted rows, so they are recounted too.
    if (frm_mdi) frm_mdi->Refresh_sum();
}

void Tfrm_query::RzBitBtn_excelClick() {
    // The button exports the filters' rows afresh, hidden rows included.
    RzBitBtn_queryClick();
    N_excelClick();
}

void Tfrm_query::N_excelClick() {
    // The export follows the list's condition and order, so hidden rows are left out here.
    query::exportToExcel(*DataModule1->ADOConnection1, m_list.listCondition(), m_list.orderBy(), QString());
}

void Tfrm_query::moveTo(int where) {
    if (!dd_dktemp->isActive()) return;
    switch (where) {
        case 0:
            dd_dktemp->first();
            break;
        case 1:
            dd_dktemp->prior();
            break;
        case 2:
            dd_dktemp->next();
            break;
        // Any value other than 0, 1 or 2 goes to the last row.
        default:
            dd_dktemp->last();
            break;
    }
    enableNavigation();
}

void Tfrm_query::enableNavigation() {
    // recNo is taken as 0-based. With 5 rows, row 0 disables first and prior; row 4 disables next
    // and last. An empty or closed set disables all four.
    const int count = dd_dktemp->isActive() ? dd_dktemp->recordCount() : 0;
    const int row = dd_dktemp->isActive() ? dd_dktemp->recNo() : -1;
    const bool atStart = count == 0 || row <= 0;
    const bool atEnd = count == 0 || row >= count - 1;
    ui->RzBitBtn_first->setEnabled(!atStart);
    ui->RzBitBtn_prior->setEnabled(!atStart);
    ui->RzBitBtn_next->setEnabled(!atEnd);
    ui->RzBitBtn_last->setEnabled(!atEnd);
}

void Tfrm_query::fillVolumes(bool fromBound) {
    QComboBox* volumes = fromBound ? ui->cbo_sy_from : ui->cbo_sy_to;
    const int year = (fromBound ? ui->UpDown1 : ui->UpDown3)->value();
    const int month = (fromBound ? ui->UpDown2 : ui->UpDown4)->value();
    // Refilling drops the old choice. The first volume is chosen, or none (-1) when the month has
    // no volumes.
    volumes->clear();
    volumes->addItems(query::volumesOfMonth(*DataModule1->ADOConnection1, year, month));
    volumes->setCurrentIndex(volumes->count() > 0 ? 0 : -1);
}

void Tfrm_query::closeOtherActiveChild() {
    if (!frm_mdi) return;
    QWidget* active = frm_mdi->activeChild();
    // Nothing is closed without a main window or an active child, or when the active child is this
    // window.
    if (!active || active == this || endsInDigit(active->objectName())) return;
    // The frame closed is the MDI area's current subwindow.
    QMdiSubWindow* sub = frm_mdi->mdiArea()->currentSubWindow();
    // A window that keeps itself open (its own question answered Cancel) stops the button.
    if (sub && !sub->close()) abortSilently();
}

void Tfrm_query::RzBitBtn_editClick() {
    closeOtherActiveChild();
    if (!frm_mdi) return;
    // Only one correction window exists; a second press brings it to the front.
    if (frm_edit) {
        frm_mdi->bringToFront(frm_edit);
        return;
    }
    frm_mdi->addChild(new Tfrm_edit, 116, 98);
}

void Tfrm_query::RzBitBtn_outClick() {
    closeOtherActiveChild();
    // The month dialog, then the export window over this window's condition, unless it is open.
    openExportWindow(WhereText());
}

void Tfrm_query::RzBitBtn_closeClick() {
    if (frm_mdi) {
        frm_mdi->setWindowTitle(frm_mdi->MainTitle);
        // Unlike closeEvent, this stores the full list condition, class included.
        frm_mdi->LastQuerySql = m_list.listCondition();
    }
    closeWindow();
}

void Tfrm_query::closeWindow() {
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_query::closeEvent(QCloseEvent* event) {
    // What the print preview's invoice list reads once the window is gone.
    if (frm_mdi) {
        // The labels' text is stored exactly as shown.
        frm_mdi->QuerySum = ui->lbl_sum->text();
        frm_mdi->QueryJe = ui->lbl_je->text();
        frm_mdi->QuerySe = ui->lbl_se->text();
        // The condition without the class.
        frm_mdi->QueryCondition = WhereText();
    }
    // The close is always accepted, so this window never refuses to close.
    event->accept();
}
