// The print preview window in the main window: opened by the print button, its tool bar and menus,
// preparing either report with the enable rules, a report that fails, printing and the Excel export.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QToolButton>
#include <QXmlStreamReader>

#include "MyPreview.h"
#include "Unit_mdi.h"
#include "childwindows.h"
#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "packagereader.h"
#include "readall.h"
#include "register_exchange.h"
#include "reportview.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

namespace {

// Looks the main window's tool panel up by object name.
QWidget* panel1(Tfrm_mdi& mw) {
    return mw.findChild<QWidget*>(QStringLiteral("Panel1"));
}

// The texts of the first sheet's cells of a workbook, row by row.
QList<QStringList> sheetRows(const QString& path) {
    QList<QStringList> rows;
    // Each row element starts a new list, and each v or t element adds its text to the latest row.
    // Text met before any row is skipped by the isEmpty() check.
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement()) continue;
        if (sheet.name() == QLatin1String("row")) rows << QStringList();
        if ((sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t")) && !rows.isEmpty())
            rows.last() << sheet.readElementText();
    }
    return rows;
}

class PrintPreviewTest : public ::testing::Test {
protected:
    // Copies both report templates into this test's program folder, signs in, sets the data
    // module's flags, and shows the main window with the exchange windows registered.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The templates as the build stages them in the program folder.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("forms")));
        for (const char* name : {"frReport1.json", "frReport2.json"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(STAGED_APP_DIR "/forms/") + QLatin1String(name),
                                    folder.file(QStringLiteral("forms/")) + QLatin1String(name)));
        dm = signedin::signIn(folder);
        ASSERT_TRUE(dm);
        dm->LoginOk = true;
        dm->BeginFlag = QStringLiteral("1");
        dm->BackDate = Clock::today();
        dm->BackDays = QStringLiteral("30");
        dm->PowerPrint = true;
        registerExchangeWindows();
        mw = signedin::showMainWindow();
        // Messages shown during sign-in are dropped, so shown() counts only what a test itself
        // causes.
        messages.clear();
    }
    void TearDown() override {
        // The window is released first, while the data module it was shown with still exists.
        // Clock::reset() then undoes any clock change a test made.
        mw.reset();
        dm.reset();
        Clock::reset();
    }

    // Many invoices at once, numbered on from those added before.
    void addManyInvoices(int count) {
        // A single recursive insert adds count invoices, numbered m_added+1 to m_added+count. For
        // example, with m_added 0 and count 2500, fphm runs from 00000001 to 00002500, and all
        // rows get jg 06.
        dm->ADOConnection1->exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, xfdjh, jhjje, jhjse, sl) "
                           "SELECT '1100261130', printf('%08d', i), printf('2611%06dA01010', i), '06', "
                           "'2026-11-02 00:00:00', '110101123456788', 100, 17, 17 FROM n"),
            {m_added + 1, m_added + count});
        m_added += count;
    }
    // Uses the same numbering as addManyInvoices, one insert per invoice, with jg chosen per call.
    // After addInvoices(20), addInvoices(6, "00") adds 00000021 to 00000026 with jg 00.
    void addInvoices(int count, const QString& jg = QStringLiteral("06")) {
        for (int i = 0; i < count; ++i, ++m_added)
            dm->ADOConnection1->exec(
                QStringLiteral("INSERT INTO dktemp (fpdm, fphm, sy, jg, kprq, xfdjh, jhjje, jhjse, sl) "
                               "VALUES ('1100261130', ?, ?, ?, '2026-11-02 00:00:00', '110101123456788', 100, 17, 17)"),
                {QStringLiteral("%1").arg(m_added + 1, 8, 10, QLatin1Char('0')),
                 QStringLiteral("2611%1A01010").arg(m_added + 1, 6, 10, QLatin1Char('0')), jg});
    }
    // The window is reached afterwards through FrmMyPreview, which the click sets.
    TFrmMyPreview* open() {
        mw->buttonClick(QStringLiteral("Sbtn_print"));
        return FrmMyPreview;
    }
    // button() and choose() find children by object name. choose() triggers the action as a menu
    // pick would.
    QToolButton* button(const char* name) { return FrmMyPreview->findChild<QToolButton*>(QLatin1String(name)); }
    void press(const char* name) { button(name)->click(); }
    void choose(const char* menuItem) { FrmMyPreview->findChild<QAction*>(QLatin1String(menuItem))->trigger(); }
    ReportView* view() { return FrmMyPreview->findChild<ReportView*>(QStringLiteral("frPreview1")); }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;
    // The count of invoices inserted so far, so that later inserts continue the numbering.
    int m_added = 0;
};

TEST_F(PrintPreviewTest, PrintButtonOpensTheEmptyPreviewWithItsToolBarAndMenus) {
    TFrmMyPreview* preview = open();
    ASSERT_TRUE(preview);
    EXPECT_EQ(mw->childWindow(QStringLiteral("FrmMyPreview")), preview);
    EXPECT_TRUE(preview->preparedReport().isEmpty());
    QStringList bar;
    for (QToolButton* b : preview->findChild<QWidget*>(QStringLiteral("RzToolbar1"))->findChildren<QToolButton*>())
        bar << b->text();
    EXPECT_EQ(bar, (QStringList{"打印", "上一页", "下一页", "缩放", "设置", "常规报表", "打印抵扣联报表", "导出为Excel",
                                "退出"}));
    QStringList zoom;
    for (QAction* a : preview->zoomMenu()->actions())
        if (!a->isSeparator()) zoom << a->text();
    EXPECT_EQ(zoom, (QStringList{"200%", "150%", "100%", "75%", "50%", "25%", "10%", "页宽", "整页显示", "双页显示"}));
    EXPECT_TRUE(preview->findChild<QAction*>(QStringLiteral("N1001"))->isChecked());
    QStringList settings;
    for (QAction* a : preview->settingsMenu()->actions()) settings << a->text();
    EXPECT_EQ(settings, (QStringList{"打印机设置", "页面设置"}));
    // The zoom menu is also the preview's context menu.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(40, 40),
                                 view()->viewport()->mapToGlobal(QPoint(40, 40)));
    QCoreApplication::sendEvent(view()->viewport(), &rightClick);
    EXPECT_TRUE(preview->zoomMenu()->isVisible());
    preview->zoomMenu()->hide();
    EXPECT_TRUE(button("RzToolButton_report1")->isEnabled());
    EXPECT_TRUE(button("RzToolButton_report2")->isEnabled());

    // A second press shows the same window.
    mw->buttonClick(QStringLiteral("Sbtn_print"));
    // The preview is reused rather than opened again, so the MDI area still holds one subwindow.
    EXPECT_EQ(mw->mdiArea()->subWindowList().size(), 1);
}

TEST_F(PrintPreviewTest, EachReportDisablesItsButtonAndTheToolPanelWhileItIsPrepared) {
    // There are 26 invoices in all: 20 with jg 06 and 6 with jg 00.
    addInvoices(20);
    addInvoices(6, QStringLiteral("00"));
    open();
    // While the report is prepared and handed to the preview, 退出 and the main window's tool panel
    // are disabled.
    QList<bool> enabledWhilePrepared;
    // Each time the view gets a report, the lambda records the panel's and 退出's enabled state. The
    // preview as context object ends the connection when it is deleted.
    QObject::connect(view(), &ReportView::reportChanged, FrmMyPreview, [&] {
        enabledWhilePrepared << panel1(*mw)->isEnabled() << button("RzToolButton_close")->isEnabled();
    });
    // The deduction-copy list covers the last query's condition; none so far: every invoice.
    press("RzToolButton_report2");
    ASSERT_FALSE(enabledWhilePrepared.isEmpty());
    EXPECT_FALSE(enabledWhilePrepared.contains(true));
    // The page counts in these tests fit 25 rows a sheet: 26 rows give 2 sheets, 6 give 1, and
    // 2500 give 100.
    EXPECT_EQ(FrmMyPreview->preparedReport().pageCount(), 2);
    EXPECT_EQ(FrmMyPreview->preparedReport().page(0).textsOf(QStringLiteral("Memo6")),
              QStringList{QStringLiteral("202612月份使用发票汇总清单")});
    EXPECT_FALSE(button("RzToolButton_report2")->isEnabled());
    EXPECT_TRUE(button("RzToolButton_report1")->isEnabled());
    EXPECT_TRUE(button("RzToolButton_close")->isEnabled());
    EXPECT_TRUE(panel1(*mw)->isEnabled());

    // The condition is a where clause with a bound value. Report 2 then lists only the 6 invoices
    // with jg 00, while report 1 still counts all 26.
    mw->QueryCondition = {QStringLiteral("jg = ?"), {QStringLiteral("00")}};
    press("RzToolButton_report1");
    // The certification report reads the shown result set, not the query condition.
    EXPECT_EQ(FrmMyPreview->preparedReport().page(0).textsOf(QStringLiteral("Mfptotal")),
              QStringList{QStringLiteral("26张")});
    EXPECT_FALSE(button("RzToolButton_report1")->isEnabled());
    EXPECT_TRUE(button("RzToolButton_report2")->isEnabled());
    press("RzToolButton_report2");
    EXPECT_EQ(FrmMyPreview->preparedReport().recordCount(), 6);
    EXPECT_EQ(FrmMyPreview->preparedReport().pageCount(), 1);
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(PrintPreviewTest, ALongListShowsItsFirstSheetWithoutLayingOutTheOthers) {
    addManyInvoices(2500);
    open();
    press("RzToolButton_report2");
    ReportView* pages = view();
    ASSERT_EQ(pages->pageCount(), 100);
    // grab() paints the view off screen, which is what lays out the pages in sight.
    const auto show = [pages] { (void)pages->grab(); };
    show();
    ASSERT_FALSE(pages->laidOutPages().isEmpty());
    EXPECT_EQ(pages->laidOutPages().first(), 0);
    EXPECT_LE(pages->laidOutPages().size(), 2);

    press("RzToolButton_next");
    press("RzToolButton_next");
    show();
    // Pages are counted from 0, so two presses of next from sheet 0 give sheet 2.
    EXPECT_EQ(pages->currentPage(), 2);
    EXPECT_TRUE(pages->laidOutPages().contains(2));
    press("RzToolButton_prev");
    EXPECT_EQ(pages->currentPage(), 1);

    // The smallest zoom shows many sheets at once, still only those in sight, from the current one.
    choose("N101");
    EXPECT_DOUBLE_EQ(pages->zoom(), 0.1);
    show();
    EXPECT_LT(pages->laidOutPages().size(), 30);
    EXPECT_EQ(pages->currentPage(), 1);

    // The fitting zooms size the page to the view; two pages step on by two.
    const QSize room = pages->viewport()->size();
    const double pxPerMm = pages->viewport()->logicalDpiX() / 25.4;
    choose("NPageW");
    // The tolerance allows a 12-pixel gap on each side plus one pixel of rounding.
    EXPECT_NEAR(210 * pxPerMm * pages->zoom(), room.width(), 2 * 12 + 1);
    choose("None");
    EXPECT_LE(297 * pxPerMm * pages->zoom(), room.height());
    EXPECT_LE(210 * pxPerMm * pages->zoom(), room.width());
    choose("NTwo");
    EXPECT_LE(2 * 210 * pxPerMm * pages->zoom(), room.width());
    EXPECT_EQ(pages->currentPage(), 1);
    // In two-page mode, next from sheet 1 lands on 2, and showing it lays out 3 beside it.
    press("RzToolButton_next");
    EXPECT_EQ(pages->currentPage(), 2);
    show();
    EXPECT_TRUE(pages->laidOutPages().contains(3));

    // The last sheet is reached without the ones between being laid out.
    for (int i = 0; i < 60; ++i) press("RzToolButton_next");
    EXPECT_EQ(pages->currentPage(), 98);
    show();
    EXPECT_TRUE(pages->laidOutPages().contains(99));
    EXPECT_LT(pages->laidOutPages().size(), 40);
    // Another zoom keeps the current sheet, even where the view cannot bring it to the top.
    choose("N2001");
    choose("N101");
    EXPECT_EQ(pages->currentPage(), 98);
    // After the zoom change, previous steps back by one sheet again.
    press("RzToolButton_prev");
    EXPECT_EQ(pages->currentPage(), 97);

    // A new report starts again at its first sheet.
    press("RzToolButton_report1");
    EXPECT_EQ(pages->currentPage(), 0);
    EXPECT_TRUE(pages->laidOutPages().isEmpty());
}

TEST_F(PrintPreviewTest, WholePageShowsTheWholeSheetInTheMainWindow) {
    addInvoices(3);
    open();
    press("RzToolButton_report2");
    choose("None");
    ReportView* pages = view();
    // The sheet as the view draws it: centred, one gap below the view's top.
    const double pxPerMm = pages->viewport()->logicalDpiX() / 25.4;
    // The expected sheet rectangle is centred across the viewport and 12 pixels below its top,
    // mapped into the MDI area's coordinates.
    const QSize sheet(qRound(210 * pxPerMm * pages->zoom()), qRound(297 * pxPerMm * pages->zoom()));
    QWidget* area = mw->mdiArea()->viewport();
    const QPoint viewTop = pages->viewport()->mapTo(area, QPoint(0, 0));
    const QRect shown(viewTop + QPoint((pages->viewport()->width() - sheet.width()) / 2, 12), sheet);
    EXPECT_TRUE(area->rect().contains(shown))
        << "the sheet " << shown.top() << ".." << shown.bottom() << " in an area of height " << area->height();
    // The preview's parent subwindow covers exactly the MDI area's viewport.
    EXPECT_EQ(FrmMyPreview->parentWidget()->geometry(), area->rect());
}

TEST_F(PrintPreviewTest, AReportThatFailsClearsThePreviewAndSaysWhy) {
    addInvoices(3);
    open();
    press("RzToolButton_report1");
    ASSERT_FALSE(FrmMyPreview->preparedReport().isEmpty());
    const QString missing = folder.file(QStringLiteral("forms/frReport2.json"));
    // With its template removed, report 2 fails after report 1 was prepared. The preview must then
    // be emptied, not left showing report 1.
    ASSERT_TRUE(QFile::remove(missing));
    press("RzToolButton_report2");
    EXPECT_TRUE(FrmMyPreview->preparedReport().isEmpty());
    EXPECT_EQ(view()->pageCount(), 0);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("打印预览"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    // The message names the missing template in native separators.
    EXPECT_TRUE(messages.last().text.contains(QDir::toNativeSeparators(missing))) << messages.last().text.toStdString();
    EXPECT_TRUE(button("RzToolButton_close")->isEnabled());
    EXPECT_TRUE(panel1(*mw)->isEnabled());
    // Report 1 is enabled again, as it is no longer the prepared report.
    EXPECT_TRUE(button("RzToolButton_report1")->isEnabled());
}

TEST_F(PrintPreviewTest, PrintWritesThePreparedPagesToTheChosenPrinter) {
    addInvoices(26);
    open();
    const QString pdf = folder.file(QStringLiteral("printed.pdf"));
    bool asked = false;
    // setPrinterQuestion() stands in for the printer dialog. The callback points the printer at a
    // PDF file and returns true to go on printing.
    FrmMyPreview->setPrinterQuestion([&](QPrinter* printer) {
        asked = true;
        printer->setOutputFileName(pdf);  // the dialog's print-to-file choice
        return true;
    });
    press("RzToolButton_print");
    // With no report prepared, print does not ask for a printer.
    EXPECT_FALSE(asked) << "nothing prepared, nothing to print";
    press("RzToolButton_report2");
    press("RzToolButton_print");
    ASSERT_TRUE(asked);
    QProcess pdfinfo;
    // pdfinfo is run from the path the PDFINFO macro gives, and its Pages line must show the 2
    // prepared sheets.
    pdfinfo.start(QStringLiteral(PDFINFO), {pdf});
    ASSERT_TRUE(pdfinfo.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(pdfinfo.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    EXPECT_TRUE(messages.shown().isEmpty());

    // A printer that cannot print says so.
    FrmMyPreview->setPrinterQuestion([&](QPrinter* printer) {
        // The folder does not exist, so the printer cannot write, and an information message is
        // shown instead of an error.
        printer->setOutputFileName(folder.file(QStringLiteral("no/such/folder/printed.pdf")));
        return true;
    });
    press("RzToolButton_print");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("打印设置"));
    EXPECT_EQ(messages.last().text, QStringLiteral("打印机没有安装或打印不正确，请检查"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Information);
}

TEST_F(PrintPreviewTest, ExcelExportWritesTheQueriedInvoicesWithTheirTitles) {
    addInvoices(2);
    addInvoices(1, QStringLiteral("00"));
    // Only the 2 invoices with jg 06 match, so the sheet has a title row plus 2 rows.
    mw->QueryCondition = {QStringLiteral("jg = ?"), {QStringLiteral("06")}};
    open();
    const QString target = folder.file(QStringLiteral("增值税进项数据.xlsx"));
    // answerPath() supplies the path the save dialog returns.
    messages.answerPath(target);
    press("RzToolButton_excel");
    const QList<QStringList> rows = sheetRows(target);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"入帐日期", "开票日期", "发票代码", "发票号码", "索引", "销方登记号", "金额",
                                    "税额", "税率", "抄税日期", "认证日期", "认证结果"}));
    // value() gives an empty string for a short row, so a missing cell fails the comparison
    // instead of crashing.
    EXPECT_EQ(rows[1].value(2), QStringLiteral("00000001"));
    EXPECT_EQ(rows[2].value(2), QStringLiteral("00000002"));
    EXPECT_EQ(rows[1].last(), QStringLiteral("待认证"));
    EXPECT_EQ(messages.last().caption, QStringLiteral("导出为EXCEL"));
    EXPECT_EQ(messages.last().text, QStringLiteral("文件成功导出"));

    // Cancel to the overwrite question leaves the file as it was.
    const QByteArray before = readAll(target);
    // The second export, with no condition, targets the existing file. Answering Cancel to the
    // overwrite question must leave its bytes unchanged.
    mw->QueryCondition = {};
    messages.answerPath(target);
    messages.answer(MsgAnswer::Cancel);
    press("RzToolButton_excel");
    EXPECT_EQ(messages.last().text, QStringLiteral("文件已存在，是否覆盖"));
    QFile after(target);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(PrintPreviewTest, QuitClosesTheWindowAndRestoresTheCaption) {
    open();
    ASSERT_TRUE(FrmMyPreview);
    press("RzToolButton_close");
    // Closing deletes the window later; flushing the deferred deletions makes FrmMyPreview read as
    // null now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FrmMyPreview);
    EXPECT_TRUE(mw->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(mw->windowTitle(), mw->MainTitle);
    EXPECT_TRUE(panel1(*mw)->isEnabled());
}

}  // namespace
