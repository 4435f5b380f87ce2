// The export's windows driven by their control names: the month dialog's period, the format
// dialog's choice and Cancel, and the export window from its creation by the query window's button
// to a plain package on disk, a cancelled format choice, a key file that is no certificate and
// the return button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Unit_mach1.h"
#include "Unit_mdi.h"
#include "Unit_out.h"
#include "Unit_seletype.h"
#include "clock.h"
#include "datamodule.h"
#include "dataset.h"
#include "exportlaunch.h"
#include "exportrun.h"
#include "gridchecks.h"
#include "packagereader.h"
#include "register_exchange.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

// Finds a child by object name. A missing child is recorded as a failure that names it, and null
// is returned.
template <typename T>
T* control(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Answers the next modal dialog once it is shown: `act` receives it and presses its buttons.
void whenModal(std::function<void(QWidget*)> act) {
    // A zero-delay single shot runs from the event loop, which the modal dialog's own loop keeps
    // turning. So the answer must be queued before the call that opens the dialog, and it then
    // finds that dialog as the active modal widget.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* dialog = QApplication::activeModalWidget();
        // An assertion here leaves only the lambda, not the test.
        ASSERT_NE(dialog, nullptr) << "no modal dialog shown";
        act(dialog);
    });
}

// The format dialog's answer: an item and a button, the Escape key, or the close box.
const char* const escapeKey = "Escape";
// Item 0 clicks the first radio button and item 1 the second. A negative item leaves the current
// choice. Then Escape, a named button, or, for null, the close box ends the dialog.
void chooseFormat(int item, const char* button) {
    whenModal([item, button](QWidget* dialog) {
        if (item >= 0) control<QRadioButton>(dialog, item == 0 ? "RzRadioGroup1Item0" : "RzRadioGroup1Item1")->click();
        if (button == escapeKey)
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        else if (button)
            control<QPushButton>(dialog, button)->click();
        else
            dialog->close();
    });
}

enum class Arrow { Upper, Lower };

// A mouse click on the scroll bar's arrow, where the operator clicks it.
void clickArrow(QScrollBar* bar, Arrow arrow) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect rect = bar->style()->subControlRect(
        QStyle::CC_ScrollBar, &option,
        arrow == Arrow::Upper ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, bar);
    // An empty rectangle means the style draws no such arrow, and a click there would test
    // nothing.
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
}

// Signs in, shows the main window and creates the month dialog frm_mach1 and the format dialog
// frm_seleType for it. The export window tests below build on this setup.
class ExportDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        mw = signedin::showMainWindow();
        createExportDialogs(mw.get());
        ASSERT_TRUE(frm_mach1 && frm_seleType);
    }
    // The two dialogs are deleted before the main window they were created for, and the data
    // module goes last.
    void TearDown() override {
        delete frm_mach1;
        delete frm_seleType;
        mw.reset();
        dm.reset();
        Clock::reset();
    }

    // Edit2 holds the month, and Label7 holds the sentence naming it.
    QString monthText() { return control<QLineEdit>(frm_mach1, "Edit2")->text(); }
    QString label() { return control<QLabel>(frm_mach1, "Label7")->text(); }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;
};

TEST_F(ExportDialogsTest, MonthDialogShowsTodayAndItsArrowsStepWithinTheBounds) {
    // A fixed clock makes the opening values known: year 2026 and month 08, two digits on opening.
    Clock::setFixed(QDateTime(QDate(2026, 8, 3), QTime(9, 0)));
    frm_mach1->show();
    EXPECT_EQ(frm_mach1->windowTitle(), QStringLiteral("导出月份选择"));
    EXPECT_EQ(control<QLineEdit>(frm_mach1, "Edit1")->text(), QStringLiteral("2026"));
    EXPECT_EQ(monthText(), QStringLiteral("08"));
    EXPECT_EQ(label(), QStringLiteral("当前导出的数据为08月份需要认证的数据"));

    auto* year = control<QScrollBar>(frm_mach1, "UpDown1");
    auto* month = control<QScrollBar>(frm_mach1, "UpDown2");
    // One click on the upper arrow of UpDown2 raises 08 to 9, now without a leading zero, and the
    // label follows.
    clickArrow(month, Arrow::Upper);
    EXPECT_EQ(monthText(), QStringLiteral("9"));
    EXPECT_EQ(label(), QStringLiteral("当前导出的数据为9月份需要认证的数据"));

    const struct {
        QScrollBar* arrows;
        const char* edit;
        int from;  // 0: the value the previous case left
        Arrow arrow;
        const char* shown;
    } clicks[] = {{month, "Edit2", 0, Arrow::Lower, "8"},      {year, "Edit1", 0, Arrow::Upper, "2027"},
                  {year, "Edit1", 0, Arrow::Lower, "2026"},    {year, "Edit1", 2050, Arrow::Upper, "2050"},
                  {year, "Edit1", 2001, Arrow::Lower, "2000"}, {year, "Edit1", 0, Arrow::Lower, "2000"},
                  {month, "Edit2", 11, Arrow::Upper, "12"},    {month, "Edit2", 0, Arrow::Upper, "12"},
                  {month, "Edit2", 1, Arrow::Lower, "1"}};
    // Traced: 9 down gives 8. 2026 goes up to 2027 and back. 2050 up stays 2050, 2001 down gives
    // 2000, and a further down stays 2000, so years run from 2000 to 2050. 11 up gives 12, 12 up
    // stays 12, and 1 down stays 1.
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << c.edit << " from " << c.from << (c.arrow == Arrow::Upper ? " up" : " down"));
        // setValue places the bar directly, without an arrow click, to start a case next to a
        // bound.
        if (c.from) c.arrows->setValue(c.from);
        clickArrow(c.arrows, c.arrow);
        EXPECT_EQ(control<QLineEdit>(frm_mach1, c.edit)->text(), QLatin1String(c.shown));
        // The edits are read-only, so the arrows are the only way to change the values.
        EXPECT_TRUE(control<QLineEdit>(frm_mach1, c.edit)->isReadOnly());
    }
    // The year is not part of the label.
    EXPECT_EQ(label(), QStringLiteral("当前导出的数据为1月份需要认证的数据"));

    // Only the button leaves the dialog.
    frm_mach1->reject();
    // reject, which QDialog also runs for the Escape key, leaves the dialog visible, so the test
    // hides it by hand.
    EXPECT_TRUE(frm_mach1->isVisible());
    frm_mach1->hide();
}

// The dialog's year and month are the tax month, and OK stores the following month's first and
// last day in the main window. For example, 2023 and 12 give 2024/01/01 and 2024/01/31, as in the
// ExportPeriod table.
TEST_F(ExportDialogsTest, MonthDialogLeavesTheMonthAfterTheChosenOne) {
    const struct {
        int year, month;
        const char *from, *to;
    } months[] = {{2024, 1, "2024/02/01", "2024/02/29"},
                  {2023, 1, "2023/02/01", "2023/02/28"},
                  {2023, 12, "2024/01/01", "2024/01/31"},
                  {2050, 12, "2051/01/01", "2051/01/31"}};
    for (const auto& m : months) {
        SCOPED_TRACE(m.from);
        frm_mach1->show();
        control<QScrollBar>(frm_mach1, "UpDown1")->setValue(m.year);
        control<QScrollBar>(frm_mach1, "UpDown2")->setValue(m.month);
        control<QPushButton>(frm_mach1, "RzBitBtn1")->click();
        // OK hides the dialog, so each case shows it again.
        EXPECT_FALSE(frm_mach1->isVisible());
        EXPECT_EQ(mw->ExportDateFrom, QLatin1String(m.from));
        EXPECT_EQ(mw->ExportDateTo, QLatin1String(m.to));
    }

    // The only-new box keeps its state from one use to the next.
    EXPECT_FALSE(mw->ExportOnlyNew);
    frm_mach1->show();
    control<QCheckBox>(frm_mach1, "CheckBox1")->setChecked(true);
    control<QPushButton>(frm_mach1, "RzBitBtn1")->click();
    EXPECT_TRUE(mw->ExportOnlyNew);
    // Reopening shows the box still checked, and a plain OK keeps ExportOnlyNew true.
    frm_mach1->show();
    EXPECT_TRUE(control<QCheckBox>(frm_mach1, "CheckBox1")->isChecked());
    control<QPushButton>(frm_mach1, "RzBitBtn1")->click();
    EXPECT_TRUE(mw->ExportOnlyNew);
}

TEST_F(ExportDialogsTest, FormatDialogChoiceAndCancel) {
    const struct {
        const char* what;
        int item;
        const char* button;  // nullptr: the close box
        const char *outType, *outCancel;
    } answers[] = {
        {"plain", 1, "RzBitBtn_ok", "0", "0"},
        {"the choice stays for the next use", -1, "RzBitBtn_ok", "0", "0"},
        {"encrypted", 0, "RzBitBtn_ok", "1", "0"},
        {"cancel keeps the output type", 1, "RzBitBtn_close", "1", "1"},
        {"the close box goes on with the output type held", -1, nullptr, "1", "0"},
        {"Escape is Cancel", 1, escapeKey, "1", "1"},
    };
    // OutType starts at 1 so that the first answer, the plain item, visibly changes it to 0.
    dm->OutType = QStringLiteral("1");
    // Traced from 1: plain and OK give 0. OK without a click keeps the plain item, so 0 again.
    // Encrypted and OK give 1. Plain then Cancel keeps 1 and sets OutCancel to 1. The close box
    // goes on with 1 and OutCancel 0. Escape acts as Cancel.
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        chooseFormat(a.item, a.button);
        // exec blocks in the dialog's own loop until the queued answer ends it.
        frm_seleType->exec();
        EXPECT_FALSE(frm_seleType->isVisible());
        EXPECT_EQ(dm->OutType, QLatin1String(a.outType));
        EXPECT_EQ(dm->OutCancel, QLatin1String(a.outCancel));
    }
    // The plain item clicked before Escape stays selected for the next use, although Escape kept
    // OutType at 1.
    EXPECT_EQ(frm_seleType->ItemIndex(), 1) << "the last choice is shown again";
    EXPECT_TRUE(messages.shown().isEmpty());
}

// The export window over invoices of the tax month 2026-11 (copy-tax dates in December).
class ExportWindowTest : public ExportDialogsTest {
protected:
    void SetUp() override {
        ExportDialogsTest::SetUp();
        registerExchangeWindows();
        ASSERT_TRUE(out.isValid());
        // exportrun::state() is shared across tests, so it is cleared before and after each one.
        exportrun::state() = {};
        // Four invoices, all with ybs 0 and csrq 2026-12-15. 01A1 (jg 02) and 02A1 (jg 06) are
        // pending; 03A1 (jg 00) and 04A1 (jg 01) are certified consistent. Their rzcs values are
        // 1, 0, 1 and 1.
        addInvoice(QStringLiteral("2611000101A1"), QStringLiteral("02"), 1, 100, 13);
        addInvoice(QStringLiteral("2611000102A1"), QStringLiteral("06"), 0, 1234.5, 160.49);
        addInvoice(QStringLiteral("2611000103A1"), QStringLiteral("00"), 1, 50, 6.5);
        addInvoice(QStringLiteral("2611000104A1"), QStringLiteral("01"), 1, 0.1, 0.01);
        mw->MainTitle = QStringLiteral("主标题");
    }
    void TearDown() override {
        // The export window sits in an MDI subwindow, its parent, so deleting the parent removes
        // both.
        if (frm_out) delete frm_out->parentWidget();
        exportrun::state() = {};
        ExportDialogsTest::TearDown();
    }

    void addInvoice(const QString& sy, const QString& jg, int rzcs, double je, double se) {
        dm->ADOConnection1->exec(
            QStringLiteral("INSERT INTO dktemp (fpdm, fphm, nsdjh, xfdjh, kprq, sy, jg, rzcs, ybs, jhjje, jhjse, mw, "
                           "csrq) VALUES ('1100094140', ?, ?, '310101987654321', '2026-11-02 00:00:00', ?, ?, ?, 0, "
                           "?, ?, '0123', '2026-12-15 00:00:00')"),
            {sy.right(8), signedin::taxId, sy, jg, rzcs, je, se});
    }
    // Lists each invoice as the last four characters of sy, then rzcs, then ybs, sorted by sy.
    // Right after SetUp this gives the untouched string below.
    QString marks() {
        QSqlQuery rows = dm->ADOConnection1->exec(QStringLiteral("SELECT sy, rzcs, ybs FROM dktemp ORDER BY sy"));
        QStringList all;
        while (rows.next())
            all << QStringLiteral("%1:%2:%3")
                       .arg(rows.value(0).toString().right(4), rows.value(1).toString(), rows.value(2).toString());
        return all.join(QLatin1Char(' '));
    }
    // The query window's export button with tax month 2026-11 chosen in the month dialog.
    void openFromQuery(const SqlCondition& condition = {}) {
        // The answer is queued first because openExportWindow shows the month dialog modally and
        // waits for it.
        whenModal([](QWidget* dialog) {
            ASSERT_EQ(dialog, frm_mach1.data());
            control<QScrollBar>(dialog, "UpDown1")->setValue(2026);
            control<QScrollBar>(dialog, "UpDown2")->setValue(11);
            control<QPushButton>(dialog, "RzBitBtn1")->click();
        });
        openExportWindow(condition);
        ASSERT_TRUE(frm_out);
    }
    QString text(const char* label) { return control<QLabel>(frm_out, label)->text(); }
    QStringList totals() { return {text("lbl_sum"), text("lbl_je"), text("lbl_se")}; }
    QStringList gridKeys() {
        QAbstractItemModel* model = control<QTableView>(frm_out, "DBGrid1")->model();
        QStringList keys;
        // Column 2 of the grid's model holds sy, shortened here to its last four characters.
        for (int row = 0; row < model->rowCount(); ++row) keys << model->index(row, 2).data().toString().right(4);
        return keys;
    }
    void press(const char* button) { control<QPushButton>(frm_out, button)->click(); }
    QStringList outFiles() { return QDir(out.path()).entryList(QDir::Files); }

    QTemporaryDir out;
};

const QString untouched = QStringLiteral("01A1:1:0 02A1:0:0 03A1:1:0 04A1:1:0");

TEST_F(ExportWindowTest, OpensOnThePeriodWithTotalsAndSwitchesModes) {
    // A staged result holds back its invoice, and a staged row without a key holds back nothing else.
    dm->ADOConnection1->exec(QStringLiteral("INSERT INTO dkdatain (sy) VALUES ('2611000102A1')"));
    dm->ADOConnection1->exec(QStringLiteral("INSERT INTO dkdatain (sy) VALUES (NULL)"));
    openFromQuery();
    // Opening gives one warning, with the same caption and text as
    // exportselection::warnOfStagedResults shows.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据管理"));
    EXPECT_EQ(messages.last().text, QStringLiteral("导入库中还有数据未处理，这些数据将不能被导出."));
    EXPECT_EQ(messages.last().icon, MsgIcon::None);
    // November chosen in the dialog gives a period starting 2026/12/01.
    EXPECT_EQ(mw->ExportDateFrom, QStringLiteral("2026/12/01"));
    EXPECT_EQ(mw->windowTitle(), QStringLiteral("主标题   -->数据导出"));
    // Maximized: the window takes the whole area the child windows have.
    EXPECT_EQ(frm_out->parentWidget()->geometry(), mw->mdiArea()->viewport()->rect());
    EXPECT_EQ(mw->mdiArea()->activeSubWindow()->widget(), frm_out.data());

    // Pending holds 01A1 and 02A1, and the staged result holds back 02A1, leaving only 01A1 with
    // 100.00 and 13.00.
    EXPECT_EQ(gridKeys(), QStringList{QStringLiteral("01A1")});
    EXPECT_EQ(totals(), (QStringList{"1", "100.00", "13.00"}));
    QAbstractItemModel* model = control<QTableView>(frm_out, "DBGrid1")->model();
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("结果"));
    EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("纳锐登记号"));
    // In pending mode SpeedButton1 is enabled and SpeedButton2 is not; the certified mode swaps
    // them.
    EXPECT_TRUE(control<QPushButton>(frm_out, "SpeedButton1")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(frm_out, "SpeedButton2")->isEnabled());

    // RadioButton4 lists the certified 03A1 and 04A1, with totals 50 + 0.1 = 50.10 and 6.5 + 0.01
    // = 6.51.
    control<QRadioButton>(frm_out, "RadioButton4")->click();
    EXPECT_EQ(gridKeys(), (QStringList{"03A1", "04A1"}));
    EXPECT_EQ(totals(), (QStringList{"2", "50.10", "6.51"}));
    EXPECT_FALSE(control<QPushButton>(frm_out, "SpeedButton1")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(frm_out, "SpeedButton2")->isEnabled());
    control<QRadioButton>(frm_out, "RadioButton3")->click();
    EXPECT_EQ(totals(), (QStringList{"1", "100.00", "13.00"}));
    EXPECT_TRUE(control<QPushButton>(frm_out, "SpeedButton1")->isEnabled());

    // A second press of the query window's button leaves the open window as it is, without the dialog.
    Tfrm_out* first = frm_out;
    // No answer is queued here, so the call could not return if a modal month dialog appeared. The
    // same window stays and no further message is shown.
    openExportWindow({});
    EXPECT_EQ(frm_out.data(), first);
    EXPECT_EQ(messages.shown().size(), 1);
}

TEST_F(ExportWindowTest, GridShowsMoneyWithTwoDecimalsAndCodesKeysAndTaxIdsInFull) {
    // 05A1 is pending too, so the grid lists 01A1, 02A1 and 05A1.
    addInvoice(QStringLiteral("2611000105A1"), QStringLiteral("06"), 0, 12000, 1560.4);
    openFromQuery();
    auto* grid = control<QTableView>(frm_out, "DBGrid1");
    // The second pass runs after switching to certified and back, checking that the refilled grid
    // keeps the same display.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as opened" : "filled anew");
        ASSERT_EQ(gridKeys(), (QStringList{"01A1", "02A1", "05A1"}));
        // Columns are found by their titles, so the checks hold whatever order the grid uses.
        const int amount = columnTitled(grid, QStringLiteral("合计金额"));
        const int tax = columnTitled(grid, QStringLiteral("合计税额"));
        const struct {
            int row, column;
            const char* shown;
        } cells[] = {{0, amount, "100.00"}, {0, tax, "13.00"},       {1, amount, "1234.50"},
                     {1, tax, "160.49"},    {2, amount, "12000.00"}, {2, tax, "1560.40"}};
        // Amounts show two decimals whatever the stored value has: 1234.5 as 1234.50, 1560.4 as
        // 1560.40, 12000 as 12000.00.
        for (const auto& c : cells) EXPECT_EQ(shownText(grid, c.row, c.column), QLatin1String(c.shown));
        for (const char* title : {"发票代码", "发票号码", "索引", "销方登记号", "纳锐登记号"})
            expectShownInFull(grid, 0, columnTitled(grid, QString::fromUtf8(title)));
        // The certified list, then the pending one again: the grid is filled anew.
        control<QRadioButton>(frm_out, "RadioButton4")->click();
        control<QRadioButton>(frm_out, "RadioButton3")->click();
    }
    // Shown, not stored, with two decimals.
    EXPECT_DOUBLE_EQ(
        dm->ADOConnection1->scalar(QStringLiteral("SELECT jhjje FROM dktemp WHERE sy = '2611000102A1'")).toDouble(),
        1234.5);
}

TEST_F(ExportWindowTest, QueryConditionTakesThePlaceOfOnlyNewAndEmptyTotals) {
    // Every invoice now counts as exported, so only-new would hide them all.
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET ybs = 1"));
    // The only-new box is checked on the dialog itself, and its state stays for the next opening,
    // as the month dialog test shows.
    frm_mach1->show();
    control<QCheckBox>(frm_mach1, "CheckBox1")->setChecked(true);
    frm_mach1->hide();
    // The condition on fphm 000101A1 brings back 01A1 despite its ybs of 1, because a query
    // condition replaces only-new.
    openFromQuery({QStringLiteral("fphm = ?"), {QStringLiteral("000101A1")}});
    EXPECT_EQ(gridKeys(), QStringList{QStringLiteral("01A1")}) << "exported ones too";
    // Removing the subwindow lets the next openFromQuery create a fresh export window.
    delete frm_out->parentWidget();

    // Without a condition only-new applies again. With every ybs at 1 the grid is empty and the
    // totals read 0, 0.00 and 0.00.
    openFromQuery();
    EXPECT_EQ(gridKeys(), QStringList());
    EXPECT_EQ(totals(), (QStringList{"0", "0.00", "0.00"}));
    chooseFormat(1, "RzBitBtn_ok");
    press("SpeedButton1");
    EXPECT_EQ(messages.last().text, QStringLiteral("数据为空！"));
}

TEST_F(ExportWindowTest, PlainPendingExportWritesThePackageAndMarks) {
    openFromQuery();
    // OutType is set to 1 first, so its final 0 shows the plain choice came from the dialog.
    dm->OutType = QStringLiteral("1");
    chooseFormat(1, "RzBitBtn_ok");
    // answerPath scripts the folder the export asks for, here the temporary out directory.
    messages.answerPath(out.path());
    press("SpeedButton1");

    const QString base = QStringLiteral("RZ0010011010112345678920261212103000");
    EXPECT_EQ(outFiles(), QStringList{base + QStringLiteral(".zip")});
    const PackageContents package = readPackage(out.filePath(base + QStringLiteral(".zip")));
    EXPECT_EQ(package.entries, 1);
    // Two rows go out: the pending 01A1 and 02A1.
    EXPECT_EQ(package.bytes.count("<row "), 2);
    // Both exported invoices get ybs 1. 01A1, with jg 02, also goes from rzcs 1 to 2, while 02A1,
    // with jg 06, keeps 0. 03A1 and 04A1 stay as they were.
    EXPECT_EQ(marks(), QStringLiteral("01A1:2:1 02A1:0:1 03A1:1:0 04A1:1:0"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("数据导出"));
    EXPECT_EQ(messages.last().text, QStringLiteral("导出成功"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(dm->OutType, QStringLiteral("0"));
    // No working copy is left beside the program.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("RZ*")}, QDir::Files), QStringList());
}

TEST_F(ExportWindowTest, RefusedExportsWriteAndMarkNothing) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        // Only whether text is null decides the checks below. Null expects no message; any string,
        // even an empty one, expects one message with the given icon and some text.
        const char *caption, *text;
        MsgIcon icon;
    } refusals[] = {
        {"cancel in the format dialog", [] { chooseFormat(-1, "RzBitBtn_close"); }, nullptr, nullptr, MsgIcon::None},
        {"a key file that is no certificate",
         [this] {
             // The key file holds plain text, not a certificate, and the encrypted item is chosen
             // below.
             dm->KeyPath = folder.file(QStringLiteral("key.dat"));
             QFile key(dm->KeyPath);
             ASSERT_TRUE(key.open(QIODevice::WriteOnly));
             key.write("not a certificate");
             chooseFormat(0, "RzBitBtn_ok");
         },
         "", "", MsgIcon::Error},
    };
    // Both refusals run in one opened window. Messages are cleared per case, and the marks and the
    // out folder must stay as they were.
    openFromQuery();
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        messages.clear();
        r.arrange();
        press("SpeedButton1");
        if (r.text) {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().icon, r.icon);
            EXPECT_FALSE(messages.last().text.isEmpty());
        } else {
            EXPECT_TRUE(messages.shown().isEmpty());
        }
        EXPECT_EQ(marks(), untouched);
        EXPECT_EQ(outFiles(), QStringList());
    }
}

TEST_F(ExportWindowTest, ReturnRemovesTheLeftPackageAndRefreshesTheStatistics) {
    openFromQuery();
    // A leftover package is placed in the program folder and named in the shared export state as
    // the one left behind.
    const QString left = folder.file(QStringLiteral("RZ00100left.zip"));
    QFile(left).open(QIODevice::WriteOnly);
    exportrun::state().leftPackage = left;
    exportrun::state().ExportBaseName = QStringLiteral("RZ00100left");
    // A clock in January 2027 makes the refreshed statistics label show month 01.
    Clock::setFixed(QDateTime(QDate(2027, 1, 1), QTime(8, 0)));
    press("SpeedButton3");
    // Pending events are processed before the checks, and frm_out reads as null once the window is
    // deleted.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frm_out);
    EXPECT_FALSE(QFile::exists(left));
    // The main window's title loses the suffix it gained when the export window opened.
    EXPECT_EQ(mw->windowTitle(), QStringLiteral("主标题"));
    EXPECT_EQ(control<QLabel>(mw.get(), "Label3")->text(), QStringLiteral("01月统计"));
    // The base name outlives the window.
    EXPECT_EQ(exportrun::state().ExportBaseName, QStringLiteral("RZ00100left"));
}

}  // namespace
