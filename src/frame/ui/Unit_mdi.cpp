#include "Unit_mdi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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
#include <QVBoxLayout>

#include "childwindows.h"
#include "clock.h"
#include "datamodule.h"
#include "indexkey.h"
#include "keycert.h"
#include "mainwindowrules.h"
#include "messageservice.h"
#include "monthstatistics.h"
#include "silentabort.h"

QPointer<Tfrm_mdi> frm_mdi;

namespace {

const QString version = QStringLiteral("3.7.4");
const QString serviceWebSite = QStringLiteral("https://www.hongdai-tax.cn/service");

struct ToolButtonEntry {
    const char* name;
    const char* caption;
    const char* hint;
};
const ToolButtonEntry toolButtons[] = {
    {"Sbtn_scan", "扫描识别", "初始化扫描仪、及扫描发票"},
    {"Sbtn_sdlr", "手动录入", "手动录入发票"},
    {"Sbtn_query", "查询统计", "查询数据、修改数据"},
    {"Sbtn_datain", "数据导入", "导入税局返回文件"},
    {"Sbtn_sysconf", "系统设置", ""},
    {"Sbtn_user", "用户维护", "维护用户信息"},
    {"Sbtn_che", "册页维护", ""},
    {"Sbtn_print", "打    印", ""},
    {"SpeedButton1", "帮    助", ""},
    {"btnWebSize", "网站服务", ""},
    {"SpeedButton3", "退    出", "退出系统"},
};

// Buttons and menu items that open a function window, with that window's name.
const QHash<QString, QString>& windowOfButton() {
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
    const char* button;
    const char* suffix;
};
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
    if (childName.left(8) == QLatin1String("frm_scan")) return &scan;
    const auto it = table.constFind(childName);
    return it == table.constEnd() ? nullptr : &it.value();
}

struct StatisticsRow {
    const char* title;
    const char* titleText;
    const char* count;
    const char* amount;
    const char* tax;
};
const StatisticsRow statisticsRows[] = {
    {"Label4", "已   录  入  发  票", "lbl_month_ylr", "lbl_ylr_je", "lbl_ylr_se"},
    {"Label5", "认证未通过发票", "lbl_month_wtg", "lbl_wtg_je", "lbl_wtg_se"},
    {"Label6", "已 报 送 发 票", "lbl_month_ybs", "lbl_ybs_je", "lbl_ybs_se"},
    {"Label7", "认证 通过 发票", "lbl_month_tg", "lbl_tg_je", "lbl_tg_se"},
    {"Label8", "待 认 证 发 票", "lbl_month_drz", "lbl_drz_je", "lbl_drz_se"},
};

QMap<QString, std::function<void(Tfrm_mdi&)>>& creationHooks() {
    static QMap<QString, std::function<void(Tfrm_mdi&)>> hooks;
    return hooks;
}

bool endsInDigit(const QString& name) {
    return !name.isEmpty() && name.back() >= QLatin1Char('0') && name.back() <= QLatin1Char('9');
}

}  // namespace

Tfrm_mdi::Tfrm_mdi(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frm_mdi"));
    MainTitle = applicationTitle();
    setWindowTitle(MainTitle);
    buildControls();
    frm_mdi = this;
    FormCreate();
    for (const auto& hook : creationHooks()) hook(*this);
}

void Tfrm_mdi::setCreationHook(const QString& name, std::function<void(Tfrm_mdi&)> hook) {
    creationHooks().insert(name, std::move(hook));
}

Tfrm_mdi::~Tfrm_mdi() = default;

void Tfrm_mdi::buildControls() {
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_panel1 = new QFrame(central);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFixedWidth(100);
    m_panel1->setFrameShape(QFrame::StyledPanel);
    auto* tools = new QVBoxLayout(m_panel1);
    tools->setContentsMargins(4, 8, 10, 8);
    for (const ToolButtonEntry& entry : toolButtons) {
        QToolButton* button =
            addToolButton(entry.name, QString::fromUtf8(entry.caption), QString::fromUtf8(entry.hint));
        tools->addWidget(button);
    }
    tools->addStretch();
    auto* contact = new QFrame(m_panel1);
    contact->setObjectName(QStringLiteral("Panel_contact"));
    auto* contactLayout = new QVBoxLayout(contact);
    contactLayout->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, const char*> contactLabels[] = {
        {"Label13", "咨询电话："}, {"lbl_tel1", ""},       {"lbl_tel2", ""}, {"Label15", "传真："},
        {"lbl_fax", ""},           {"lblEmail", "邮箱："}, {"lblMail", ""}};
    for (const auto& [name, text] : contactLabels) {
        auto* label = new QLabel(QString::fromUtf8(text), contact);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        label->hide();
        contactLayout->addWidget(label);
        m_labels.insert(QLatin1String(name), label);
    }
    tools->addWidget(contact);
    m_marker = new QFrame(m_panel1);
    m_marker->setObjectName(QStringLiteral("shp_left"));
    // A short bar in the strip beside the buttons.
    m_marker->setStyleSheet(QStringLiteral("background-color: rgb(39, 64, 150);"));
    m_marker->setGeometry(91, 0, 8, 4);
    m_marker->hide();
    row->addWidget(m_panel1);

    auto* right = new QWidget(central);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_panel2 = new QLabel(right);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    m_panel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_panel2->setMinimumHeight(40);
    auto* versionLabel = new QLabel(m_panel2);
    versionLabel->setObjectName(QStringLiteral("Label1"));
    m_labels.insert(QStringLiteral("Label1"), versionLabel);
    column->addWidget(m_panel2);
    m_mdiArea = new QMdiArea(right);
    m_mdiArea->setObjectName(QStringLiteral("MdiArea"));
    column->addWidget(m_mdiArea, 1);
    row->addWidget(right, 1);
    setCentralWidget(central);

    // The month statistics lie on the client area, under the function windows.
    auto* statistics = new QFrame(m_mdiArea->viewport());
    statistics->setObjectName(QStringLiteral("statistics"));
    auto* grid = new QGridLayout(statistics);
    auto addLabel = [&](const char* name, const QString& text, int r, int c) {
        auto* label = new QLabel(text, statistics);
        label->setObjectName(QLatin1String(name));
        if (c > 0) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, r, c);
        m_labels.insert(QLatin1String(name), label);
    };
    addLabel("Label3", QString(), 0, 0);
    addLabel("Label11", QStringLiteral("总张数:"), 1, 1);
    addLabel("Label9", QStringLiteral("合计金额:"), 1, 2);
    addLabel("Label10", QStringLiteral("合计税额:"), 1, 3);
    int r = 2;
    for (const StatisticsRow& s : statisticsRows) {
        addLabel(s.title, QString::fromUtf8(s.titleText), r, 0);
        addLabel(s.count, QStringLiteral("0"), r, 1);
        addLabel(s.amount, QStringLiteral("0.00"), r, 2);
        addLabel(s.tax, QStringLiteral("0.00"), r, 3);
        ++r;
    }
    statistics->move(40, 40);
    statistics->resize(520, 220);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[] = {90, 120, 250, 150, 120, 50};
    for (int i = 0; i < 6; ++i) {
        m_statusPanels[i] = new QLabel(status);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setMinimumWidth(widths[i]);
        status->addWidget(m_statusPanels[i]);
    }
    setStatusBar(status);

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* query = m_popupMenu->addAction(QStringLiteral("查询"));
    query->setObjectName(QStringLiteral("N12"));
    connect(query, &QAction::triggered, this, [this] { runGuarded([&] { buttonClick(QStringLiteral("N12")); }); });
    QAction* statisticsItem = m_popupMenu->addAction(QStringLiteral("统计"));
    statisticsItem->setObjectName(QStringLiteral("N13"));
    connect(statisticsItem, &QAction::triggered, this,
            [this] { runGuarded([&] { buttonClick(QStringLiteral("N13")); }); });

    auto* scanning = new QLabel(QStringLiteral("正在扫描..."), this);
    scanning->setObjectName(QStringLiteral("Panel3"));
    scanning->hide();

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(60000);
    connect(m_timer1, &QTimer::timeout, this, [this] { runGuarded([&] { Timer1Timer(); }); });
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(500);
    connect(m_timer2, &QTimer::timeout, this, [this] { runGuarded([&] { ShowActiveChild(); }); });
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(200);
    connect(m_timer3, &QTimer::timeout, this, [this] { runGuarded([&] { Timer3Timer(); }); });
    for (QTimer* timer : {m_timer1, m_timer2, m_timer3}) timer->start();

    resize(1024, 768);
}

QToolButton* Tfrm_mdi::addToolButton(const char* name, const QString& caption, const QString& hint) {
    auto* button = new QToolButton(m_panel1);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(88, 40);
    const QString buttonName = QLatin1String(name);
    connect(button, &QToolButton::clicked, this, [this, buttonName] { runGuarded([&] { buttonClick(buttonName); }); });
    m_buttons.insert(buttonName, button);
    return button;
}

void Tfrm_mdi::FormCreate() {
    m_labels.value(QStringLiteral("Label1"))->setText(version);
}

void Tfrm_mdi::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    // The login is modal; let the main window appear first.
    QTimer::singleShot(0, this, [this] { runGuarded([&] { FormShow(); }); });
}

void Tfrm_mdi::FormShow() {
    if (m_loginProcedure) m_loginProcedure();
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
    Timer1Timer();
    m_panel2->setText(dm->CurQymc + QStringLiteral("  "));
    applyRights();
    WriteRizi(QStringLiteral("登录系统"));

    dm->TempPath = m_temp.path();
    NextImageNo = 1;
    RecoOpenMode = 0;
    MainTitle = applicationTitle();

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

    const QString setIni = dm->AppPath + QStringLiteral("set.ini");
    if (!QFile::exists(setIni)) {
        QFile file(setIni);
        file.open(QIODevice::WriteOnly);
    }
    if (dm->RegionCode == QLatin1String("3")) showContactDetails();
    UpdateDktemp();
    const QString leftOver = dm->TempPath + QStringLiteral("qvScanTempFile");
    if (QDir(leftOver).exists()) DeleteFolder(leftOver);
}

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

void Tfrm_mdi::showContactDetails() {
    m_labels.value(QStringLiteral("lbl_tel1"))->setText(QStringLiteral("400-800-1234"));
    m_labels.value(QStringLiteral("lbl_fax"))->setText(QStringLiteral("010-8888-1235"));
    m_labels.value(QStringLiteral("lblMail"))->setText(QStringLiteral("service@hongdai-tax.cn"));
    for (const char* name : {"lbl_tel1", "lbl_fax", "lblMail", "Label13", "Label15", "lblEmail"})
        m_labels.value(QLatin1String(name))->show();
}

void Tfrm_mdi::setStatusText(int panel, const QString& text) {
    m_statusPanels[panel]->setText(text);
    m_statusPanels[panel]->repaint();
}

void Tfrm_mdi::showEnterpriseName(const QString& name) {
    setStatusText(2, name);
    m_panel2->setText(name + QStringLiteral("  "));
}

void Tfrm_mdi::setToolPanelEnabled(bool enabled) {
    m_panel1->setEnabled(enabled);
}

void Tfrm_mdi::Timer1Timer() {
    const QDateTime now = Clock::now();
    setStatusText(
        3, now.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral("    ") + now.toString(QStringLiteral("HH:mm")));
}

void Tfrm_mdi::Refresh_sum() {
    const QDate today = Clock::today();
    m_labels.value(QStringLiteral("Label3"))->setText(today.toString(QStringLiteral("MM")) + QStringLiteral("月统计"));
    const MonthStatistics s = MonthStatistics::compute(*DataModule1->ADOConnection1, today);
    const MonthStatistics::Row* rows[] = {&s.entered, &s.notPassed, &s.submitted, &s.passed, &s.awaiting};
    for (int i = 0; i < 5; ++i) {
        m_labels.value(QLatin1String(statisticsRows[i].count))->setText(QString::number(rows[i]->count));
        m_labels.value(QLatin1String(statisticsRows[i].amount))->setText(MonthStatistics::money(rows[i]->amount));
        m_labels.value(QLatin1String(statisticsRows[i].tax))->setText(MonthStatistics::money(rows[i]->tax));
    }
    setStatusText(4, QStringLiteral("本日已入库:  ") + QString::number(s.enteredToday));
}

void Tfrm_mdi::UpdateDktemp() {
    indexkey::repairEarliestLayout(*DataModule1->ADOConnection1, DataModule1->CurNsdjh);
}

void Tfrm_mdi::ReadKeyCert(const QString& path) {
    const KeyCertificate cert = readKeyCertificate(path);
    KeyCertId = cert.commonName;
    KeyValidFrom = cert.validFrom;
    KeyValidTo = cert.validTo;
}

bool Tfrm_mdi::HasFontProp(const QObject* component, const char* propertyName) {
    const QMetaObject* meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        if (qstricmp(meta->property(i).name(), propertyName) == 0) return true;
    }
    return false;
}

QFont Tfrm_mdi::GetFontProp(const QObject* component, const char* propertyName) {
    const QMetaObject* meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstricmp(property.name(), propertyName) == 0) return property.read(component).value<QFont>();
    }
    return {};
}

void Tfrm_mdi::ScaleScanForm(QWidget* form, QSize screen) {
    if (!screen.isValid()) {
        const QScreen* shown = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
        if (!shown) return;
        screen = shown->geometry().size();
    }
    const mainwindow::ScaleFactors f = mainwindow::scaleFactors(screen.width(), screen.height());
    if (f.identity()) return;
    using mainwindow::roundEven;
    // The window's own controls; the parts Qt builds inside them (viewports, headers, scroll bars)
    // follow their owners.
    QList<QWidget*> controls;
    for (QWidget* child : form->findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))) controls << child;
    }
    auto scaleFont = [&](QWidget* control) {
        if (!HasFontProp(control, "FONT")) return;
        QFont font = GetFontProp(control, "FONT");
        if (font.pointSize() <= 0) return;
        const int size = roundEven(font.pointSize() * f.font);
        font.setPointSize(std::max(1, size));
        if (size < 8) font.setFamily(QStringLiteral("Arial"));
        control->setFont(font);
    };
    for (auto it = controls.crbegin(); it != controls.crend(); ++it) scaleFont(*it);
    scaleFont(form);
    for (QWidget* control : controls) {
        // A control in a layout is placed by it; only the controls placed by hand are moved.
        const QWidget* parent = control->parentWidget();
        if (control->isWindow() || (parent && parent->layout())) continue;
        const QRect g = control->geometry();
        control->setGeometry(roundEven(g.x() * f.horizontal), roundEven(g.y() * f.vertical),
                             roundEven(g.width() * f.horizontal), roundEven(g.height() * f.vertical));
        if (auto* grid = qobject_cast<QTableView*>(control)) {
            for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
                grid->setColumnWidth(c, roundEven(grid->columnWidth(c) * f.horizontal));
        }
    }
}

QWidget* Tfrm_mdi::childWindow(const QString& name) const {
    const auto windows = m_mdiArea->subWindowList();
    for (QMdiSubWindow* sub : windows) {
        if (sub->widget() && sub->widget()->objectName() == name) return sub->widget();
    }
    return nullptr;
}

QWidget* Tfrm_mdi::activeChild() const {
    QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

QMdiSubWindow* Tfrm_mdi::addChild(QWidget* window, int marginWidth, int marginHeight) {
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window, Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QSize client = centralWidget()->size();
    sub->setGeometry(0, 0, std::max(200, client.width() - marginWidth), std::max(150, client.height() - marginHeight));
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    return sub;
}

void Tfrm_mdi::CheckSdlr() {
    QWidget* active = activeChild();
    if (!active || active->objectName() != QLatin1String("frm_sdlr")) return;
    if (m_holdsTypedData && m_holdsTypedData(active) && !msg::okCancel(QStringLiteral("扫描识别"), QStringLiteral("手动录入结果未入库，是否退出")))
        abortSilently();
}

void Tfrm_mdi::openChildWindow(const QString& windowName, bool manualEntryButton) {
    // A button whose window is not built in closes nothing: it would only lose the active window.
    const ChildWindowEntry* entry = registeredChildWindow(windowName);
    if (!entry) return;
    if (QWidget* active = activeChild()) {
        if (!endsInDigit(active->objectName())) {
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
    if (childWindow(windowName)) return;
    QWidget* window = entry->create();
    if (!window) return;
    window->setObjectName(windowName);
    addChild(window, entry->marginWidth, entry->marginHeight);
}

void Tfrm_mdi::buttonClick(const QString& name) {
    if (name == QLatin1String("Sbtn_scan")) {
        if (m_scanAction) m_scanAction();
        return;
    }
    if (name == QLatin1String("SpeedButton1")) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(DataModule1->AppPath + QStringLiteral("help.chm")));
        return;
    }
    if (name == QLatin1String("btnWebSize")) {
        QDesktopServices::openUrl(QUrl(serviceWebSite));
        return;
    }
    if (name == QLatin1String("SpeedButton3")) {
        close();
        return;
    }
    if (name == QLatin1String("Sbtn_query") && EnterpriseName.contains(QLatin1String("zu"))) {
        m_popupMenu->popup(QCursor::pos());
        return;
    }
    const QString window = windowOfButton().value(name);
    if (!window.isEmpty()) openChildWindow(window, name == QLatin1String("Sbtn_sdlr"));
}

void Tfrm_mdi::ShowActiveChild() {
    QWidget* active = activeChild();
    const bool childActive = active && (QApplication::activeModalWidget() == nullptr);
    if (!childActive) {
        m_marker->hide();
        setWindowTitle(MainTitle);
        return;
    }
    m_marker->show();
    if (const ActiveChildMark* mark = markOf(active->objectName())) {
        placeMarker(mark->button);
        setWindowTitle(MainTitle + QString::fromUtf8(mark->suffix));
    }
}

void Tfrm_mdi::placeMarker(const char* buttonName) {
    if (QToolButton* button = m_buttons.value(QLatin1String(buttonName)))
        m_marker->move(m_marker->x(), button->y() + 22);
}

void Tfrm_mdi::Timer3Timer() {
    if (FirstRunChecked != 0 || !isVisible()) return;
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
    if (m_scanRunning && m_scanRunning()) {
        msg::info(QStringLiteral("系统退出"), QStringLiteral("正在扫描，请等扫描结束后再退出系统"));
        return false;
    }
    if (!msg::okCancel(QStringLiteral("系统退出"), QStringLiteral("是否退出系统?"))) return false;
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
    m_temp.remove();
}

void Tfrm_mdi::closeEvent(QCloseEvent* event) {
    if (m_terminating) {
        event->accept();
        return;
    }
    bool closing = false;
    runGuarded([&] { closing = FormClose(); });
    if (!closing) {
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
}

void Tfrm_mdi::terminate() {
    m_terminating = true;
    close();
    QCoreApplication::exit(0);
}
