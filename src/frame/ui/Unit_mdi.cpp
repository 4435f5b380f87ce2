/*
 * Runs the main MDI window. The constructor connects each tool button and popup item to
 * buttonClick by object name, starts three timers and then runs the registered creation hooks. The
 * first show defers the sign-in to the event loop: on success afterSignIn fills the status bar,
 * applies rights, resets the shared scan state and computes the month statistics, and otherwise
 * terminate ends the program. openChildWindow settles the active child (closing it, or asking
 * about it) before it raises or builds the requested window. Closing goes through FormClose, which
 * may refuse, and then FormDestroy; terminate skips both, and handlers run inside runGuarded so
 * that an abortSilently leaves the rest of a handler undone.
 */
#include "Unit_mdi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaProperty>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "childwindows.h"
#include "clock.h"
#include "datamodule.h"
#include "indexkey.h"
#include "keycert.h"
#include "mainwindowrules.h"
#include "messageservice.h"
#include "monthstatistics.h"
#include "silentabort.h"
#include "ui/ui_Unit_mdi.h"

// Set by the constructor before FormCreate and the hooks run; as a QPointer it reads null once the
// window is destroyed.
QPointer<Tfrm_mdi> frm_mdi;

namespace {

// Shown in Label1 by FormCreate.
const QString version = QStringLiteral("3.7.4");
// Opened by the btnWebSize button, and quoted in the error text when the desktop cannot open it.
const QString serviceWebSite = QStringLiteral("https://www.hongdai-tax.cn/service");

// Buttons and menu items that open a function window, with that window's name.
const QHash<QString, QString>& windowOfButton() {
    // Built once, on first use. N12 and Sbtn_query both lead to frm_query. Names missing here give
    // an empty string, and buttonClick then opens nothing; Sbtn_scan, SpeedButton1, btnWebSize and
    // SpeedButton3 are handled before this lookup.
    static const QHash<QString, QString> table{
        {QStringLiteral("Sbtn_sdlr"), QStringLiteral("frm_sdlr")},
        {QStringLiteral("Sbtn_query"), QStringLiteral("frm_query")},
        {QStringLiteral("N12"), QStringLiteral("frm_query")},
        {QStringLiteral("N13"), QStringLiteral("frm_StatisBill")},
        {QStringLiteral("Sbtn_datain"), QStringLiteral("frm_DataIn")},
        {QStringLiteral("Sbtn_sysconf"), QStringLiteral("frm_sysconf")},
        {QStringLiteral("Sbtn_user"), QStringLiteral("frm_user")},
        {QStringLiteral("Sbtn_che"), QStringLiteral("frmSyModify")},
        {QStringLiteral("Sbtn_print"), QStringLiteral("FrmMyPreview")},
    };
    return table;
}

// The active child's tool button and the caption suffix naming its function.
struct ActiveChildMark {
    // The object name of a tool button in m_buttons, and a UTF-8 text appended to MainTitle.
    const char* button;
    const char* suffix;
};
// Returns a pointer into a static table, so it stays valid for the whole run; returns nullptr for
// windows that have no mark.
const ActiveChildMark* markOf(const QString& childName) {
    static const QHash<QString, ActiveChildMark> table{
        {QStringLiteral("frm_sdlr"), {"Sbtn_sdlr", "   -->手动录入"}},
        {QStringLiteral("frm_query"), {"Sbtn_query", "   -->查询统计"}},
        {QStringLiteral("frm_DataIn"), {"Sbtn_datain", "   -->数据导入"}},
        {QStringLiteral("frm_sysconf"), {"Sbtn_sysconf", "   -->系统设置"}},
        {QStringLiteral("frm_user"), {"Sbtn_user", "   -->用户维护"}},
        {QStringLiteral("FrmMyPreview"), {"Sbtn_print", "   -->打印"}},
        {QStringLiteral("frmSyModify"), {"Sbtn_che", "   -->册页维护"}},
    };
    static const ActiveChildMark scan{"Sbtn_scan", "   -->扫描识别"};
    // Checked before the table, so every window whose name starts with "frm_scan" (any numbered
    // scan window) gets the scan mark; left(8) is exactly the length of that prefix.
    if (childName.left(8) == QLatin1String("frm_scan")) return &scan;
    const auto it = table.constFind(childName);
    return it == table.constEnd() ? nullptr : &it.value();
}

// The month statistics' rows: entered, not passed, submitted, passed, awaiting certification.
struct StatisticsRow {
    // Pointers to members of the generated UI class, so Refresh_sum fills all five rows from one
    // loop through ui.get()->*.
    QLabel* Ui::Tfrm_mdi::*count;
    QLabel* Ui::Tfrm_mdi::*amount;
    QLabel* Ui::Tfrm_mdi::*tax;
};
// Order must match the rows array in Refresh_sum: entered, notPassed, submitted, passed, awaiting.
const StatisticsRow statisticsRows[] = {
    {&Ui::Tfrm_mdi::lbl_month_ylr, &Ui::Tfrm_mdi::lbl_ylr_je, &Ui::Tfrm_mdi::lbl_ylr_se},
    {&Ui::Tfrm_mdi::lbl_month_wtg, &Ui::Tfrm_mdi::lbl_wtg_je, &Ui::Tfrm_mdi::lbl_wtg_se},
    {&Ui::Tfrm_mdi::lbl_month_ybs, &Ui::Tfrm_mdi::lbl_ybs_je, &Ui::Tfrm_mdi::lbl_ybs_se},
    {&Ui::Tfrm_mdi::lbl_month_tg, &Ui::Tfrm_mdi::lbl_tg_je, &Ui::Tfrm_mdi::lbl_tg_se},
    {&Ui::Tfrm_mdi::lbl_month_drz, &Ui::Tfrm_mdi::lbl_drz_je, &Ui::Tfrm_mdi::lbl_drz_se},
};

// One static map shared by every main window; QMap keeps the hooks sorted by name, so the
// constructor runs them in name order, not in the order they were set.
QMap<QString, std::function<void(Tfrm_mdi&)>>& creationHooks() {
    static QMap<QString, std::function<void(Tfrm_mdi&)>> hooks;
    return hooks;
}

// Where the keyboard focus goes in a window brought to the front: where it was when the window was
// left, else its first field in tab order that takes it (the settings window's first one, the tax
// id, does not).
QWidget* focusTarget(QWidget* window) {
    // A widget qualifies only if it lies inside the window, is enabled and visible, and accepts
    // tab focus.
    auto takesFocus = [window](QWidget* w) {
        return w && window->isAncestorOf(w) && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus);
    };
    // The widget that last had the focus inside the window wins over the tab order.
    if (takesFocus(window->focusWidget())) return window->focusWidget();
    // Walks the focus chain from the widget after the window until it wraps back to the window;
    // nullptr when no widget qualifies.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (takesFocus(w)) return w;
    }
    return nullptr;
}

// Example: "frm_scan1" gives true, while "frm_sdlr" and an empty name give false. openChildWindow
// treats a child whose name ends in a digit as a scan window that is asked about rather than
// closed.
bool endsInDigit(const QString& name) {
    return !name.isEmpty() && name.back() >= QLatin1Char('0') && name.back() <= QLatin1Char('9');
}

}  // namespace

Tfrm_mdi::Tfrm_mdi(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::Tfrm_mdi>()) {
    ui->setupUi(this);
    MainTitle = applicationTitle();
    setWindowTitle(MainTitle);
    m_mdiArea = ui->MdiArea;
    // A window that closes hands the front to the one the operator came from (the query window for
    // its correction and export windows), not to the next one in the order they were opened.
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // The month statistics lie on the client area, under the function windows.
    ui->statistics->setParent(m_mdiArea->viewport());
    ui->statistics->show();
    // Panels 0 to 5 join the status bar in index order.
    for (int i = 0; i < 6; ++i) ui->StatusBar1->addWidget(statusPanel(i));

    // Every tool button under Panel1 is kept by object name; the name is captured by value, so
    // each lambda keeps it after the loop ends.
    for (QToolButton* button : ui->Panel1->findChildren<QToolButton*>()) {
        const QString name = button->objectName();
        connect(button, &QToolButton::clicked, this, [this, name] { runGuarded([&] { buttonClick(name); }); });
        m_buttons.insert(name, button);
    }
    // Holds N12 and N13; buttonClick pops it up instead of opening the query window when
    // EnterpriseName contains "zu".
    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    for (QAction* item : {ui->N12, ui->N13}) {
        m_popupMenu->addAction(item);
        const QString name = item->objectName();
        connect(item, &QAction::triggered, this, [this, name] { runGuarded([&] { buttonClick(name); }); });
    }

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // Once a minute, the clock text in status panel 3.
    m_timer1->setInterval(60000);
    connect(m_timer1, &QTimer::timeout, this, [this] { runGuarded([&] { Timer1Timer(); }); });
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    // Every half second, the marker beside the active child's button and the window caption.
    m_timer2->setInterval(500);
    connect(m_timer2, &QTimer::timeout, this, [this] { runGuarded([&] { ShowActiveChild(); }); });
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    // Every 200 ms, the first-run check, until Timer3Timer marks it done.
    m_timer3->setInterval(200);
    connect(m_timer3, &QTimer::timeout, this, [this] { runGuarded([&] { Timer3Timer(); }); });
    for (QTimer* timer : {m_timer1, m_timer2, m_timer3}) timer->start();

    frm_mdi = this;
    FormCreate();
    // Hooks run last, so they find the buttons, timers and frm_mdi already set.
    for (const auto& hook : creationHooks()) hook(*this);
}

// Only main windows constructed after this call run the hook.
void Tfrm_mdi::setCreationHook(const QString& name, std::function<void(Tfrm_mdi&)> hook) {
    creationHooks().insert(name, std::move(hook));
}

Tfrm_mdi::~Tfrm_mdi() = default;

// panel must lie in 0..5; the array holds the six panels in status-bar order.
QLabel* Tfrm_mdi::statusPanel(int panel) const {
    QLabel* const panels[] = {ui->StatusPanel0, ui->StatusPanel1, ui->StatusPanel2,
                              ui->StatusPanel3, ui->StatusPanel4, ui->StatusPanel5};
    return panels[panel];
}

void Tfrm_mdi::FormCreate() {
    ui->Label1->setText(version);
}

void Tfrm_mdi::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // m_shown keeps the sign-in to the first show; later shows, such as a restore after
    // minimizing, skip it.
    if (m_shown) return;
    m_shown = true;
    // The login is modal; let the main window appear first.
    QTimer::singleShot(0, this, [this] { runGuarded([&] { FormShow(); }); });
}

// Without a login procedure nothing is asked here, and DataModule1's LoginOk alone decides.
void Tfrm_mdi::FormShow() {
    if (m_loginProcedure) m_loginProcedure();
    // A missing data module or a failed sign-in ends the program through terminate, which skips
    // the exit question.
    if (!DataModule1 || !DataModule1->LoginOk) {
        terminate();
        return;
    }
    afterSignIn();
}

void Tfrm_mdi::afterSignIn() {
    TDataModule1* dm = DataModule1;
    setStatusText(0, dm->UserName);
    setStatusText(1, dm->CurNsdjh);
    setStatusText(2, dm->CurQymc);
    // Fills the clock panel at once instead of waiting a minute for the first Timer1 tick.
    Timer1Timer();
    ui->Panel2->setText(dm->CurQymc + QStringLiteral("  "));
    applyRights();
    WriteRizi(QStringLiteral("登录系统"));

    // Scan files go under the run's temp folder; FormDestroy removes its qvScanTempFile folder at
    // exit.
    dm->TempPath = m_temp.path();
    NextImageNo = 1;
    ScanSheetNo = 1;
    RecoOpenMode = 0;
    MainTitle = applicationTitle();

    // Shown only when backupReminder returns a text for the backup date, the backup interval and
    // today.
    if (const auto reminder = mainwindow::backupReminder(dm->BackDate, dm->BackDays, Clock::today()))
        msg::ask(windowTitle(), *reminder, MsgIcon::None, MsgButtons::Ok);

    ScanStoredCount = 0;
    ManualStoredCount = 0;
    Refresh_sum();
    LastQuerySql = {};
    ClosedScanCount = 0;
    TaxPeriodIndex = 1;
    QueryCondition = {};
    LastOpenedImage = QStringLiteral("0");
    AdfMode = 1;
    PreScanFlag = 0;
    ScanFormsActive = 1;
    FirstRunChecked = 0;

    // AppPath is joined without a separator, so it must end with one; a missing set.ini is created
    // empty.
    const QString setIni = dm->AppPath + QStringLiteral("set.ini");
    if (!QFile::exists(setIni)) {
        QFile file(setIni);
        file.open(QIODevice::WriteOnly);
    }
    // The contact labels appear only for region code "3".
    if (dm->RegionCode == QLatin1String("3")) showContactDetails();
    UpdateDktemp();
    const QString leftOver = dm->TempPath + QStringLiteral("qvScanTempFile");
    // Removes a scan folder left over from an earlier run.
    if (QDir(leftOver).exists()) DeleteFolder(leftOver);
}

// The admin user keeps every button. For others, each of the six buttons whose right is false is
// disabled; nothing here enables a button, so one disabled elsewhere stays disabled.
void Tfrm_mdi::applyRights() {
    TDataModule1* dm = DataModule1;
    if (dm->UserCode == QLatin1String("admin")) return;
    const std::pair<const char*, bool> rights[] = {
        {"Sbtn_scan", dm->PowerScan},   {"Sbtn_query", dm->PowerQuery}, {"Sbtn_datain", dm->PowerIn},
        {"Sbtn_print", dm->PowerPrint}, {"Sbtn_sdlr", dm->PowerSdlr},   {"Sbtn_sysconf", dm->PowerSysconf},
    };
    for (const auto& [name, allowed] : rights) {
        if (!allowed) m_buttons.value(QLatin1String(name))->setEnabled(false);
    }
}

// Fills the contact texts and shows the six contact labels.
void Tfrm_mdi::showContactDetails() {
    ui->lbl_tel1->setText(QStringLiteral("400-800-1234"));
    ui->lbl_fax->setText(QStringLiteral("010-8888-1235"));
    ui->lblMail->setText(QStringLiteral("service@hongdai-tax.cn"));
    for (QLabel* label : {ui->lbl_tel1, ui->lbl_fax, ui->lblMail, ui->Label13, ui->Label15, ui->lblEmail})
        label->show();
}

// repaint draws at once, unlike update, so the text shows even while a long run keeps the event
// loop busy.
void Tfrm_mdi::setStatusText(int panel, const QString& text) {
    statusPanel(panel)->setText(text);
    statusPanel(panel)->repaint();
}

// Uses the same two trailing spaces in the title panel as afterSignIn.
void Tfrm_mdi::showEnterpriseName(const QString& name) {
    setStatusText(2, name);
    ui->Panel2->setText(name + QStringLiteral("  "));
}

void Tfrm_mdi::setToolPanelEnabled(bool enabled) {
    ui->Panel1->setEnabled(enabled);
}

// Writes the text as "yyyy/MM/dd" and "HH:mm" with four spaces between them.
void Tfrm_mdi::Timer1Timer() {
    const QDateTime now = Clock::now();
    setStatusText(
        3, now.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("    ") + now.toString(QStringLiteral("HH:mm")));
}

// Label3 shows the two-digit month. The statistics cover today's month on the data module's
// connection, and status panel 4 shows today's stored count.
void Tfrm_mdi::Refresh_sum() {
    const QDate today = Clock::today();
    ui->Label3->setText(today.toString(QStringLiteral("MM")) + QStringLiteral("月统计"));
    const MonthStatistics s = MonthStatistics::compute(*DataModule1->ADOConnection1, today);
    const MonthStatistics::Row* rows[] = {&s.entered, &s.notPassed, &s.submitted, &s.passed, &s.awaiting};
    for (int i = 0; i < 5; ++i) {
        (ui.get()->*statisticsRows[i].count)->setText(QString::number(rows[i]->count));
        (ui.get()->*statisticsRows[i].amount)->setText(MonthStatistics::money(rows[i]->amount));
        (ui.get()->*statisticsRows[i].tax)->setText(MonthStatistics::money(rows[i]->tax));
    }
    setStatusText(4, QStringLiteral("本日已入库:  ") + QString::number(s.enteredToday));
}

// Works on the enterprise now signed in (CurNsdjh).
void Tfrm_mdi::UpdateDktemp() {
    indexkey::repairEarliestLayout(*DataModule1->ADOConnection1, DataModule1->CurNsdjh);
}

// The certificate is read fully before any field is set, so a throw from readKeyCertificate leaves
// all three fields as they were.
void Tfrm_mdi::ReadKeyCert(const QString& path) {
    const KeyCertificate cert = readKeyCertificate(path);
    KeyCertId = cert.commonName;
    KeyValidFrom = cert.validFrom;
    KeyValidTo = cert.validTo;
}

// qstricmp ignores case, so "FONT" matches Qt's "font" property. propertyCount includes inherited
// properties, so those are searched too.
bool Tfrm_mdi::HasFontProp(const QObject* component, const char* propertyName) {
    const QMetaObject* meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (qstricmp(meta->property(i).name(), propertyName) == 0) return true;
    }
    return false;
}

// Returns a default QFont when no property matches.
QFont Tfrm_mdi::GetFontProp(const QObject* component, const char* propertyName) {
    const QMetaObject* meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstricmp(property.name(), propertyName) == 0) return property.read(component).value<QFont>();
    }
    return {};
}

void Tfrm_mdi::ScaleScanForm(QWidget* form, QSize screen) {
    // An invalid size (the default) means the size of the screen the main window is on, else the
    // primary screen's; with neither the form stays as it is.
    if (!screen.isValid()) {
        // The form is scaled before it joins the MDI area, where it shows on the main window's screen.
        const QScreen* shown = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!shown) return;
        screen = shown->geometry().size();
    }
    const mainwindow::ScaleFactors f = mainwindow::scaleFactors(screen.width(), screen.height());
    // Identity factors leave the form untouched.
    if (f.identity()) return;
    using mainwindow::roundEven;
    // The window's own controls; the parts Qt builds inside them (viewports, headers, scroll bars)
    // follow their owners.
    QList<QWidget*> controls;
    // findChildren searches recursively; unnamed widgets and Qt's own "qt_" parts are left out.
    for (QWidget* child : form->findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))) controls << child;
    }
    auto scaleFont = [&](QWidget* control) {
        if (!HasFontProp(control, "FONT")) return;
        QFont font = GetFontProp(control, "FONT");
        // A pixel-sized font reports a point size of -1 and is skipped.
        if (font.pointSize() <= 0) return;
        const int size = roundEven(font.pointSize() * f.font);
        font.setPointSize(std::max(1, size));
        // Fonts scaled below 8 points switch to Arial.
        if (size < 8) font.setFamily(QStringLiteral("Arial"));
        control->setFont(font);
    };
    // findChildren lists parents before their descendants, so walking backwards scales each
    // control before its parent. Each control thus reads its own unscaled font and gets its own
    // explicit font before the parent's new one could pass down to it; the form comes last.
    for (auto it = controls.crbegin(); it != controls.crend(); ++it) scaleFont(*it);
    scaleFont(form);
    for (QWidget* control : controls) {
        // A control in a layout is placed by it; only the controls placed by hand are moved.
        const QWidget* parent = control->parentWidget();
        // Top-level windows and controls whose parent has a layout keep their geometry.
        if (control->isWindow() || (parent && parent->layout())) continue;
        const QRect g = control->geometry();
        control->setGeometry(roundEven(g.x() * f.horizontal), roundEven(g.y() * f.vertical),
                             roundEven(g.width() * f.horizontal), roundEven(g.height() * f.vertical));
        // Grid columns are scaled by the horizontal factor, like the grid's own width.
        if (auto* grid = qobject_cast<QTableView*>(control)) {
            for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
                grid->setColumnWidth(c, roundEven(grid->columnWidth(c) * f.horizontal));
        }
    }
}

// Returns the first sub-window whose widget has that object name, or nullptr.
QWidget* Tfrm_mdi::childWindow(const QString& name) const {
    const auto windows = m_mdiArea->subWindowList();
    for (QMdiSubWindow* sub : windows) {
        if (sub->widget() && sub->widget()->objectName() == name) return sub->widget();
    }
    return nullptr;
}

// currentSubWindow keeps the last active child while the main window itself is inactive.
QWidget* Tfrm_mdi::activeChild() const {
    QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

// Example: a 1000 x 700 central widget with the default margins 106 and 88 gives a child of 894 x
// 612; sizes never fall below 200 x 150.
QMdiSubWindow* Tfrm_mdi::addChild(QWidget* window, int marginWidth, int marginHeight) {
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window, Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Both the sub-window and its widget are freed when the child closes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QSize client = centralWidget()->size();
    sub->setGeometry(0, 0, std::max(200, client.width() - marginWidth), std::max(150, client.height() - marginHeight));
    sub->show();
    bringToFront(window);
    return sub;
}

void Tfrm_mdi::bringToFront(QWidget* window) {
    // Only a widget held directly by a QMdiSubWindow is handled; any other widget, or null, is
    // ignored.
    auto* sub = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
    if (!sub) return;
    m_mdiArea->setActiveSubWindow(sub);
    sub->raise();
    // Activating the child is not enough. When the main window gets the activation back (after a
    // question box, from the window manager), Qt gives the focus back to the widget that had it
    // last, and the MDI area makes the child holding that widget the active one again: the focus
    // has to be in this window by then, also while the main window is not the active one.
    if (QWidget* target = focusTarget(window)) {
        target->setFocus(Qt::OtherFocusReason);
    } else {
        // With no focusable field, the sub-window itself takes the focus.
        sub->setFocus(Qt::OtherFocusReason);
    }
}

QMdiSubWindow* Tfrm_mdi::addChild(QWidget* window, const ChildWindowEntry& entry) {
    if (!entry.maximized) return addChild(window, entry.marginWidth, entry.marginHeight);
    // The client area less the margins is measured on the whole central area, tool panel and title
    // included; a maximized window takes only what the MDI area shows, so its lower edge stays in sight.
    QMdiSubWindow* sub = addChild(window, 0, 0);
    // Runs the pending layout, so the viewport has its final size before it is read.
    if (QLayout* layout = centralWidget()->layout()) layout->activate();
    sub->setGeometry(QRect(QPoint(0, 0), m_mdiArea->viewport()->size()));
    return sub;
}

// Only the manual entry window is checked, and only when a typed-data check is set; answering
// Cancel aborts the caller.
void Tfrm_mdi::CheckSdlr() {
    QWidget* active = activeChild();
    if (!active || active->objectName() != QLatin1String("frm_sdlr")) return;
    if (m_holdsTypedData && m_holdsTypedData(active) &&
        !msg::okCancel(QStringLiteral("扫描识别"), QStringLiteral("手动录入结果未入库，是否退出")))
        abortSilently();
}

void Tfrm_mdi::openChildWindow(const QString& windowName, bool manualEntryButton) {
    // A button whose window is not built in closes nothing: it would only lose the active window.
    const ChildWindowEntry* entry = registeredChildWindow(windowName);
    // An unregistered name returns before the active child is touched.
    if (!entry) return;
    if (QWidget* active = activeChild()) {
        if (!endsInDigit(active->objectName())) {
            // The manual entry button skips the typed-data question.
            if (!manualEntryButton) CheckSdlr();
            ScanFormsActive = 0;
            QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
            // A window that refuses to close (its own question answered Cancel) keeps its edits,
            // and the button does nothing more.
            if (!sub->close()) abortSilently();
        } else if (!msg::okCancel(QStringLiteral("扫描识别"), QStringLiteral("扫描结果未入库，是否退出"),
                                  MsgIcon::Information)) {
            abortSilently();
        }
    }
    // An existing window of that name is raised instead of building a second one.
    if (QWidget* open = childWindow(windowName)) {
        bringToFront(open);
        return;
    }
    QWidget* window = entry->create();
    // A factory that returns nullptr adds nothing.
    if (!window) return;
    // The object name lets childWindow, markOf and endsInDigit recognise the window later.
    window->setObjectName(windowName);
    addChild(window, *entry);
}

void Tfrm_mdi::buttonClick(const QString& name) {
    // With no scan action set, the scan button does nothing.
    if (name == QLatin1String("Sbtn_scan")) {
        if (m_scanAction) m_scanAction();
        return;
    }
    // Without a program for the help file, or without a browser, the desktop opens nothing and says
    // nothing: the operator is told what could not be opened, so it can be opened by other means.
    if (name == QLatin1String("SpeedButton1")) {
        const QString help = DataModule1->AppPath + QStringLiteral("help.chm");
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
            msg::error(QStringLiteral("帮助"), QStringLiteral("帮助文件无法打开：\r") + QDir::toNativeSeparators(help));
        return;
    }
    if (name == QLatin1String("btnWebSize")) {
        if (!QDesktopServices::openUrl(QUrl(serviceWebSite)))
            msg::error(QStringLiteral("网站服务"),
                       QStringLiteral("网站服务页面无法打开，请在浏览器中访问：\r") + serviceWebSite);
        return;
    }
    if (name == QLatin1String("SpeedButton3")) {
        // Goes through closeEvent, so the exit question and cleanup still apply.
        close();
        return;
    }
    if (name == QLatin1String("Sbtn_query") && EnterpriseName.contains(QLatin1String("zu"))) {
        m_popupMenu->popup(QCursor::pos());
        return;
    }
    const QString window = windowOfButton().value(name);
    // Only Sbtn_sdlr counts as the manual entry button.
    if (!window.isEmpty()) openChildWindow(window, name == QLatin1String("Sbtn_sdlr"));
}

void Tfrm_mdi::ShowActiveChild() {
    QWidget* active = activeChild();
    // While a modal dialog is open, the marker is hidden and the plain title is shown.
    const bool childActive = active && (QApplication::activeModalWidget() == nullptr);
    if (!childActive) {
        ui->shp_left->hide();
        setWindowTitle(MainTitle);
        return;
    }
    ui->shp_left->show();
    // For a child without a mark, the marker stays where it was and the caption is left as it was.
    if (const ActiveChildMark* mark = markOf(active->objectName())) {
        placeMarker(mark->button);
        setWindowTitle(MainTitle + QString::fromUtf8(mark->suffix));
    }
}

void Tfrm_mdi::placeMarker(const char* buttonName) {
    // Moves the marker only vertically, next to the named button; an unknown name leaves it in
    // place.
    if (QToolButton* button = m_buttons.value(QLatin1String(buttonName)))
        ui->shp_left->move(ui->shp_left->x(), button->y() + 22);
}

void Tfrm_mdi::Timer3Timer() {
    // FirstRunChecked becomes 1 after the first tick on which the window is visible, so the check
    // runs once; the timer itself stops only when the settings window opens.
    if (FirstRunChecked != 0 || !isVisible()) return;
    // A BeginFlag of "0" opens the settings window.
    if (DataModule1 && DataModule1->BeginFlag == QLatin1String("0")) {
        openChildWindow(QStringLiteral("frm_sysconf"));
        if (QWidget* settings = childWindow(QStringLiteral("frm_sysconf")); settings && settings->isVisible()) {
            m_timer3->stop();
            // The scanner list stays on the enterprise's own type: pointing it past its end would
            // leave nothing chosen and make the first save refuse.
            msg::info(QStringLiteral("提示"), QStringLiteral("第一次使用本机构，请先进行系统设置"));
        }
    }
    FirstRunChecked = 1;
}

bool Tfrm_mdi::FormClose() {
    // A running scan refuses the exit before any question is asked.
    if (m_scanRunning && m_scanRunning()) {
        msg::info(QStringLiteral("系统退出"), QStringLiteral("正在扫描，请等扫描结束后再退出系统"));
        return false;
    }
    if (!msg::okCancel(QStringLiteral("系统退出"), QStringLiteral("是否退出系统?"))) return false;
    // Log rows for the counts stored since sign-in are written before the scanner library ends and
    // the page images are removed.
    for (const QString& row : mainwindow::exitLogRows(ScanStoredCount, ManualStoredCount)) WriteRizi(row);
    if (m_endScanAction) m_endScanAction();
    if (DataModule1) {
        for (const QString& file : mainwindow::pageImagesOfRun(DataModule1->ScanType, NextImageNo,
                                                               DataModule1->TempPath, DataModule1->AppPath))
            QFile::remove(file);
    }
    return true;
}

void Tfrm_mdi::FormDestroy() {
    if (DataModule1 && !DataModule1->TempPath.isEmpty()) {
        const QString scanFolder = DataModule1->TempPath + QStringLiteral("qvScanTempFile");
        if (QDir(scanFolder).exists()) DeleteFolder(scanFolder);
    }
    // Removes the run's temp folder after the scan folder inside it.
    m_temp.remove();
}

void Tfrm_mdi::closeEvent(QCloseEvent* event) {
    // Set by terminate: the window closes without the question or the cleanup.
    if (m_terminating) {
        event->accept();
        return;
    }
    bool closing = false;
    // closing stays false if the handler aborts, so the window stays open.
    runGuarded([&] { closing = FormClose(); });
    if (!closing) {
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
}

void Tfrm_mdi::terminate() {
    // The flag must be set before close, so closeEvent accepts at once; exit(0) then ends the
    // event loop.
    m_terminating = true;
    close();
    QCoreApplication::exit(0);
}
