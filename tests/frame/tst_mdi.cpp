// The main window: the child-window rule, the month statistics, the backup reminder, rights,
// the index-key repair, the first-use check and shut-down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Unit_mdi.h"
#include "activation.h"
#include "childwindows.h"
#include "clock.h"
#include "datamodule.h"
#include "mainwindowrules.h"
#include "register_settings.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

using signedin::taxId;

// A function window that may refuse to close, as windows with a close question do. Its first field
// is closed to typing, as the settings window's tax id is: activating the window alone leaves the
// keyboard focus where it was.
class FakeChild : public QWidget {
public:
    // Creation order matters: the disabled edit is the first child and the named one the second.
    // Only focus given explicitly can reach the typing field. The 30-pixel offset keeps the two
    // edits from overlapping.
    FakeChild() {
        auto* closedField = new QLineEdit(this);
        closedField->setEnabled(false);
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("openField"));
        field->move(0, 30);
    }
    // Read on every close event. ChildThatRefusesToCloseStopsTheButton sets it before pressing a
    // button and clears it again, so the window can close when the fixture tears down.
    bool refuseClose = false;

protected:
    // Ignoring the event keeps the window open, and the close request reports failure. Otherwise
    // the event keeps Qt's default accepted state and the window closes.
    void closeEvent(QCloseEvent* event) override {
        if (refuseClose) event->ignore();
    }
};

// Each factory in registerFakeWindows stores the window it builds here before returning it. A test
// can then reach the newest window right after openChildWindow. Only the latest window is held;
// earlier ones are not tracked.
FakeChild* lastCreated = nullptr;

// Stands for the desktop's program for a kind of address (a help viewer, a browser): what it was
// asked to open.
class UrlOpener : public QObject {
    Q_OBJECT
public:
    // Collects addresses in the order they arrive. The help test compares it with a one-element
    // list, so a second open of the same address would fail the test.
    QList<QUrl> opened;
public slots:
    // The slot name must match the "open" string given to QDesktopServices::setUrlHandler, which
    // calls it in place of the platform. Q_OBJECT needs the moc include at the end of the file for
    // this slot to exist.
    void open(const QUrl& url) { opened << url; }
};

// Runs from every SetUp, so the factories are registered again for each test. The six plain names
// share one factory that builds a bare FakeChild. The manual entry and settings names get
// factories with the fields their tests read.
void registerFakeWindows() {
    for (const char* name : {"frm_query", "frm_DataIn", "frm_user", "frm_StatisBill", "frmSyModify", "FrmMyPreview"}) {
        // The lambda captures nothing. It builds the window, records it in lastCreated and returns
        // it in one expression.
        registerChildWindow({QLatin1String(name), [] { return lastCreated = new FakeChild; }});
    }
    registerChildWindow({QStringLiteral("frm_sdlr"), [] {
                             auto* w = new FakeChild;
                             for (const char* field : {"edit_mw1", "edit_mw2", "edit_mw3", "edit_mw4", "Edit_fpdm",
                                                       "Edit_fphm", "Edit_je", "Edit_se", "Edit_xfdjh"}) {
                                 auto* edit = new QLineEdit(w);
                                 edit->setObjectName(QLatin1String(field));
                             }
                             return lastCreated = w;
                         }});
    // The manual entry window's own answer stands in for the real window's.
    Tfrm_mdi::setCreationHook(QStringLiteral("manual entry"), [](Tfrm_mdi& mainWindow) {
        mainWindow.setTypedDataCheck([](QWidget* window) {
            // Walks every QLineEdit below the window, including FakeChild's disabled one, and
            // returns true at the first non-empty text. With Edit_fphm set to "12345678" the
            // answer is true and the close question is asked. With every field empty the window
            // closes without a question.
            for (const QLineEdit* edit : window->findChildren<QLineEdit*>())
                if (!edit->text().isEmpty()) return true;
            return false;
        });
    });
    registerChildWindow({QStringLiteral("frm_sysconf"), [] {
                             auto* w = new FakeChild;
                             auto* types = new QComboBox(w);
                             types->setObjectName(QStringLiteral("cbo_type"));
                             types->addItems(QStringList(21, QStringLiteral("type")));
                             types->setCurrentIndex(3);
                             return lastCreated = w;
                         }});
}

// Each test gets a fresh program folder and signed-in data module. The main window is built only
// when a test calls start(), so a test can change the data module first.
class MainWindowTest : public ::testing::Test {
protected:
    // ASSERT here aborts the test before its body if the folder or the sign-in fails, so the body
    // can assume dm is set.
    void SetUp() override {
        registerFakeWindows();
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
    }
    // Order matters: the main window is destroyed while the data module still exists. Clock::reset
    // then undoes any fixed time a test set with Clock::setFixed.
    void TearDown() override {
        mw.reset();
        dm.reset();
        Clock::reset();
    }

    // Shows the main window, which runs its sign-in steps (the login itself is already done).
    void start() { mw = signedin::showMainWindow(); }

    // These three helpers use findChild's result directly, so the object name must exist on the
    // main window.
    QString label(const char* name) { return mw->findChild<QLabel*>(QLatin1String(name))->text(); }
    QString statusPanel(int i) { return mw->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i))->text(); }
    void click(const char* button) { mw->findChild<QToolButton*>(QLatin1String(button))->click(); }
    // The five values bind positionally to rzrq, jg, ybs, jhjje and jhjse. fpdm and fphm are
    // always '1' and '2'. Dates go in as text of the form yyyy-MM-dd hh:mm:ss.
    void addInvoice(const QString& rzrq, const QString& jg, int ybs, double je, double se) {
        dm->ADOConnection1->exec(
            QStringLiteral(
                "INSERT INTO dktemp (fpdm, fphm, rzrq, jg, ybs, jhjje, jhjse) VALUES ('1', '2', ?, ?, ?, ?, ?)"),
            {rzrq, jg, ybs, je, se});
    }
    // Ordering by rowid gives insertion order. The log survives between start() calls, so a second
    // sign-in adds another row.
    QStringList logRows() {
        QStringList rows;
        QSqlQuery q = dm->ADOConnection_rizi->exec(QStringLiteral("SELECT context FROM rizi ORDER BY rowid"));
        while (q.next()) rows << q.value(0).toString();
        return rows;
    }
    // Sorted so the comparisons do not depend on stacking order. Each name comes from the widget
    // inside the sub-window, not from the sub-window itself.
    QStringList openWindows() {
        QStringList names;
        for (QMdiSubWindow* sub : mw->mdiArea()->subWindowList()) names << sub->widget()->objectName();
        names.sort();
        return names;
    }

    // A review window in front with the keyboard focus in one of its fields.
    QWidget* openReviewWindow(const QString& name = QStringLiteral("frm_scan0001")) {
        QWidget* review = signedin::addReviewWindow(*mw, name);
        review->findChild<QLineEdit*>()->setFocus();
        QCoreApplication::processEvents();
        return review;
    }

    // The folder, the scripted message box and the data module live for the whole test. mw is
    // rebuilt by start() and reset between cases.
    TestProgramFolder folder;
    QuestionBoxMessages messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;
};

// After sign-in, status panels 0 to 3 show the user, the tax id, the company and the clock.
// Exactly one log row is written, set.ini is created in the program folder, and the data module
// and the window share one temp path.
TEST_F(MainWindowTest, SignInFillsStatusBarAndLogs) {
    start();
    EXPECT_EQ(statusPanel(0), QStringLiteral("系统管理员"));
    EXPECT_EQ(statusPanel(1), taxId);
    EXPECT_EQ(statusPanel(2), QStringLiteral("测试企业"));
    EXPECT_EQ(statusPanel(3), QStringLiteral("2026/12/12    10:30"));
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("登录系统")});
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("set.ini"))));
    EXPECT_EQ(mw->windowTitle(), QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统"));
    EXPECT_EQ(dm->TempPath, mw->tempPath());
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Active child, button pressed, whether the manual entry holds a value, the answer to the
// question asked (if any), and the windows open afterwards.
struct RuleCase {
    // A test window's name, or nullptr to start with no child window.
    const char* active;
    // Set only in frm_sdlr rows, because only that factory builds Edit_fphm.
    bool filled;
    const char* button;
    const char* question;  // nullptr: none asked
    MsgAnswer answer;
    const char* windowsAfter;  // sorted, comma separated
};

// Every case starts a new main window. Names beginning with frm_scan have no factory, so they are
// added as plain widgets through addChild. All others go through openChildWindow.
TEST_F(MainWindowTest, ChildWindowRule) {
    const RuleCase cases[] = {
        {nullptr, false, "Sbtn_query", nullptr, MsgAnswer::Ok, "frm_query"},
        {"frm_scan0001", false, "Sbtn_query", "扫描结果未入库，是否退出", MsgAnswer::Ok, "frm_query,frm_scan0001"},
        {"frm_scan0001", false, "Sbtn_query", "扫描结果未入库，是否退出", MsgAnswer::Cancel, "frm_scan0001"},
        {"frm_sdlr", true, "Sbtn_datain", "手动录入结果未入库，是否退出", MsgAnswer::Cancel, "frm_sdlr"},
        {"frm_sdlr", true, "Sbtn_datain", "手动录入结果未入库，是否退出", MsgAnswer::Ok, "frm_DataIn"},
        {"frm_sdlr", true, "Sbtn_sdlr", nullptr, MsgAnswer::Ok, "frm_sdlr"},
        {"frm_sdlr", false, "Sbtn_user", nullptr, MsgAnswer::Ok, "frm_user"},
        {"frm_user", false, "Sbtn_user", nullptr, MsgAnswer::Ok, "frm_user"},
        {"frm_query", false, "Sbtn_che", nullptr, MsgAnswer::Ok, "frmSyModify"},
        {"frm_query", false, "Sbtn_print", nullptr, MsgAnswer::Ok, "FrmMyPreview"},
    };
    // SCOPED_TRACE labels any failure with the active window and the button, since all cases share
    // one test.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.active ? c.active : "none") + " / " + c.button);
        start();
        QWidget* before = nullptr;
        if (c.active) {
            const QString name = QLatin1String(c.active);
            if (name.startsWith(QLatin1String("frm_scan"))) {
                before = new QWidget;
                before->setObjectName(name);
                mw->addChild(before);
            } else {
                mw->openChildWindow(name);
                before = mw->childWindow(name);
                // Typing into Edit_fphm is what makes the hooked check report unsaved input.
                if (c.filled)
                    before->findChild<QLineEdit*>(QStringLiteral("Edit_fphm"))->setText(QStringLiteral("12345678"));
            }
        }
        // Clearing first means only the question caused by this press is counted. An answer is
        // queued only when a question is expected.
        messages.clear();
        if (c.question) messages.answer(c.answer);
        click(c.button);
        QCoreApplication::processEvents();
        if (c.question) {
            // Exactly one OK/Cancel question, always captioned 扫描识别, even for the manual entry
            // window.
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, QString::fromUtf8(c.question));
            EXPECT_EQ(messages.last().caption, QStringLiteral("扫描识别"));
            EXPECT_EQ(messages.last().buttons, MsgButtons::OkCancel);
        } else {
            EXPECT_TRUE(messages.shown().isEmpty());
        }
        // Example: with frm_scan0001 active, Sbtn_query and OK give "frm_query,frm_scan0001", so
        // the review window stays open. Cancel leaves only "frm_scan0001".
        EXPECT_EQ(openWindows().join(QLatin1Char(',')).toStdString(), c.windowsAfter);
        // Pressing the active window's own button gives a fresh, empty window.
        if (c.active && QLatin1String(c.active) == QLatin1String("frm_sdlr") &&
            QLatin1String(c.button) == QLatin1String("Sbtn_sdlr")) {
            EXPECT_TRUE(mw->childWindow(QStringLiteral("frm_sdlr"))
                            ->findChild<QLineEdit*>(QStringLiteral("Edit_fphm"))
                            ->text()
                            .isEmpty());
        }
        // Destroying the window here lets the next case's start() build a clean one.
        mw.reset();
    }
}

// The active frm_user refuses to close, so Sbtn_query opens nothing and frm_user stays the only
// window.
TEST_F(MainWindowTest, ChildThatRefusesToCloseStopsTheButton) {
    start();
    mw->openChildWindow(QStringLiteral("frm_user"));
    lastCreated->refuseClose = true;
    click("Sbtn_query");
    QCoreApplication::processEvents();
    EXPECT_EQ(openWindows(), QStringList{QStringLiteral("frm_user")});
    lastCreated->refuseClose = false;
}

// frm_notBuilt has no factory. The filled manual entry window is neither questioned nor closed.
TEST_F(MainWindowTest, ButtonOfAWindowNotBuiltLeavesTheActiveWindowAlone) {
    start();
    mw->openChildWindow(QStringLiteral("frm_sdlr"));
    mw->childWindow(QStringLiteral("frm_sdlr"))
        ->findChild<QLineEdit*>(QStringLiteral("Edit_fphm"))
        ->setText(QStringLiteral("12345678"));
    mw->openChildWindow(QStringLiteral("frm_notBuilt"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(openWindows(), QStringList{QStringLiteral("frm_sdlr")});
}

// Only the active child is subject to the rule. frm_query, active when frm_user opens, is closed.
// frm_user, no longer active after setActiveSubWindow(nullptr), stays when frm_DataIn opens. The
// OK answer is queued for the question the review window added afterwards may raise.
TEST_F(MainWindowTest, OtherChildrenStayOpen) {
    start();
    mw->openChildWindow(QStringLiteral("frm_query"));
    mw->openChildWindow(QStringLiteral("frm_user"));  // closes the active query window
    mw->mdiArea()->setActiveSubWindow(nullptr);
    signedin::addReviewWindow(*mw, QStringLiteral("frm_scan0002"));
    messages.answer(MsgAnswer::Ok);
    click("Sbtn_datain");
    EXPECT_EQ(openWindows(),
              (QStringList{QStringLiteral("frm_DataIn"), QStringLiteral("frm_scan0002"), QStringLiteral("frm_user")}));
}

// Every button and menu item that opens a window, pressed while a review window is in front: the
// question box takes the activation, and when the window manager gives it back the window opened,
// or the one already open behind the review window, is the one in front with the focus.
TEST_F(MainWindowTest, OpenedWindowStaysInFrontWhenTheActivationComesBackAfterTheQuestion) {
    // Each pair maps a button or menu item name to the window it should bring to front. N12 and
    // N13 are the menu items.
    const std::pair<const char*, const char*> buttons[] = {
        {"Sbtn_sdlr", "frm_sdlr"}, {"Sbtn_query", "frm_query"},   {"N12", "frm_query"},
        {"N13", "frm_StatisBill"}, {"Sbtn_datain", "frm_DataIn"}, {"Sbtn_sysconf", "frm_sysconf"},
        {"Sbtn_user", "frm_user"}, {"Sbtn_che", "frmSyModify"},   {"Sbtn_print", "FrmMyPreview"},
    };
    // With alreadyOpen true the target exists first, so the review window added next lies in front
    // of it.
    for (const bool alreadyOpen : {false, true}) {
        for (const auto& [button, name] : buttons) {
            SCOPED_TRACE(std::string(button) + (alreadyOpen ? ", window already open" : ", new window"));
            start();
            const QString windowName = QLatin1String(name);
            if (alreadyOpen) mw->openChildWindow(windowName);
            openReviewWindow();
            messages.clear();
            messages.answer(MsgAnswer::Ok);
            // takesActivation is on only during the press, so the question box takes the
            // activation away. giveBack then plays the window manager returning it to the main
            // window.
            messages.takesActivation = true;
            mw->buttonClick(QLatin1String(button));
            messages.takesActivation = false;
            activation::giveBack(mw.get());
            ASSERT_EQ(messages.shown().size(), 1);
            // The target must be in front, and the caption must no longer name the review
            // function.
            EXPECT_TRUE(activation::inFront(mw->mdiArea(), mw->childWindow(windowName)));
            mw->ShowActiveChild();
            EXPECT_FALSE(mw->windowTitle().endsWith(QStringLiteral("-->扫描识别")));
            mw.reset();
        }
    }
}

// The reported case, with the settings window itself.
TEST_F(MainWindowTest, SettingsWindowStaysInFrontWhenTheActivationComesBackAfterTheQuestion) {
    // Uses the real settings windows. The second press finds frm_sysconf already open behind the
    // review window.
    registerSettingsWindows();
    start();
    openReviewWindow();
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press == 0 ? "first press" : "second press");
        messages.answer(MsgAnswer::Ok);
        messages.takesActivation = true;
        click("Sbtn_sysconf");
        messages.takesActivation = false;
        activation::giveBack(mw.get());
        EXPECT_TRUE(activation::inFront(mw->mdiArea(), mw->childWindow(QStringLiteral("frm_sysconf"))));
        mw->ShowActiveChild();
        // The caption is the program title, three spaces, "-->" and the function's name.
        EXPECT_EQ(mw->windowTitle(), QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统   -->系统设置"));
        // The operator goes back to the review window before pressing again.
        auto* review = qobject_cast<QMdiSubWindow*>(mw->childWindow(QStringLiteral("frm_scan0001"))->parentWidget());
        mw->mdiArea()->setActiveSubWindow(review);
        review->widget()->findChild<QLineEdit*>()->setFocus();
    }
}

// 帮助 and 网站服务 hand their address to the desktop. Where nothing opens it (no program for the
// help file, no browser; the offscreen platform opens nothing) the operator is told which file or
// address could not be opened; where something does, it gets the address and nothing is said.
TEST_F(MainWindowTest, HelpAndWebSiteSayWhatCouldNotBeOpened) {
    // Each case is pressed twice: first with no handler for the scheme, then with UrlOpener
    // registered.
    start();
    const QString help = dm->AppPath + QStringLiteral("help.chm");
    const QString site = QStringLiteral("https://www.hongdai-tax.cn/service");
    const struct {
        const char* button;
        QUrl url;
        const char* caption;
        QString named;
    } cases[] = {
        {"SpeedButton1", QUrl::fromLocalFile(help), "帮助", help},
        {"btnWebSize", QUrl(site), "网站服务", site},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        messages.clear();
        click(c.button);
        // With nothing to open it, one error box with a single OK button names the file or
        // address.
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(messages.last().text.contains(c.named)) << messages.last().text.toStdString();
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(messages.last().buttons, MsgButtons::Ok);

        // Registered for "file" or "https" only around the click, and unset at once so later
        // presses fall back to the platform.
        UrlOpener opener;
        QDesktopServices::setUrlHandler(c.url.scheme(), &opener, "open");
        messages.clear();
        click(c.button);
        QDesktopServices::unsetUrlHandler(c.url.scheme());
        EXPECT_TRUE(messages.shown().isEmpty());
        // With a handler, the exact address goes to it once and no message appears.
        EXPECT_EQ(opener.opened, QList<QUrl>{c.url});
    }
}

// The clock is fixed five minutes into the first day of a month. The month counts keep only
// invoices dated within that calendar month.
TEST_F(MainWindowTest, MonthStatisticsAroundTheMonthEnd) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 1), QTime(0, 5, 0)));
    addInvoice(QStringLiteral("2026-11-30 00:00:00"), QStringLiteral("06"), 0, 1000,
               170);  // stored at 23:59 last month
    addInvoice(QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("06"), 0, 100.005, 17.004);
    addInvoice(QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("02"), 1, 200, 34);
    addInvoice(QStringLiteral("2026-11-30 00:00:00"), QStringLiteral("00"), 1, 50, 8.5);
    addInvoice(QStringLiteral("2026-12-31 00:00:00"), QStringLiteral("01"), 1, 300, 51);
    addInvoice(QStringLiteral("2027-01-01 00:00:00"), QStringLiteral("00"), 0, 9, 9);
    start();
    EXPECT_EQ(label("Label3"), QStringLiteral("12月统计"));
    struct Row {
        const char *count, *je, *se, *expectedCount, *expectedJe, *expectedSe;
    };
    // Worked sums for the month: 100.005 + 200 + 300 gives "600.01" and 17.004 + 34 + 51 gives
    // "102.00". jg 02 counts only the 200 invoice, and jg 01 only the 300 one. ybs 1 counts 200
    // and 300, since the 50 invoice belongs to the previous month. jg 06 counts only 100.005,
    // shown as "100.01".
    const Row rows[] = {
        {"lbl_month_ylr", "lbl_ylr_je", "lbl_ylr_se", "3", "600.01", "102.00"},
        {"lbl_month_wtg", "lbl_wtg_je", "lbl_wtg_se", "1", "200.00", "34.00"},
        {"lbl_month_ybs", "lbl_ybs_je", "lbl_ybs_se", "2", "500.00", "85.00"},
        {"lbl_month_tg", "lbl_tg_je", "lbl_tg_se", "1", "300.00", "51.00"},
        {"lbl_month_drz", "lbl_drz_je", "lbl_drz_se", "1", "100.01", "17.00"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(label(r.count), QLatin1String(r.expectedCount)) << r.count;
        EXPECT_EQ(label(r.je), QLatin1String(r.expectedJe)) << r.je;
        EXPECT_EQ(label(r.se), QLatin1String(r.expectedSe)) << r.se;
    }
    // Two invoices carry today's date.
    EXPECT_EQ(statusPanel(4), QStringLiteral("本日已入库:  2"));

    // Moving the clock into the next month and calling Refresh_sum recounts. The month label is
    // two digits, "01". Only the invoice dated that day remains.
    Clock::setFixed(QDateTime(QDate(2027, 1, 1), QTime(8, 0, 0)));
    mw->Refresh_sum();
    EXPECT_EQ(label("Label3"), QStringLiteral("01月统计"));
    EXPECT_EQ(label("lbl_month_ylr"), QStringLiteral("1"));
    EXPECT_EQ(statusPanel(4), QStringLiteral("本日已入库:  1"));
}

// Dates are compared with the sign-in clock. One day past a 30-day limit reminds (31 days),
// exactly 30 does not, and a very old date gives no reminder at all. A non-numeric limit still
// reminds at 1 day.
TEST_F(MainWindowTest, BackupReminder) {
    struct Case {
        QDate backDate;
        const char* backDays;
        const char* text;  // nullptr: no reminder
    };
    const Case cases[] = {
        {QDate(2000, 1, 1), "30", nullptr},
        {QDate(2026, 11, 12), "30", nullptr},
        {QDate(2026, 11, 11), "30", "系统已经有31天没有备份了。请及时备份"},
        {QDate(2026, 12, 11), "abc", "系统已经有1天没有备份了。请及时备份"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backDate.toString().toStdString());
        dm->BackDate = c.backDate;
        dm->BackDays = QLatin1String(c.backDays);
        messages.clear();
        start();
        if (!c.text) {
            EXPECT_TRUE(messages.shown().isEmpty());
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, QString::fromUtf8(c.text));
            EXPECT_EQ(messages.last().caption, QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统"));
            EXPECT_EQ(messages.last().icon, MsgIcon::None);
        }
        mw.reset();
    }
}

// A clerk with PowerQuery gets only query, user and che enabled. admin gets every listed button
// even with PowerQuery false.
TEST_F(MainWindowTest, RightsDisableButtonsExceptForAdmin) {
    dm->UserCode = QStringLiteral("clerk");
    dm->PowerQuery = true;
    start();
    const std::pair<const char*, bool> expected[] = {
        {"Sbtn_scan", false}, {"Sbtn_query", true},    {"Sbtn_datain", false}, {"Sbtn_print", false},
        {"Sbtn_sdlr", false}, {"Sbtn_sysconf", false}, {"Sbtn_user", true},    {"Sbtn_che", true}};
    for (const auto& [name, enabled] : expected)
        EXPECT_EQ(mw->findChild<QToolButton*>(QLatin1String(name))->isEnabled(), enabled) << name;
    mw.reset();
    dm->UserCode = QStringLiteral("admin");
    dm->PowerQuery = false;
    start();
    for (const auto& [name, enabled] : expected)
        EXPECT_TRUE(mw->findChild<QToolButton*>(QLatin1String(name))->isEnabled()) << name;
}

// Worked repair: '2611456789A1B2C3' keeps its first four characters, drops '456789', moves
// 'A1B2C3' up and pads with '000000'. '2611000101A1B2C3' is left alone.
TEST_F(MainWindowTest, IndexKeysOfTheEarliestLayoutAreRepairedOnce) {
    // Characters 10-15 of the tax id stood where volume and page stand now.
    dm->ADOConnection1->exec(
        QStringLiteral("INSERT INTO dktemp (sy) VALUES ('2611456789A1B2C3'), ('2611000101A1B2C3')"));
    start();
    EXPECT_EQ(dm->ADOConnection1
                  ->scalar(QStringLiteral("SELECT group_concat(sy) FROM (SELECT sy FROM dktemp ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("2611A1B2C3000000,2611000101A1B2C3"));
    // On the second start an old-layout key added in between is not rewritten, so the repair runs
    // once.
    mw.reset();
    dm->ADOConnection1->exec(QStringLiteral("INSERT INTO dktemp (sy) VALUES ('2612456789000001')"));
    start();
    EXPECT_EQ(
        dm->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM dktemp WHERE sy = '2612456789000001'")).toInt(),
        1);
}

// The caption names the active child's function. processEvents lets the closes finish, after which
// the caption returns to the bare title.
TEST_F(MainWindowTest, ActiveChildNamesTheFunctionInTheCaption) {
    start();
    mw->openChildWindow(QStringLiteral("frm_query"));
    mw->ShowActiveChild();
    EXPECT_EQ(mw->windowTitle(), QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统   -->查询统计"));
    signedin::addReviewWindow(*mw, QStringLiteral("frm_scan0007"));
    mw->ShowActiveChild();
    EXPECT_EQ(mw->windowTitle(), QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统   -->扫描识别"));
    for (QMdiSubWindow* sub : mw->mdiArea()->subWindowList()) sub->close();
    QCoreApplication::processEvents();
    mw->ShowActiveChild();
    EXPECT_EQ(mw->windowTitle(), QStringLiteral("泓岱增值税专用发票抵扣联信息企业采集方式系统"));
}

// BeginFlag "0" opens the settings window even for a clerk. Timer3Timer is called directly, the
// combo keeps index 3, and one information box is shown.
TEST_F(MainWindowTest, FirstUseOpensTheSettings) {
    dm->BeginFlag = QStringLiteral("0");
    dm->UserCode = QStringLiteral("clerk");  // also without the settings right
    start();
    mw->Timer3Timer();
    ASSERT_NE(mw->childWindow(QStringLiteral("frm_sysconf")), nullptr);
    EXPECT_EQ(mw->childWindow(QStringLiteral("frm_sysconf"))
                  ->findChild<QComboBox*>(QStringLiteral("cbo_type"))
                  ->currentIndex(),
              3);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("第一次使用本机构，请先进行系统设置"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("提示"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    mw->Timer3Timer();  // only once
    EXPECT_EQ(messages.shown().size(), 1);
}

// Cancel on the exit question makes close() return false. OK with nothing stored returns true and
// adds no log row.
TEST_F(MainWindowTest, ShutDown) {
    start();
    // Cancel keeps the program running and writes nothing.
    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(mw->close());
    EXPECT_EQ(messages.last().text, QStringLiteral("是否退出系统?"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("系统退出"));
    // No stores: no log row.
    messages.answer(MsgAnswer::Ok);
    EXPECT_TRUE(mw->close());
    EXPECT_EQ(logRows(), QStringList{QStringLiteral("登录系统")});
    mw.reset();

    // Second session: stored counts of 3 and 2 and three page files in the temp folder.
    start();
    mw->ScanStoredCount = 3;
    mw->ManualStoredCount = 2;
    mw->NextImageNo = 3;
    const QString temp = mw->tempPath();
    for (const char* page : {"qv0001.bmp", "qv0002.bmp", "qv0003.bmp"}) {
        QFile f(temp + QLatin1String(page));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    bool ended = false;
    mw->setEndScanAction([&] { ended = true; });
    messages.answer(MsgAnswer::Ok);
    EXPECT_TRUE(mw->close());
    EXPECT_TRUE(ended);
    // mid(2) skips both sign-in rows, since the log persists between sessions. The temp folder is
    // removed on exit and the end-scan action runs.
    EXPECT_EQ(logRows().mid(2), (QStringList{QStringLiteral("扫描入库3张"), QStringLiteral("手动录入入库2张")}));
    EXPECT_FALSE(QFileInfo::exists(temp));
}

}  // namespace

namespace {

// Factors are height/900 and width/1440. The font factor is the one nearer 1, and on a tie the
// horizontal one. Example: 1296x990 gives 1.1 and 0.9, both 0.1 away, so the font uses 0.9.
TEST(ReviewWindowScaling, FactorsFollowTheScreen) {
    struct Case {
        int width, height;
        double vertical, horizontal, font;
    };
    const Case cases[] = {
        {1440, 900, 1, 1, 1},
        {1024, 768, 768 / 900.0, 1024 / 1440.0, 768 / 900.0},
        {1920, 1080, 1.2, 1920 / 1440.0, 1.2},
        {1296, 990, 1.1, 0.9, 0.9},  // equally near 1: the horizontal one
    };
    for (const Case& c : cases) {
        const auto f = mainwindow::scaleFactors(c.width, c.height);
        EXPECT_DOUBLE_EQ(f.vertical, c.vertical) << c.width;
        EXPECT_DOUBLE_EQ(f.horizontal, c.horizontal) << c.width;
        EXPECT_DOUBLE_EQ(f.font, c.font) << c.width;
    }
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(mainwindow::roundEven(2.5), 2);
    EXPECT_EQ(mainwindow::roundEven(3.5), 4);
}

// Runs on an unsigned-in main window, with a form that mixes a freely placed edit, a small label
// and an edit inside a layout.
TEST(ReviewWindowScaling, PlacedControlsAndFontsScaleLaidOutOnesFollowTheirLayout) {
    Tfrm_mdi mdi;
    QWidget form;
    auto* placed = new QLineEdit(&form);
    placed->setObjectName(QStringLiteral("edit_fpdm"));
    placed->setGeometry(100, 90, 200, 30);
    QFont font = placed->font();
    font.setPointSize(12);
    placed->setFont(font);
    auto* small = new QLabel(&form);
    small->setObjectName(QStringLiteral("Label1"));
    font.setPointSize(9);
    small->setFont(font);
    auto* box = new QWidget(&form);
    box->setObjectName(QStringLiteral("box"));
    auto* layout = new QVBoxLayout(box);
    auto* inLayout = new QLineEdit(box);
    inLayout->setObjectName(QStringLiteral("edit_fphm"));
    layout->addWidget(inLayout);
    const QRect before = inLayout->geometry();

    // Example: 100,90,200,30 scaled by 0.8 gives 80,72,160,24. Font 12 becomes 9.6 and shows as
    // 10. Font 9 becomes 7.2, shows as 7 and switches to Arial. The laid-out edit keeps its
    // geometry.
    mdi.ScaleScanForm(&form, QSize(1152, 720));  // both factors 0.8
    EXPECT_EQ(placed->geometry(), QRect(80, 72, 160, 24));
    EXPECT_EQ(placed->font().pointSize(), 10);  // 9.6
    EXPECT_EQ(small->font().pointSize(), 7);    // 7.2, below 8: Arial
    EXPECT_EQ(small->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(inLayout->geometry(), before);

    const QRect unchanged = placed->geometry();
    // At 1440x900 both factors are 1, so a second scaling leaves the geometry as it was.
    mdi.ScaleScanForm(&form, QSize(1440, 900));
    EXPECT_EQ(placed->geometry(), unchanged);
}

}  // namespace

#include "tst_mdi.moc"
