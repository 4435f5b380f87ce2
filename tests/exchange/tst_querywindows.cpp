// The query, correction and statistics windows driven through their controls inside a signed-in
// main window: opening from the main window, the filters, classes, hiding, sorting, range selection,
// deletion, Excel export, navigation shared by both windows, the correction's update and deletion,
// and what the query window leaves behind when it closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../frame/formchecks.h"
#include "Unit_edit.h"
#include "Unit_mach1.h"
#include "Unit_mdi.h"
#include "Unit_out.h"
#include "Unit_query.h"
#include "activation.h"
#include "clock.h"
#include "datamodule.h"
#include "datamodulecouplings.h"
#include "dataset.h"
#include "gridchecks.h"
#include "imageview.h"
#include "invoicefile.h"
#include "packagereader.h"
#include "querysort.h"
#include "register_exchange.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"
#include "unit_statis.h"

namespace {

// Ciphers whose shown lines carry a matching checksum: zeros, then whatever the lines cannot show.
QString cipherOf(int shownLength, int length) {
    // For example, cipherOf(28, 28) is one shown line of 28 zeros, as the correction window shows
    // it, and cipherOf(112, 120) is 112 zeros followed by eight 7s.
    return QString(shownLength, QLatin1Char('0')) + QString(length - shownLength, QLatin1Char('7'));
}

// Each test signs in to a fresh program folder, stores five invoices with one goods line each, and
// shows the main window. The queries, month statistics and grids all read these rows.
class QueryWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerExchangeWindows();
        ASSERT_TRUE(folder.isValid());
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        new DataModuleCouplings(dm.get());
        Connection& conn = *dm->ADOConnection1;
        // Stored this month, so the month statistics count them; one of each result code.
        const struct {
            const char* number;
            const char* code;
            const char* jg;
            double amount;
            const char* sy;
        } rows[] = {
            {"00000001", "1100261130", "06", 100.10, "2612000101A01010"},
            {"00000002", "1100261130", "00", 200.20, "2612000102A01010"},
            {"00000003", "1100261130", "01", 300.30, "2612000201A01010"},
            {"00000004", "3100261140", "02", 400.40, "2612000202A01010"},
            {"00000005", "3100261140", "06", 50.05, "2611000101A01010"},
        };
        // Each tax is a tenth of its amount. The five amounts sum to 1051.05 and the taxes to
        // 105.105, which is shown as 105.11.
        for (const auto& r : rows) {
            StoredInvoice i;
            i.fphm = QLatin1String(r.number);
            i.fpdm = QLatin1String(r.code);
            i.jg = QLatin1String(r.jg);
            i.jhjje = r.amount;
            i.jhjse = r.amount / 10;
            i.sl = 10;
            i.sy = QLatin1String(r.sy);
            i.kprq = QStringLiteral("2026-11-20");
            // The entry day follows the number's last digit: 00000001 was entered 2026-12-01 and
            // 00000005 on 2026-12-05.
            i.rzrq = QStringLiteral("2026-12-0") + QLatin1Char(r.number[7]);
            // A full 112-character cipher, shown as four lines of 28.
            i.mw = cipherOf(112, 112);
            insertInvoice(conn, i);
            insertGoods(conn, i.fpdm, i.fphm, 1, QStringLiteral("钢材"));
        }
        mw = signedin::showMainWindow();
    }
    void TearDown() override {
        // The main window goes before the data module it shows, and the clock is reset so that no
        // test inherits another's date.
        mw.reset();
        dm.reset();
        Clock::reset();
    }

    Tfrm_query* openQuery() {
        // Opens the query window through the main window's tool button. frm_query is set by the
        // window itself, so an empty one fails here.
        mw->findChild<QToolButton*>(QStringLiteral("Sbtn_query"))->click();
        EXPECT_TRUE(frm_query);
        return frm_query;
    }
    template <typename W = QWidget>
    W* control(QWidget* window, const char* name) {
        auto* w = window->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void press(QWidget* window, const char* name) { control<QPushButton>(window, name)->click(); }
    // 导出 of the query window, with the month dialog it opens confirmed as it comes.
    void pressExport(QWidget* query) {
        // The timer is queued before the press because the month dialog runs modally inside the
        // click. It fires within that dialog's loop, checks that the dialog is frm_mach1 and
        // confirms it. A failing ASSERT here only leaves the lambda.
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr) << "no month dialog";
            EXPECT_EQ(dialog, frm_mach1.data());
            dialog->findChild<QPushButton*>(QStringLiteral("RzBitBtn1"))->click();
        });
        press(query, "RzBitBtn_out");
    }
    QString label(QWidget* window, const char* name) { return control<QLabel>(window, name)->text(); }
    QStringList listed(const char* field = "fphm") {
        // Reads one field of every row of the shared data set in its current order, which is the
        // order the grid shows.
        DataSet* set = dm->dd_dktemp;
        QStringList texts;
        for (int i = 0; i < set->recordCount(); ++i) texts << set->textAt(i, QLatin1String(field));
        return texts;
    }
    QTableView* grid() { return control<QTableView>(frm_query, "DBGrid1"); }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        // Clicks the middle of column 5 in the given row; a click with Shift extends a range
        // selection.
        QTableView* view = grid();
        const QRect cell = view->visualRect(view->model()->index(row, 5));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    void clickTitle(int column) {
        // Clicks the middle of the column's header section, where a title click sorts.
        QHeaderView* header = grid()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    void popup(const char* name) { control<QAction>(frm_query, name)->trigger(); }
    int stored(const char* where = "1") {
        // The where text is spliced into the statement, and the tests pass only their own
        // literals. The default 1 counts every row.
        return dm->ADOConnection1
            ->scalar(QStringLiteral("SELECT count(*) FROM dktemp WHERE %1").arg(QLatin1String(where)))
            .toInt();
    }
    QStringList logRows() {
        // Returns only the log lines about deletion, in the order they were written.
        QStringList rows;
        QSqlQuery q = dm->ADOConnection_rizi->exec(QStringLiteral("SELECT context FROM rizi ORDER BY rowid"));
        while (q.next()) rows << q.value(0).toString();
        return rows.filter(QStringLiteral("删除"));
    }

    TestProgramFolder folder;
    QuestionBoxMessages messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;
};

TEST_F(QueryWindowsTest, MainWindowButtonAndMenuItemsOpenTheirWindows) {
    const struct {
        const char* button;
        const char* window;
    } cases[] = {{"Sbtn_query", "frm_query"}, {"N12", "frm_query"}, {"N13", "frm_StatisBill"}};
    // N12 is a menu item for the query window and N13 for the statistics window; each must open
    // and become the active child.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        mw->buttonClick(QLatin1String(c.button));
        QWidget* window = mw->childWindow(QLatin1String(c.window));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(mw->activeChild(), window);
        // The next button closes it again, as every tool button closes the active child.
        qobject_cast<QMdiSubWindow*>(window->parentWidget())->close();
        // Flushes the deferred deletion so that the next case opens a new window rather than the
        // closing one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(QueryWindowsTest, OpeningListsEveryInvoiceInIndexOrderWithTotalsAndTheFirstRowsKey) {
    Tfrm_query* query = openQuery();
    // 00000005's key 2611000101 is the only November key, so it heads the index order. The labels
    // show the first row's key parts: 26, 11, 0001, 01.
    EXPECT_EQ(listed(), QStringList({"00000005", "00000001", "00000002", "00000003", "00000004"}));
    EXPECT_EQ(grid()->model()->rowCount(), 5);
    EXPECT_EQ(label(query, "lbl_sum"), "5");
    EXPECT_EQ(label(query, "lbl_je"), "1051.05");
    EXPECT_EQ(label(query, "lbl_se"), "105.11");
    EXPECT_EQ(label(query, "lbl_year"), "26");
    EXPECT_EQ(label(query, "lbl_month"), "11");
    EXPECT_EQ(label(query, "lbl_che"), "0001");
    EXPECT_EQ(label(query, "lbl_page"), "01");
    EXPECT_EQ(mw->windowTitle(), mw->MainTitle + QStringLiteral(" -->数据查询"));
    EXPECT_EQ(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("  索引   ↑"));
    // Today in the pickers, but this month's copy-tax day (day 1 here) where the copy-tax range starts,
    // and again when its "所有" is unticked.
    auto* copyTaxFrom = control<QDateEdit>(query, "msk_ruzh_from");
    // The issue-date picker starts on 2026-12-12, while the copy-tax picker starts on the first of
    // that month.
    EXPECT_EQ(control<QDateEdit>(query, "msk_kprq_from")->date(), QDate(2026, 12, 12));
    EXPECT_EQ(copyTaxFrom->date(), QDate(2026, 12, 1));
    copyTaxFrom->setDate(QDate(2026, 5, 5));
    // Unticking 所有 enables the picker and puts back day 1, discarding the date set while the
    // picker was disabled.
    control<QCheckBox>(query, "chk_ruzh")->click();
    EXPECT_TRUE(copyTaxFrom->isEnabled());
    EXPECT_EQ(copyTaxFrom->date(), QDate(2026, 12, 1));
}

// On a wide screen the filter group takes the room; the action buttons beside it keep a button's width.
TEST_F(QueryWindowsTest, ActionButtonsKeepTheirWidthInAWideWindow) {
    Tfrm_query* query = openQuery();
    // Resizes the MDI subwindow. processEvents lets the layout apply the new size before any width
    // is read.
    query->parentWidget()->resize(1600, 900);
    QCoreApplication::processEvents();
    ASSERT_GE(query->width(), 1500);
    for (const char* name : {"RzBitBtn_query", "RzBitBtn_edit", "RzBitBtn_out", "RzBitBtn_close"}) {
        SCOPED_TRACE(name);
        auto* button = control<QPushButton>(query, name);
        // A button may be at most 10 px over its size hint, so the buttons do not stretch.
        EXPECT_LE(button->width(), button->sizeHint().width() + 10);
        EXPECT_GE(button->width(), button->sizeHint().width());
    }
    EXPECT_GT(control(query, "GroupBox1")->width(), query->width() * 3 / 4);
}

TEST_F(QueryWindowsTest, GridShowsMoneyWithTwoDecimalsAndCodesKeysAndTaxIdsInFull) {
    // An 18-character seller id and the signed-in tax id, both long texts that must still show in
    // full.
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET xfdjh = '91110108MA01234567', nsdjh = ?"),
                             {signedin::taxId});
    openQuery();
    QTableView* view = grid();
    // The same checks run again after sorting by column 6, so the formatting follows the row and
    // not its position; the row is looked up by number on each pass.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as opened" : "after a sort by the number");
        const int row = int(listed().indexOf(QStringLiteral("00000002")));
        ASSERT_GE(row, 0);
        EXPECT_EQ(shownText(view, row, columnTitled(view, QStringLiteral("合计金额"))), QStringLiteral("200.20"));
        EXPECT_EQ(shownText(view, row, columnTitled(view, QStringLiteral("合计税额"))), QStringLiteral("20.02"));
        for (const char* field : {"sy", "fpdm", "fphm", "xfdjh", "nsdjh"}) {
            int column = 0;
            while (query::gridColumns().at(column).field != QLatin1String(field)) ++column;
            expectShownInFull(view, row, column);
        }
        clickTitle(6);
    }
    // The two-decimal display did not write back: 200.20 is still stored as 200.2.
    EXPECT_EQ(stored("jhjje = 200.2"), 1);
}

TEST_F(QueryWindowsTest, FilterControlsNarrowTheListAndTakeEveryCharacterLiterally) {
    Tfrm_query* query = openQuery();
    struct Case {
        const char* box;
        const char* edit;
        QString text;
        QStringList numbers;
    };
    const Case cases[] = {
        {"chk_fpdm", "msk_fpdm", QStringLiteral("3100"), {"00000005", "00000004"}},
        {"chk_fphm", "msk_fphm", QStringLiteral("0003"), {"00000003"}},
        {"chk_djh",
         "msk_djh",
         QStringLiteral("123456788"),
         {"00000005", "00000001", "00000002", "00000003", "00000004"}},
        // A pattern character or a quote is looked for as it is, and matches nothing here.
        {"chk_fphm", "msk_fphm", QStringLiteral("0_0"), {}},
        {"chk_fphm", "msk_fphm", QStringLiteral("%"), {}},
        {"chk_fpdm", "msk_fpdm", QStringLiteral("\"' or 1=1 --\\"), {}},
        {"chk_djh", "msk_djh", QString(1000, QLatin1Char('\'')), {}},
    };
    // Each case ticks its box, types, queries, and checks the rows and the count. It then unticks
    // the box so the next case starts with no filter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        auto* box = control<QCheckBox>(query, c.box);
        auto* edit = control<QLineEdit>(query, c.edit);
        EXPECT_FALSE(edit->isEnabled());
        box->click();
        EXPECT_TRUE(edit->isEnabled());
        edit->setText(c.text);
        press(query, "RzBitBtn_query");
        EXPECT_EQ(listed(), c.numbers);
        EXPECT_EQ(label(query, "lbl_sum"), QString::number(c.numbers.size()));
        box->click();
    }
    // No error or warning box appears for any text, not even quotes or 1000 of them.
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(QueryWindowsTest, DateAndIndexRangesWorkFromTheirControlsInEitherOrder) {
    Tfrm_query* query = openQuery();
    control<QCheckBox>(query, "chk_rzrq")->click();
    // Reversed ends select the same days.
    control<QDateEdit>(query, "msk_rzrq_from")->setDate(QDate(2026, 12, 3));
    control<QDateEdit>(query, "msk_rzrq_to")->setDate(QDate(2026, 12, 2));
    press(query, "RzBitBtn_query");
    // Entry days 12-02 and 12-03 belong to 00000002 and 00000003.
    EXPECT_EQ(listed(), QStringList({"00000002", "00000003"}));
    control<QCheckBox>(query, "chk_rzrq")->click();

    // Ticking the index range fills year 2026 and month 12 into both bounds.
    control<QCheckBox>(query, "chk_sy_from")->click();
    // Both bounds start on this month, whose volumes fill the lists.
    auto* fromVolumes = control<QComboBox>(query, "cbo_sy_from");
    auto* toVolumes = control<QComboBox>(query, "cbo_sy_to");
    EXPECT_EQ(control<QLineEdit>(query, "Edit_year")->text(), "2026");
    EXPECT_EQ(control<QLineEdit>(query, "Edit_month")->text(), "12");
    ASSERT_EQ(fromVolumes->count(), 2);
    EXPECT_EQ(fromVolumes->itemText(1), "0002");
    // The to bound is volume 0002 at the first page entry. Keys 2612000101 to 2612000201 (00000001
    // to 00000003) pass and 2612000202 (00000004) does not. November's 00000005 lies before the
    // from bound.
    toVolumes->setCurrentIndex(1);
    control<QComboBox>(query, "cbo_ye_to")->setCurrentIndex(0);
    press(query, "RzBitBtn_query");
    EXPECT_EQ(listed(), QStringList({"00000001", "00000002", "00000003"}));

    // The month before has its own volumes; a from bound after the to bound selects nothing.
    control<QSpinBox>(query, "UpDown4")->setValue(11);
    EXPECT_EQ(control<QLineEdit>(query, "Edit_month1")->text(), "11");
    // Moving the to month refills its volume list with November's single volume.
    EXPECT_EQ(toVolumes->count(), 1);
    press(query, "RzBitBtn_query");
    // December to November selects nothing, because the from bound is in the later month.
    EXPECT_EQ(listed(), QStringList());
}

TEST_F(QueryWindowsTest, ClassesAndHiddenRowsKeepEachOtherUntilTheNextQuery) {
    Tfrm_query* query = openQuery();
    // RadioButton4 is the awaiting class (06), which holds 00000005 and 00000001.
    control<QRadioButton>(query, "RadioButton4")->click();
    EXPECT_EQ(listed(), QStringList({"00000005", "00000001"}));
    // Row 1 is 00000001; removing it leaves 50.05 in the amount total.
    clickRow(1);
    messages.answer(MsgAnswer::Ok);
    popup("N_remove");
    EXPECT_EQ(messages.last().text, QStringLiteral("是否移动此记录"));
    EXPECT_EQ(listed(), QStringList({"00000005"}));
    EXPECT_EQ(label(query, "lbl_je"), "50.05");
    // RadioButton1 lists all classes again but keeps the hidden row, so 4 of 5 show. Only a new
    // query brings the row back, and the hidden count stays 1.
    control<QRadioButton>(query, "RadioButton1")->click();
    EXPECT_EQ(listed().size(), 4);
    press(query, "RzBitBtn_query");
    EXPECT_EQ(listed().size(), 5);
    EXPECT_EQ(query->list().hiddenCount(), 1);
}

TEST_F(QueryWindowsTest, TitleClicksSortTheGridAndMoveTheMark) {
    openQuery();
    auto title = [&](int column) { return grid()->model()->headerData(column, Qt::Horizontal).toString(); };
    clickTitle(9);  // 合计金额
    // Ascending amounts 50.05, 100.10, 200.20, 300.30 and 400.40 happen to match index order, and
    // the index title loses its arrow.
    EXPECT_EQ(listed(), QStringList({"00000005", "00000001", "00000002", "00000003", "00000004"}));
    EXPECT_EQ(title(9), QStringLiteral("合计金额 ↑"));
    EXPECT_EQ(title(1), QStringLiteral("  索引  "));
    // A second click on the same title reverses the order.
    clickTitle(9);
    EXPECT_EQ(listed(), QStringList({"00000004", "00000003", "00000002", "00000001", "00000005"}));
    EXPECT_EQ(title(9), QStringLiteral("合计金额 ↓"));
    // The result name and the cipher do not sort.
    clickTitle(2);
    clickTitle(13);
    EXPECT_EQ(listed().first(), "00000004");
    EXPECT_EQ(title(2), QStringLiteral("认证结果"));
    // Clicks on non-sorting titles leave the rows and the totals as they were.
    EXPECT_EQ(label(frm_query, "lbl_sum"), "5");
}

TEST_F(QueryWindowsTest, AShiftRangeIsDeletedOnlyWhereUncertifiedWithGoodsTotalsAndLog) {
    Tfrm_query* query = openQuery();
    // The main window's month count before deletion, which is 5.
    const QString enteredBefore = control<QLabel>(mw.get(), "lbl_month_ylr")->text();
    // Rows 1 to 4 are 00000001 to 00000004; 00000005 at row 0 stays unselected.
    clickRow(1);
    clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(grid()->selectionModel()->selectedRows().size(), 4);

    // Cancel deletes nothing.
    messages.answer(MsgAnswer::Cancel);
    press(query, "RzBitBtn_del");
    EXPECT_EQ(stored(), 5);

    messages.answer(MsgAnswer::Ok);
    press(query, "RzBitBtn_del");
    EXPECT_EQ(messages.last().text, QStringLiteral("数据将不可恢复，确定要删除选中数据？"));
    // 00000001 (06) and 00000004 (02) go; 00 and 01 stay, and so does the unselected 06.
    EXPECT_EQ(listed(), QStringList({"00000005", "00000002", "00000003"}));
    EXPECT_EQ(stored("fphm IN ('00000001', '00000004')"), 0);
    // Each deleted invoice took its one goods line with it: 5 − 2 = 3.
    EXPECT_EQ(dm->ADOConnection1->scalar(QStringLiteral("SELECT count(*) FROM BarCodeInvDetail")).toInt(), 3);
    EXPECT_EQ(label(query, "lbl_sum"), "3");
    // 50.05 + 200.20 + 300.30 = 550.55, and the main window's month count follows to 3.
    EXPECT_EQ(label(query, "lbl_je"), "550.55");
    EXPECT_EQ(enteredBefore, "5");
    EXPECT_EQ(control<QLabel>(mw.get(), "lbl_month_ylr")->text(), "3");
    // Each log context carries the code and then the number of a deleted row.
    EXPECT_EQ(logRows(), QStringList({"删除记录110026113000000001", "删除记录310026114000000004"}));
}

TEST_F(QueryWindowsTest, TheExcelButtonQueriesAfreshWhileThePopupExportsTheShownList) {
    Tfrm_query* query = openQuery();
    // 00000005 at row 0 is removed from the shown list first.
    clickRow(0);
    messages.answer(MsgAnswer::Ok);
    popup("N_remove");
    const QString file = QDir(folder.path()).filePath(QStringLiteral("增值税进项数据.xlsx"));
    // Counts the worksheet's row elements minus the header row.
    const auto dataRows = [&] { return int(zipEntry(file, "xl/worksheets/sheet1.xml").count("<row ")) - 1; };

    messages.answerPath(file);
    // The popup exports the four rows still shown.
    popup("N_excel");
    EXPECT_EQ(messages.last().text, QStringLiteral("文件成功导出"));
    EXPECT_EQ(dataRows(), 4);

    // The button reruns the query, so the hidden row comes back in both the file and the list. Ok
    // answers the question whether to replace the existing file.
    messages.answerPath(file);
    messages.answer(MsgAnswer::Ok);  // replace the file
    press(query, "RzBitBtn_excel");
    EXPECT_EQ(dataRows(), 5);
    EXPECT_EQ(listed().size(), 5);
}

TEST_F(QueryWindowsTest, NavigationButtonsFollowThePosition) {
    Tfrm_query* query = openQuery();
    const char* buttons[] = {"RzBitBtn_first", "RzBitBtn_prior", "RzBitBtn_next", "RzBitBtn_last"};
    // The flags read first, prior, next, last, with 1 meaning enabled.
    auto enabled = [&] {
        QString flags;
        for (const char* name : buttons) flags += control<QPushButton>(query, name)->isEnabled() ? '1' : '0';
        return flags;
    };
    press(query, "RzBitBtn_last");
    // recNo counts from 0, so the last of five rows is 4.
    EXPECT_EQ(dm->dd_dktemp->recNo(), 4);
    EXPECT_EQ(enabled(), "1100");
    // One row back from the end, every direction is open and the grid follows to row 3.
    press(query, "RzBitBtn_prior");
    EXPECT_EQ(enabled(), "1111");
    EXPECT_EQ(grid()->currentIndex().row(), 3);
    press(query, "RzBitBtn_first");
    EXPECT_EQ(enabled(), "0011");

    // No stored number contains 9, so the list is empty, all four buttons turn off, and the totals
    // show 0 and 0.00.
    control<QCheckBox>(query, "chk_fphm")->click();
    control<QLineEdit>(query, "msk_fphm")->setText(QStringLiteral("9"));
    press(query, "RzBitBtn_query");
    press(query, "RzBitBtn_next");
    EXPECT_EQ(enabled(), "0000");
    EXPECT_EQ(label(query, "lbl_sum"), "0");
    EXPECT_EQ(label(query, "lbl_je"), "0.00");
}

TEST_F(QueryWindowsTest, ClosingLeavesConditionTotalsAndCaptionInTheMainWindow) {
    Tfrm_query* query = openQuery();
    control<QCheckBox>(query, "chk_fpdm")->click();
    control<QLineEdit>(query, "msk_fpdm")->setText(QStringLiteral("3100"));
    // Code 3100 with RadioButton3 (result 02) leaves 00000004 alone: one row, 400.40 and 40.04.
    control<QRadioButton>(query, "RadioButton3")->click();
    press(query, "RzBitBtn_query");
    press(query, "RzBitBtn_close");
    // Closing deletes the window later; flushing empties frm_query before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm_query);
    EXPECT_EQ(mw->QuerySum, "1");
    EXPECT_EQ(mw->QueryJe, "400.40");
    EXPECT_EQ(mw->QuerySe, "40.04");
    // The condition without the class, as the print preview reads it; the statement with it.
    EXPECT_TRUE(mw->QueryCondition.values.contains(QStringLiteral("%3100%")));
    // The code text is bound as the pattern %3100%, which matches it anywhere in the code.
    EXPECT_FALSE(mw->QueryCondition.values.contains(QStringLiteral("02")));
    EXPECT_TRUE(mw->LastQuerySql.values.contains(QStringLiteral("02")));
    EXPECT_EQ(mw->windowTitle(), mw->MainTitle);
}

TEST_F(QueryWindowsTest, RightsGateCorrectionAndExport) {
    // A user who is neither an admin nor allowed to edit, but is allowed to export.
    dm->IsAdmin = false;
    dm->PowerEdit = false;
    dm->PowerOut = true;
    Tfrm_query* query = openQuery();
    EXPECT_FALSE(control<QPushButton>(query, "RzBitBtn_edit")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(query, "RzBitBtn_out")->isEnabled());
    // Deletion is not tied to either of these two rights.
    EXPECT_TRUE(control<QPushButton>(query, "RzBitBtn_del")->isEnabled());
}

TEST_F(QueryWindowsTest, ExportButtonClosesTheActiveCorrectionThenOpensTheExportBesideTheQuery) {
    // The correction window opened from the query window is active. 导出 asks whether to leave it,
    // and Ok closes it before the month dialog and the export window open, while the query window
    // stays the same object.
    Tfrm_query* query = openQuery();
    press(query, "RzBitBtn_edit");
    ASSERT_EQ(mw->activeChild(), frm_edit.data());
    messages.answer(MsgAnswer::Ok);  // 是否退出数据修改
    pressExport(query);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm_edit);
    ASSERT_TRUE(frm_out);
    EXPECT_EQ(mw->activeChild(), frm_out.data());
    EXPECT_EQ(frm_query.data(), query);
}

// 修改 and 导出 of the query window, pressed with the focus in the query window's fields: the window
// they open, or the one already open behind the query window, is in front with the focus, also once
// the window manager has given the activation back to the main window after a box (the month dialog
// or any other) took it.
TEST_F(QueryWindowsTest, CorrectionAndExportWindowsStayInFrontWhenTheActivationComesBack) {
    // The second pass finds both windows already open and brings them forward. There 导出 is pressed
    // without pressExport, because no month dialog is expected.
    Tfrm_query* query = openQuery();
    // Puts the query window in front with the focus in one of its fields, as the operator would
    // leave it.
    auto backToTheQuery = [&] {
        mw->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(query->parentWidget()));
        control(query, "msk_fphm")->setFocus();
        ASSERT_EQ(mw->activeChild(), query);
    };
    for (const bool alreadyOpen : {false, true}) {
        SCOPED_TRACE(alreadyOpen ? "already open" : "new");
        backToTheQuery();
        press(query, "RzBitBtn_edit");
        activation::takenAndGivenBack(mw.get());
        EXPECT_TRUE(activation::inFront(mw->mdiArea(), frm_edit));

        backToTheQuery();
        if (alreadyOpen) {
            press(query, "RzBitBtn_out");
        } else {
            pressExport(query);
        }
        activation::takenAndGivenBack(mw.get());
        EXPECT_TRUE(activation::inFront(mw->mdiArea(), frm_out));
    }
    EXPECT_EQ(frm_query.data(), query);
}

// 数据修改 and 数据导出 closed: the query window they were opened from comes back, not the review
// window opened before it, in front with the focus, also once the window manager has given the
// activation back after the close question or any other box.
TEST_F(QueryWindowsTest, ClosingTheCorrectionOrExportBringsBackTheQueryWindow) {
    // A review window opened before the query window; it must not be the one brought back.
    signedin::addReviewWindow(*mw);
    messages.answer(MsgAnswer::Ok);  // 扫描结果未入库，是否退出
    Tfrm_query* query = openQuery();
    control(query, "msk_fphm")->setFocus();

    press(query, "RzBitBtn_edit");
    ASSERT_TRUE(frm_edit);
    messages.answer(MsgAnswer::Ok);  // 是否退出数据修改
    // The close question takes the activation, as a real box would, and the activation is handed
    // back afterwards.
    messages.takesActivation = true;
    press(frm_edit, "RzBitBtn_close");
    messages.takesActivation = false;
    activation::giveBack(mw.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm_edit);
    EXPECT_TRUE(activation::inFront(mw->mdiArea(), query)) << "数据修改 closed";

    pressExport(query);
    ASSERT_TRUE(frm_out);
    // SpeedButton3 closes the export window.
    press(frm_out, "SpeedButton3");
    activation::takenAndGivenBack(mw.get());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm_out);
    EXPECT_TRUE(activation::inFront(mw->mdiArea(), query)) << "数据导出 closed";
}

// Both windows are open: the correction window is reached through the query window's 修改 and works
// on its shared list.
class CorrectionWindowTest : public QueryWindowsTest {
protected:
    Tfrm_edit* openEdit() {
        openQuery();
        press(frm_query, "RzBitBtn_edit");
        EXPECT_TRUE(frm_edit);
        EXPECT_TRUE(frm_query);
        return frm_edit;
    }
    QString field(const char* name) { return control<QLineEdit>(frm_edit, name)->text(); }
    bool isOpen(const char* name) { return control(frm_edit, name)->isEnabled(); }
};

TEST_F(CorrectionWindowTest, BothWindowsMoveTogetherOnTheSharedList) {
    Tfrm_edit* edit = openEdit();
    // The correction window starts on the query's current row, 00000005, and shows the first 28
    // characters of its cipher.
    EXPECT_EQ(field("dbe_fphm"), "00000005");
    EXPECT_EQ(field("Edit_mw1"), cipherOf(28, 28));
    // Its next button moves the shared position, and the grid and the query's key labels follow.
    // The query's last button moves the correction window too.
    press(edit, "RzBitBtn_next");
    EXPECT_EQ(field("dbe_fphm"), "00000001");
    EXPECT_EQ(grid()->currentIndex().row(), 1);
    EXPECT_EQ(label(frm_query, "lbl_che"), "0001");
    press(frm_query, "RzBitBtn_last");
    EXPECT_EQ(field("dbe_fphm"), "00000004");
    EXPECT_FALSE(isOpen("RzBitBtn_next"));
    EXPECT_TRUE(isOpen("RzBitBtn_first"));
}

TEST_F(CorrectionWindowTest, FieldsOpenByResultCodeAndExportedFlag) {
    // ybs = 1 marks 00000001 as exported.
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET ybs = 1 WHERE fphm = '00000001'"));
    Tfrm_edit* edit = openEdit();
    // Whether the code and the amount can be typed into.
    struct Case {
        int row;
        bool editPressed;
        bool code, amount;
    };
    // Rows 0 to 3 are 00000005, 00000001, 00000002 and 00000003. Each edit-pressed case follows
    // its row's plain case and checks the same row after 修改.
    const Case cases[] = {
        {0, false, true, true},                              // 06, not exported
        {1, false, false, false},                            // 06, exported: closed until 修改
        {1, true, true, true},    {2, false, false, false},  // 00: only amount and tax after 修改
        {2, true, false, true},   {3, false, false, false},  // 01
        {3, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        dm->dd_dktemp->moveTo(c.row);
        if (c.editPressed) press(edit, "RzBitBtn_edit");
        EXPECT_EQ(control(edit, "dbe_fpdm")->isEnabled(), c.code);
        EXPECT_EQ(control(edit, "dbe_famt")->isEnabled(), c.amount);
        // Update and delete stay enabled on every row, whatever the code or the flag.
        EXPECT_TRUE(isOpen("RzBitBtn_ok"));
        EXPECT_TRUE(isOpen("RzBitBtn_del"));
    }
}

TEST_F(CorrectionWindowTest, AnEmptyListLeavesNothingToChange) {
    // A number filter of 9 lists nothing. The correction window then opens with its panel and
    // update disabled and no image, and a delete press asks nothing.
    openQuery();
    control<QCheckBox>(frm_query, "chk_fphm")->click();
    control<QLineEdit>(frm_query, "msk_fphm")->setText(QStringLiteral("9"));
    press(frm_query, "RzBitBtn_query");
    press(frm_query, "RzBitBtn_edit");
    ASSERT_TRUE(frm_edit);
    EXPECT_FALSE(isOpen("RzPanel1"));
    EXPECT_FALSE(isOpen("RzBitBtn_ok"));
    EXPECT_FALSE(control<TImgEdit>(frm_edit, "OCRImage")->ImageDisplayed());
    press(frm_edit, "RzBitBtn_del");
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(CorrectionWindowTest, AmountsTakeNoThirdDecimal) {
    // Typing 12.345 stops at 12.34, with the cursor at the end, position 5.
    Tfrm_edit* edit = openEdit();
    for (const char* name : {"dbe_famt", "dbe_samt"}) {
        auto* field = control<QLineEdit>(edit, name);
        field->clear();
        QTest::keyClicks(field, QStringLiteral("12.345"));
        EXPECT_EQ(field->text(), "12.34") << name;
        EXPECT_EQ(field->cursorPosition(), 5) << name;
    }
}

// A barcode invoice's cipher, and one longer than the four lines, are kept by an update whatever
// the lines say: their lines take no typing, so no edit is shown as stored and then dropped.
TEST_F(CorrectionWindowTest, LinesOfACipherThatIsKeptAreReadOnly) {
    // hzfw = 'Y' marks 00000001 (row 1) as a barcode invoice. 00000003 (row 3) gets a
    // 120-character cipher, more than four lines of 28 can show.
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET hzfw = 'Y' WHERE fphm = '00000001'"));
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET mw = ? WHERE fphm = '00000003'"), {cipherOf(112, 120)});
    Tfrm_edit* edit = openEdit();
    const struct {
        int row;
        const char* what;
        bool readOnly;
    } cases[] = {{0, "four lines of 28", false}, {1, "barcode", true}, {3, "longer than four lines", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dm->dd_dktemp->moveTo(c.row);
        press(edit, "RzBitBtn_edit");
        for (const char* name : {"Edit_mw1", "Edit_mw2", "Edit_mw3", "Edit_mw4"}) {
            auto* line = control<QLineEdit>(edit, name);
            EXPECT_TRUE(line->isEnabled()) << name;
            // The lines stay enabled in each case; only their read-only state differs.
            EXPECT_EQ(line->isReadOnly(), c.readOnly) << name;
        }
    }
    // Typing into a barcode invoice's line changes nothing, in the window or in the database.
    dm->dd_dktemp->moveTo(1);
    press(edit, "RzBitBtn_edit");
    auto* line = control<QLineEdit>(edit, "Edit_mw1");
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClicks(line, QStringLiteral("12"));
    // The keys reach a read-only line and change nothing, and the update then stores the 112 zeros
    // unchanged.
    EXPECT_EQ(line->text(), cipherOf(28, 28));
    press(edit, "RzBitBtn_ok");
    EXPECT_EQ(dm->ADOConnection1->scalar(QStringLiteral("SELECT mw FROM dktemp WHERE fphm = '00000001'")).toString(),
              cipherOf(112, 112));
}

TEST_F(CorrectionWindowTest, AnUnchangedUpdateKeepsALongCipherAndARateOfEleven) {
    // Gives 00000001 a 780-character cipher, a barcode flag, rate 11 and tax 11.01, all of which
    // an update with no changes must keep.
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET mw = ?, hzfw = 'Y', sl = 11, jhjse = 11.01 "
                                            "WHERE fphm = '00000001'"),
                             {cipherOf(112, 780)});
    Tfrm_edit* edit = openEdit();
    press(edit, "RzBitBtn_next");
    // The rate combo shows 11, as stored.
    EXPECT_EQ(control<QComboBox>(edit, "dbe_sl")->currentText(), "11");
    press(edit, "RzBitBtn_ok");
    // No box appears, so the unchanged values pass the update's checks.
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QVariant mw = dm->ADOConnection1->scalar(QStringLiteral("SELECT mw FROM dktemp WHERE fphm = '00000001'"));
    EXPECT_EQ(mw.toString(), cipherOf(112, 780));
    EXPECT_EQ(dm->ADOConnection1->scalar(QStringLiteral("SELECT sl FROM dktemp WHERE fphm = '00000001'")).toInt(), 11);
}

TEST_F(CorrectionWindowTest, ARowWithoutIssueDateShowsNoneAndKeepsNoneUnlessOneIsPicked) {
    // Rows listed 00000005, 00000001, 00000002, 00000003, 00000004; a date may be missing as NULL or as ''.
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET kprq = NULL WHERE fphm = '00000001'"));
    dm->ADOConnection1->exec(QStringLiteral("UPDATE dktemp SET kprq = '' WHERE fphm = '00000003'"));
    // Reads the stored kprq as it is, so NULL and an empty text stay apart.
    const auto kprq = [this](const char* number) {
        return dm->ADOConnection1->scalar(QStringLiteral("SELECT kprq FROM dktemp WHERE fphm = ?"),
                                          {QLatin1String(number)});
    };
    Tfrm_edit* edit = openEdit();
    auto* picker = control<QDateEdit>(edit, "DTP1");
    // 00000005 opens first, with the date all rows were stored with.
    EXPECT_EQ(picker->date(), QDate(2026, 11, 20));

    // The row shown before had a date; this one shows none, and an update leaves it without one.
    press(edit, "RzBitBtn_next");
    ASSERT_EQ(field("dbe_fphm"), "00000001");
    EXPECT_EQ(picker->text().trimmed(), QString());
    // Its calendar opens on this month, not on the picker's lowest date, and picks nothing by opening.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    QCalendarWidget* calendar = picker->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->yearShown(), Clock::today().year());
    EXPECT_EQ(calendar->monthShown(), Clock::today().month());
    // Closing the calendar without a pick leaves the picker empty.
    calendar->window()->hide();
    EXPECT_EQ(picker->text().trimmed(), QString());
    control<QLineEdit>(edit, "dbe_famt")->setText(QStringLiteral("101.00"));
    control<QLineEdit>(edit, "dbe_samt")->setText(QStringLiteral("10.10"));
    press(edit, "RzBitBtn_ok");
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The update stored the amounts and left kprq NULL.
    EXPECT_TRUE(kprq("00000001").isNull());
    EXPECT_DOUBLE_EQ(
        dm->ADOConnection1->scalar(QStringLiteral("SELECT jhjje FROM dktemp WHERE fphm = '00000001'")).toDouble(),
        101.0);
    EXPECT_EQ(picker->text().trimmed(), QString());

    // A date the operator picks is stored.
    picker->setDate(QDate(2026, 11, 21));
    press(edit, "RzBitBtn_ok");
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // A picked date is stored with a zero time of day.
    EXPECT_EQ(kprq("00000001").toString(), QStringLiteral("2026-11-21 00:00:00"));

    // Past a dated row to one whose date is an empty text: shown as none, kept as it is.
    press(edit, "RzBitBtn_next");
    // 00000002 shows its date, so the empty display does not carry over to later rows.
    EXPECT_EQ(picker->date(), QDate(2026, 11, 20));
    press(edit, "RzBitBtn_next");
    ASSERT_EQ(field("dbe_fphm"), "00000003");
    EXPECT_EQ(picker->text().trimmed(), QString());
    press(edit, "RzBitBtn_edit");
    press(edit, "RzBitBtn_ok");
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The empty text is kept as an empty text and is not turned into NULL.
    EXPECT_FALSE(kprq("00000003").isNull());
    EXPECT_EQ(kprq("00000003").toString(), QString());
}

TEST_F(CorrectionWindowTest, AChangedAmountIsStoredAndTheTotalsFollow) {
    // 00000001 drops from 100.10 to 60.00, so 1051.05 − 100.10 + 60.00 = 1010.95, in the query
    // window and the main window alike.
    Tfrm_edit* edit = openEdit();
    press(edit, "RzBitBtn_next");
    auto* amount = control<QLineEdit>(edit, "dbe_famt");
    auto* tax = control<QLineEdit>(edit, "dbe_samt");
    amount->setText(QStringLiteral("60.00"));
    tax->setText(QStringLiteral("6.00"));
    control<QComboBox>(edit, "dbe_sl")->setCurrentText(QStringLiteral("10"));
    press(edit, "RzBitBtn_ok");
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(
        dm->ADOConnection1->scalar(QStringLiteral("SELECT jhjje FROM dktemp WHERE fphm = '00000001'")).toDouble(),
        60.0);
    EXPECT_EQ(label(frm_query, "lbl_je"), "1010.95");
    EXPECT_EQ(control<QLabel>(mw.get(), "lbl_ylr_je")->text(), "1010.95");
}

TEST_F(CorrectionWindowTest, AnotherInvoicesNumberIsRefusedAndTheRowShowsItsStoredValues) {
    // 00000002 already exists under the same code 1100261130, so the update is refused and the
    // field shows the stored 00000001 again.
    Tfrm_edit* edit = openEdit();
    press(edit, "RzBitBtn_next");  // 00000001, code 1100261130
    control<QLineEdit>(edit, "dbe_fphm")->setText(QStringLiteral("00000002"));
    press(edit, "RzBitBtn_ok");
    EXPECT_EQ(messages.last().text, QStringLiteral("数据库中已存在此记录"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(field("dbe_fphm"), "00000001");
    EXPECT_EQ(stored("fphm = '00000001'"), 1);
}

TEST_F(CorrectionWindowTest, DeletionIsRefusedForCertifiedRowsAndOtherwiseRefreshesEveryTotal) {
    Tfrm_edit* edit = openEdit();
    // Rows 2 and 3 are 00000002 (00) and 00000003 (01). Both are refused before any question, and
    // nothing is deleted or logged.
    for (int row : {2, 3}) {  // 00, 01
        dm->dd_dktemp->moveTo(row);
        press(edit, "RzBitBtn_del");
        EXPECT_EQ(messages.last().text, QStringLiteral("此记录已认证或已报送"));
    }
    EXPECT_EQ(stored(), 5);
    EXPECT_TRUE(logRows().isEmpty());

    dm->dd_dktemp->moveTo(1);
    control<QLineEdit>(edit, "dbe_fphm")->setText(QStringLiteral("00000002"));  // pending typing does not count
    messages.answer(MsgAnswer::Ok);
    press(edit, "RzBitBtn_del");
    EXPECT_EQ(messages.last().text, QStringLiteral("是否删除此记录"));
    // The stored row at the position goes, not the row the typed number names.
    EXPECT_EQ(stored("fphm = '00000001'"), 0);
    EXPECT_EQ(stored("fphm = '00000002'"), 1);
    EXPECT_EQ(logRows(), QStringList({"删除记录110026113000000001"}));
    EXPECT_EQ(label(frm_query, "lbl_sum"), "4");
    EXPECT_EQ(control<QLabel>(mw.get(), "lbl_month_ylr")->text(), "4");
    // After deletion, the fields show whichever row the data set moved to.
    EXPECT_EQ(field("dbe_fphm"), dm->dd_dktemp->text(QStringLiteral("fphm")));
}

TEST_F(CorrectionWindowTest, AFieldClickScrollsTheImageToItsPlaceOncePerField) {
    // A blank page image for 00000001, named by its code and number, saved in the program's
    // picture folder.
    QImage page(3000, 2200, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(QDir().mkpath(dm->PicturePath));
    ASSERT_TRUE(page.save(dm->PicturePath + QStringLiteral("/110026113000000001.bmp")));
    Tfrm_edit* edit = openEdit();
    auto* image = control<TImgEdit>(edit, "OCRImage");
    EXPECT_FALSE(image->ImageDisplayed());  // 00000005 has no image
    press(edit, "RzBitBtn_next");
    ASSERT_TRUE(image->ImageDisplayed());
    const auto click = [&](const char* name) { QTest::mouseClick(control(edit, name), Qt::LeftButton); };
    const auto position = [&] { return QPoint(image->ScrollPositionX(), image->ScrollPositionY()); };

    // Clicking a field scrolls to its place. After the scroll bar is moved by hand, a second click
    // on the same field leaves x where it was put, while another field scrolls again.
    click("dbe_fphm");
    EXPECT_EQ(position(), QPoint(1150, 10));
    image->horizontalScrollBar()->setValue(0);
    click("dbe_fphm");
    EXPECT_EQ(position(), QPoint(0, 10));
    click("dbe_xfdjh");
    EXPECT_EQ(position(), QPoint(261, 925));
    click("Edit_mw3");
    EXPECT_EQ(position(), QPoint(1017, 248));
}

TEST_F(CorrectionWindowTest, ClosingAsksAndCancelKeepsTheWindow) {
    // Cancel on 是否退出数据修改 keeps the window; Ok closes it and leaves the query window open.
    Tfrm_edit* edit = openEdit();
    messages.answer(MsgAnswer::Cancel);
    press(edit, "RzBitBtn_close");
    EXPECT_EQ(messages.last().text, QStringLiteral("是否退出数据修改"));
    EXPECT_TRUE(frm_edit);
    messages.answer(MsgAnswer::Ok);
    press(edit, "RzBitBtn_close");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frm_edit);
    EXPECT_TRUE(frm_query);
}

TEST_F(QueryWindowsTest, StatisticsWindowSelectsByClientAndShowsTheFirstInvoicesGoods) {
    Connection& conn = *dm->ADOConnection1;
    // 00000003 and 00000004 get a client name containing 甲公司.
    conn.exec(QStringLiteral("UPDATE dktemp SET gfmc = '北京甲公司' WHERE fphm IN ('00000003', '00000004')"));
    // The first invoice's number under another code: not its goods.
    insertGoods(conn, QStringLiteral("9900261130"), QStringLiteral("00000003"), 1, QStringLiteral("木材"));
    // The shared data set's record count beforehand, used to check that the statistics window
    // leaves it alone.
    const int sharedRows = dm->dd_dktemp->recordCount();
    mw->buttonClick(QStringLiteral("N13"));
    ASSERT_TRUE(frm_StatisBill);
    auto* box = control<QCheckBox>(frm_StatisBill, "chk_clientName");
    auto* name = control<QLineEdit>(frm_StatisBill, "medt_ClientName");
    EXPECT_FALSE(name->isEnabled());
    box->click();
    EXPECT_TRUE(name->isEnabled());
    // Spaces around the typed name are dropped and the name is matched as part of the stored one,
    // so both rows are found.
    name->setText(QStringLiteral("  甲公司 "));
    press(frm_StatisBill, "RzBitBtn_query");
    DataSet* master = frm_StatisBill->master();
    DataSet* detail = frm_StatisBill->detail();
    ASSERT_EQ(master->recordCount(), 2);
    EXPECT_EQ(master->textAt(0, QStringLiteral("fphm")), "00000003");
    auto* grid = control<QTableView>(frm_StatisBill, "DBGrid1");
    EXPECT_EQ(shownText(grid, 0, columnTitled(grid, QStringLiteral("合计金额"))), QStringLiteral("300.30"));
    expectShownInFull(grid, 0, columnTitled(grid, QStringLiteral("发票代码")));
    // Only 钢材, stored with 00000003 under its own code, is listed; 木材 under 9900261130 is not.
    ASSERT_EQ(detail->recordCount(), 1);
    EXPECT_EQ(detail->textAt(0, QStringLiteral("GoodsName")), QStringLiteral("钢材"));
    // The shared result set is not this window's.
    EXPECT_EQ(dm->dd_dktemp->recordCount(), sharedRows);
}

TEST_F(QueryWindowsTest, NoButtonIsADefaultButtonAndEnterPressesTheFocusedOne) {
    openQuery();
    press(frm_query, "RzBitBtn_edit");
    // A statistics window built directly, checked beside the query and correction windows opened
    // from the main window.
    Tfrm_StatisBill statistics;
    for (QWidget* window : std::initializer_list<QWidget*>{frm_query, frm_edit, &statistics}) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->objectName().toStdString());
        expectButtonsPressedOnlyWhenFocused(window);
    }
}

}  // namespace
