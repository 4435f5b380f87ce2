// The scan run with its windows: review window names, the ten-window rule with its waiting pages,
// runs driven by a fake sheet scanner and by the MScanV3 binding inside a shown main window, the
// closes that open waiting pages, and the batch store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "connection.h"
#include "datamodule.h"
#include "fakesheetscanner.h"
#include "mscanrules.h"
#include "mscansheets.h"
#include "scanloop.h"
#include "scannerlibrary.h"
#include "scanrun.h"
#include "scanwindows_fixture.h"
#include "signedin.h"

using scanrun::Recognizer;
using scanrun::ScanRunState;

namespace {

// reviewWindowName pads the image number to four digits after the frm_scan prefix. The nullopt
// cases show that a name needs at least four characters and digits in its last four: "frm_scan"
// ends in "scan", "frm_scan00-1" ends in "00-1", and "013" has only three characters.
TEST(PageNames, ImageNumberComesFromTheLastFourCharacters) {
    EXPECT_EQ(scanrun::reviewWindowName(13), QStringLiteral("frm_scan0013"));
    EXPECT_EQ(scanrun::imageNumberOfName(QStringLiteral("frm_scan0013")), 13);
    EXPECT_EQ(scanrun::imageNumberOfName(QStringLiteral("frm_scan0000")), 0);
    EXPECT_EQ(scanrun::imageNumberOfName(QStringLiteral("frm_scan")), std::nullopt);
    EXPECT_EQ(scanrun::imageNumberOfName(QStringLiteral("frm_scan00-1")), std::nullopt);
    EXPECT_EQ(scanrun::imageNumberOfName(QStringLiteral("013")), std::nullopt);
    // Past 9999 the name carries all the digits of its number.
    EXPECT_EQ(scanrun::imageNumberOfName(QStringLiteral("frm_scan10000")), 10000);
    // A six-digit number makes the name frm_scan123456, and that name reads back to 123456 without
    // being cut to its last four digits.
    EXPECT_EQ(scanrun::imageNumberOfName(scanrun::reviewWindowName(123456)), 123456);
    EXPECT_EQ(scanrun::imageNumberOfName(QStringLiteral("10000")), 10000);
}

// While fewer than ten windows are open, each page opens. Once ten are open, every later page
// waits, and a waiting page keeps the recognizer it was queued with. Here pages 11 to 15 wait
// under RecoScanOther.
TEST(TenWindowRule, FifteenPagesOpenTenAndClosesOpenTheWaitingOnes) {
    ScanRunState s;
    for (int n = 1; n <= 15; ++n) {
        if (s.mayOpenNow())
            s.pageOpened(n, QStringLiteral("p%1").arg(n), Recognizer::RecoScan);
        else
            s.pageWaits(n, QStringLiteral("p%1").arg(n), Recognizer::RecoScanOther);
    }
    // Ten are open (1 to 10) and five wait (11 to 15).
    EXPECT_EQ(s.openCount(), 10);
    EXPECT_EQ(s.waitingCount(), 5);
    EXPECT_EQ(s.page(11)->state, ScanRunState::PageState::Waiting);
    EXPECT_EQ(s.page(11)->recognizer, Recognizer::RecoScanOther);

    // Closing 0003 hands on to 0013, ten numbers further.
    EXPECT_EQ(s.pageClosed(3), 13);
    s.pageOpened(13, QStringLiteral("p13"), Recognizer::RecoScan);
    // Closing 0013 has nothing waiting at 0023: the lowest waiting page comes next.
    EXPECT_EQ(s.pageClosed(13), 11);
    s.pageOpened(11, QStringLiteral("p11"), Recognizer::RecoScan);
    // 0001 would hand on to 0011, which already has its window.
    EXPECT_EQ(s.pageClosed(1), 12);
    s.pageOpened(12, QStringLiteral("p12"), Recognizer::RecoScan);
    // Only 14 and 15 still wait: 13, 11 and 12 were each taken by a close and then opened by the
    // caller.
    EXPECT_EQ(s.waitingCount(), 2);
    // A new page waits behind the earlier waiting ones even with a free place.
    EXPECT_EQ(s.pageClosed(2), 14);
    EXPECT_FALSE(s.mayOpenNow());
    // pageClosed only names the next page and frees a place. Nine windows stay open until the
    // caller opens 14 with pageOpened.
    EXPECT_EQ(s.openCount(), 9);
    // A second close of the same page counts nothing twice.
    EXPECT_EQ(s.pageClosed(2), 14);
    // The repeated close still names 14 and leaves the open count at nine, so a duplicate close
    // cannot free a second place.
    EXPECT_EQ(s.openCount(), 9);
    s.pageOpened(14, QStringLiteral("p14"), Recognizer::RecoScan);
    EXPECT_EQ(s.openCount(), 10);
    EXPECT_EQ(s.pageClosed(4), 15);
    s.pageOpened(15, QStringLiteral("p15"), Recognizer::RecoScan);
    // Nothing waits any more.
    EXPECT_EQ(s.pageClosed(5), std::nullopt);
    // With nothing waiting and only nine windows open, a new page may open again.
    EXPECT_TRUE(s.mayOpenNow());
}

// Messages are keyed by image number, so a number past 9999 works too. Clearing one message leaves
// the others, and reset drops them all.
TEST(TenWindowRule, PageMessagesAreKeptForAnyImageNumber) {
    ScanRunState s;
    s.setSheetMessage(1500, QStringLiteral("识别失败"));
    s.setSheetMessage(7, QStringLiteral("卡纸"));
    EXPECT_EQ(s.sheetMessage(1500), QStringLiteral("识别失败"));
    s.clearSheetMessage(1500);
    EXPECT_TRUE(s.sheetMessage(1500).isEmpty());
    EXPECT_EQ(s.sheetMessage(7), QStringLiteral("卡纸"));
    s.reset();
    EXPECT_TRUE(s.sheetMessage(7).isEmpty());
}

// Every run in these tests goes through the fake sheet scanner, so each test sets how many sheets
// the feeder holds.
class ScanRunTest : public ScanWindowsFixture {
public:
    void SetUp() override {
        scanner = std::make_shared<FakeSheetScanner>();
        Options options;
        options.scanner = scanner;
        startScanWindows(options);
        ASSERT_FALSE(HasFatalFailure());
        // The copy-tax date is set after the windows start. 15 January 2027 is the date the batch
        // tests expect as csrq for invoices filed under the current month.
        dm->CsDate = QDate(2027, 1, 15);
    }

    // The exit button closes a window without storing it, which is how these tests free a window.
    void closeWindow(int n) { press(n, "RzBitBtn_close"); }

    std::shared_ptr<FakeSheetScanner> scanner;
};

TEST_F(ScanRunTest, FifteenSheetsThroughTheFeederOpenTenWindowsAndTheRestWait) {
    scanner->sheets = 15;
    pressScan();
    EXPECT_EQ(reviewWindows(), names(1, 10));
    // NextImageNo points one past the last page scanned, so 15 sheets leave it at 16.
    EXPECT_EQ(mw->NextImageNo, 16);
    ASSERT_EQ(scanner->scannedPaths.size(), 15);
    EXPECT_EQ(scanner->scannedPaths.first(), dm->TempPath + QStringLiteral("qv0001.bmp"));
    for (int n = 11; n <= 15; ++n) {
        EXPECT_EQ(scanrun::scanRunState().page(n)->state, ScanRunState::PageState::Waiting) << n;
        EXPECT_TRUE(QFile::exists(dm->TempPath + QStringLiteral("qv%1.bmp").arg(n, 4, 10, QLatin1Char('0'))));
    }
    // The first scan call is made with the feeder flag set.
    EXPECT_TRUE(scanner->feederFlags.first());
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("扫描识别"));
    EXPECT_EQ(messages.last().text, QStringLiteral("共扫描15张"));
    // Panel1 is enabled again and PaperOutFlag is 1 once the feeder has run empty.
    EXPECT_TRUE(mw->findChild<QWidget*>(QStringLiteral("Panel1"))->isEnabled());
    EXPECT_EQ(scanrun::scanRunState().PaperOutFlag, 1);

    // Page 13 waits ten numbers past 3, so closing 3 opens 13 and counts one close.
    closeWindow(3);
    EXPECT_EQ(mw->ClosedScanCount, 1);
    QStringList expected = names(1, 10);
    expected.removeOne(QStringLiteral("frm_scan0003"));
    expected << QStringLiteral("frm_scan0013");
    expected.sort();
    ASSERT_EQ(reviewWindows(), expected);
    EXPECT_EQ(review(13)->ScanImageFile, dm->TempPath + QStringLiteral("qv0013.bmp"));
    // LastOpenedImage holds the page name without folder or extension.
    EXPECT_EQ(mw->LastOpenedImage, QStringLiteral("qv0013"));

    // 0010 has no page at 0020: the lowest waiting page, 0011, opens.
    closeWindow(10);
    EXPECT_TRUE(review(11));
    EXPECT_EQ(mw->ClosedScanCount, 2);
}

// With nothing at 12 and no page waiting, the close is counted but no window opens in its place.
TEST_F(ScanRunTest, ClosingAWindowWithNothingWaitingOnlyCountsTheClose) {
    scanner->sheets = 3;
    pressScan();
    EXPECT_EQ(reviewWindows(), names(1, 3));
    closeWindow(2);
    EXPECT_EQ(reviewWindows(), QStringList({QStringLiteral("frm_scan0001"), QStringLiteral("frm_scan0003")}));
    EXPECT_EQ(mw->ClosedScanCount, 1);
}

// Fourteen sheets leave pages 11 to 14 waiting.
TEST_F(ScanRunTest, UnderTheTypesThatOpenEveryPageACloseCountsNothingYetTheWaitingPagesStillOpen) {
    scanner->sheets = 14;
    pressScan();
    ASSERT_EQ(reviewWindows(), names(1, 10));
    // The enterprise changes its scanner to one that opens every page at once: closes are not
    // counted and hand nothing on ten numbers further, but a freed window takes the lowest page
    // still waiting from the earlier run.
    const int opened[] = {11, 12, 13};
    // Windows 10, 9 and 8 close in turn under types 5, 6 and 25. Each freed place goes to the
    // lowest waiting page, which is 11, then 12, then 13.
    int closing = 10;
    int k = 0;
    for (const char* type : {"5", "6", "25"}) {
        SCOPED_TRACE(type);
        dm->ScanType = QLatin1String(type);
        closeWindow(closing--);
        EXPECT_TRUE(review(opened[k++]));
        EXPECT_EQ(mw->ClosedScanCount, 0);
        EXPECT_EQ(scanrun::scanRunState().openCount(), 10);
    }
    // Windows 8 to 10 are gone, and 11 to 13 took their places.
    ASSERT_EQ(reviewWindows(), names(1, 7) + names(11, 13));
    EXPECT_EQ(review(13)->ScanImageFile, dm->TempPath + QStringLiteral("qv0013.bmp"));
    // Back on a ten-window type the close counts and hands on as before.
    dm->ScanType = QStringLiteral("2");
    closeWindow(4);
    EXPECT_TRUE(review(14));
    EXPECT_EQ(mw->ClosedScanCount, 1);
    EXPECT_EQ(scanrun::scanRunState().waitingCount(), 0);
}

// Starting at 9999, twelve sheets become pages 9999 to 10010. The first ten open (9999 to 10008),
// and 10009 and 10010 wait.
TEST_F(ScanRunTest, PagesPastNineThousandNineHundredNinetyNineKeepTheirWholeNumber) {
    mw->NextImageNo = 9999;
    scanner->sheets = 12;
    pressScan();
    // 9999 plus twelve pages puts the next number at 10011.
    EXPECT_EQ(mw->NextImageNo, 10011);
    ASSERT_TRUE(mw->childWindow(QStringLiteral("frm_scan10000")));
    auto* tenThousand = qobject_cast<Tfrm_scan*>(mw->childWindow(QStringLiteral("frm_scan10000")));
    EXPECT_EQ(tenThousand->imageNumber(), 10000);
    // Its close hands on to the page ten numbers further, as for any other page.
    tenThousand->findChild<QPushButton*>(QStringLiteral("RzBitBtn_close"))->click();
    settle();
    // 10000 plus ten is 10010, a waiting page, so it opens. The open count returns to ten, and
    // page 10000 is marked Done.
    EXPECT_TRUE(mw->childWindow(QStringLiteral("frm_scan10010")));
    EXPECT_EQ(scanrun::scanRunState().page(10000)->state, ScanRunState::PageState::Done);
    EXPECT_EQ(scanrun::scanRunState().openCount(), 10);
}

// The scanner asks the main window to close in the middle of its one sheet. FormClose refuses,
// shows a message captioned 系统退出, and the loop has stopped by the time the press returns.
TEST_F(ScanRunTest, TheMainWindowStaysOpenWhileARunGoesOn) {
    scanner->sheets = 1;
    bool closed = true;
    scanner->onScan = [&](int) { closed = mw->FormClose(); };
    pressScan();
    EXPECT_FALSE(closed);
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().first().caption, QStringLiteral("系统退出"));
    EXPECT_FALSE(scanloop::running());
}

// With AdfMode 0, two presses in all end with windows 1 and 2 for the two sheets.
TEST_F(ScanRunTest, TheScanButtonClosesAFunctionWindowButKeepsReviewWindows) {
    mw->AdfMode = 0;
    scanner->sheets = 2;
    pressScan();
    messages.answer(MsgAnswer::Ok);  // leave the review window for the manual entry
    mw->findChild<QToolButton*>(QStringLiteral("Sbtn_sdlr"))->click();
    settle();
    ASSERT_TRUE(mw->childWindow(QStringLiteral("frm_sdlr")));
    // The empty manual entry window closes without a question.
    pressScan();
    EXPECT_FALSE(mw->childWindow(QStringLiteral("frm_sdlr")));
    // The second press closes the manual entry window, and review windows 1 and 2 both remain.
    EXPECT_EQ(reviewWindows(), names(1, 2));
}

// MScanV3 answering with a model code and then a list of results, one per call.
class FakeMScanV3 : public devices::MScanV3Device {
public:
    // InitializeScanner returns this model code. 216 is the code the run accepts; 193 is the code
    // it rejects.
    int32_t model = 216;
    // Each MScan or ADFScan call takes the next result. Once the list is empty, every call answers
    // MSCAN_END_OF_PAPER.
    QList<int32_t> results;
    QStringList paths;
    // Counts ADFScan calls only, and counts them even when the call throws.
    int adfCalls = 0;
    int32_t InitializeScanner() override { return model; }
    int32_t MScan(ScanWindowHandle, TMScanV3Params* p) override { return next(p); }
    int32_t ADFScan(ScanWindowHandle, TMScanV3Params* p, int32_t) override {
        ++adfCalls;
        return next(p);
    }
    int32_t EndScan() override {
        ++endScans;
        return 0;
    }
    // A result that makes the call throw, as a broken driver binding would.
    static constexpr int32_t kThrows = INT32_MIN;
    // Counts EndScan calls, so a test can check whether the run ended the device session after an
    // error.
    int endScans = 0;

private:
    // The path is recorded before the result is read, so paths counts every call, including a
    // throwing one. Only an MSCAN_OK answer writes a white 200x100 BMP where the caller asked for
    // it.
    int32_t next(TMScanV3Params* p) {
        paths << QString::fromLatin1(p->imagePath);
        const int32_t r = results.isEmpty() ? MSCAN_END_OF_PAPER : results.takeFirst();
        if (r == kThrows) throw std::runtime_error("scanner call failed");
        if (r == MSCAN_OK) {
            QImage page(200, 100, QImage::Format_RGB32);
            page.fill(Qt::white);
            page.save(paths.last(), "BMP");
        }
        return r;
    }
};

// The first press rejects model 193 before any scan call, so no path is recorded and no window
// opens.
TEST_F(ScanRunTest, MScanV3ChecksTheModelAndReportsDeviceErrors) {
    auto device = std::make_shared<FakeMScanV3>();
    scanloop::setSheetScanner(std::make_shared<MScanSheetScanner>(nullptr, device));
    device->model = 193;
    pressScan();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("扫描仪型号不对，此型号为I型")});
    EXPECT_TRUE(device->paths.isEmpty());

    messages.clear();
    device->model = 216;
    device->results = {MSCAN_OK, MSCAN_OK, MSCAN_OK};
    pressScan();
    EXPECT_EQ(reviewWindows(), names(1, 3));
    // Three OK answers plus the end-of-paper answer that follows them make four feeder calls.
    EXPECT_EQ(device->adfCalls, 4);
    EXPECT_EQ(device->paths.first(), dm->TempPath + QStringLiteral("qv0001.bmp"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("共扫描3张")});

    messages.clear();
    // Numbering carries on from the earlier press: the OK sheet becomes page 4. The device error
    // is then shown alone under 发票扫描, with no sheet count.
    device->results = {MSCAN_OK, MSCAN_AREA_TOO_LARGE};
    pressScan();
    EXPECT_EQ(reviewWindows(), names(1, 4));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("发票扫描"));
    EXPECT_EQ(messages.last().text, QStringLiteral("扫描范围太大"));
}

// Each case starts from a cleared run. It checks how many windows opened, how many calls reached
// the device, which messages were shown, and how often EndScan ran.
TEST_F(ScanRunTest, MScanV3FeederRetriesUnknownAnswersAndTellsAFailingCallFromAnEmptyFeeder) {
    const int32_t unknown = -65;
    const int32_t throws = FakeMScanV3::kThrows;
    // The bound on consecutive unknown answers. In the second case the retries-th unknown answer
    // ends the run without another call, giving 1 + retries calls.
    const int retries = devices::kUnknownResultRetries;
    struct Case {
        const char* what;
        int adfMode;
        QList<int32_t> results;
        int windows;
        int calls;
        QStringList texts;
        int endScans;
    };
    const Case cases[] = {
        {"unknown answers below the bound are asked again",
         1,
         {MSCAN_OK, unknown, unknown, MSCAN_OK},
         2,
         5,
         {QStringLiteral("共扫描2张")},
         0},
        {"as many unknown answers as the bound end the run as a device error",
         1,
         QList<int32_t>{MSCAN_OK} + QList<int32_t>(retries, unknown),
         1,
         1 + retries,
         {QStringLiteral("执行扫描失败")},
         0},
        {"a call that fails is a device error, not the end of paper",
         1,
         {MSCAN_OK, throws},
         1,
         2,
         {QStringLiteral("执行扫描失败")},
         1},
        {"a single sheet's unknown answer ends the press quietly", 0, {unknown}, 0, 1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case closes the previous case's windows and resets the run state, so its pages
        // count again from image 1.
        for (Tfrm_scan* w : mw->findChildren<Tfrm_scan*>()) w->parentWidget()->close();
        settle();
        scanrun::scanRunState().reset();
        mw->NextImageNo = 1;
        mw->ClosedScanCount = 0;
        mw->AdfMode = c.adfMode;
        messages.clear();
        auto device = std::make_shared<FakeMScanV3>();
        device->results = c.results;
        scanloop::setSheetScanner(std::make_shared<MScanSheetScanner>(nullptr, device));
        pressScan();
        EXPECT_EQ(reviewWindows(), names(1, c.windows));
        EXPECT_EQ(device->paths.size(), c.calls);
        EXPECT_EQ(messages.texts(), c.texts);
        // Only the successful two-sheet case shows the sheet count, which is captioned 扫描识别. A
        // device error is captioned 发票扫描.
        if (!c.texts.isEmpty()) {
            EXPECT_EQ(messages.last().caption,
                      c.windows == 2 ? QStringLiteral("扫描识别") : QStringLiteral("发票扫描"));
        }
        // EndScan runs only after the throwing call; neither unknown answers nor end of paper
        // reach it here.
        EXPECT_EQ(device->endScans, c.endScans);
        // Panel1 is enabled again after every outcome, error or not.
        EXPECT_TRUE(mw->findChild<QWidget*>(QStringLiteral("Panel1"))->isEnabled());
    }
}

// --- batch store -------------------------------------------------------------------------------

const QString sellerId = QStringLiteral("110108700000001");
// Each of the four cipher lines is 21 zeros.
const QString zeroLine = QString(21, QLatin1Char('0'));

// The invoice number is the image number padded to eight digits, so image 7 gets 00000007, which
// reads back as "07" from its last two digits. The buyer is the signed-in tax id, so the buyer
// check passes unless a test edits it.
capture::RecognizedPage validInvoice(int n) {
    capture::RecognizedPage v;
    v.code = QStringLiteral("1100261130");
    v.number = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    v.buyerId = signedin::taxId;
    v.sellerId = sellerId;
    v.amount = QStringLiteral("1000.00");
    v.tax = QStringLiteral("170.00");
    v.year = QStringLiteral("2026");
    v.month = QStringLiteral("11");
    v.day = QStringLiteral("20");
    v.cipherLines = {zeroLine, zeroLine, zeroLine, zeroLine};
    v.rateText = QStringLiteral("17");
    return v;
}

// The recognizer hook replaces recognition: each window is filled with the valid invoice for its
// own image number and marked as recognized.
class BatchStoreTest : public ScanRunTest {
public:
    void SetUp() override {
        ScanRunTest::SetUp();
        Tfrm_scan::setRecognizerHook([](Tfrm_scan& w, scanrun::Recognizer) {
            w.fill(validInvoice(*w.imageNumber()));
            w.PageRecognized = 1;
        });
    }
    QStringList storedNumbersInOrder() {
        // sorting by sy yields the order the rows were stored in, which lets a batch's downward
        // order show: 07 first, then 06.
        QSqlQuery q = dm->ADOConnection1->exec(QStringLiteral("SELECT fphm FROM dktemp ORDER BY sy"));
        QStringList list;
        while (q.next()) list << q.value(0).toString().right(2);
        return list;
    }
    void pressBatch(int n) { press(n, "RzBitBtn_batch"); }
    // The tax period box of window n; the test fails when the window or its box is missing.
    QComboBox* periodBox(int n) {
        Tfrm_scan* w = review(n);
        QComboBox* box = w ? w->findChild<QComboBox*>(QStringLiteral("ComboBox1")) : nullptr;
        if (!box) ADD_FAILURE() << "no tax period box in the review window for image " << n;
        return box;
    }
    // The index of the period window n shows; -1 when there is none.
    int periodOf(int n) {
        QComboBox* box = periodBox(n);
        return box ? box->currentIndex() : -1;
    }
    // The operator moves a window's tax period through the keyboard.
    void pickPeriod(int n, Qt::Key key) {
        // In the period box, Down moves one index forward and Up one back. Index 0 is November,
        // index 1 is the current month December, and index 2 is January.
        if (QComboBox* box = periodBox(n)) QTest::keyClick(box, key);
    }
    // Per stored invoice (the last two digits of its number): the period's YYMM that begins its index
    // key, and its copy-tax date.
    using Filed = std::pair<QString, QString>;
    // Maps the last two digits of each stored number to the first four characters of its sy and
    // its csrq.
    QMap<QString, Filed> filedUnder() {
        QSqlQuery q = dm->ADOConnection1->exec(QStringLiteral("SELECT fphm, sy, csrq FROM dktemp"));
        QMap<QString, Filed> filed;
        while (q.next())
            filed.insert(q.value(0).toString().right(2), {q.value(1).toString().left(4), q.value(2).toString()});
        return filed;
    }
};

// Today is 12 December 2026 and the copy-tax day the 15th: the current month's invoices are filed
// under 2612 and copied on 15 January 2027.
const BatchStoreTest::Filed december{QStringLiteral("2612"), QStringLiteral("2027-01-15 00:00:00")};
// The copy-tax date falls on the 15th of the month after the period: November is copied on 15
// December, and January on 15 February.
const BatchStoreTest::Filed november{QStringLiteral("2611"), QStringLiteral("2026-12-15 00:00:00")};
const BatchStoreTest::Filed january{QStringLiteral("2701"), QStringLiteral("2027-02-15 00:00:00")};
// The question each store under a month other than December asks.
const QString askJanuary = QStringLiteral("税款所属日期已修改为2027/01/01--2027/01/31,是否入库?");

// Nine sheets open windows 1 to 9. The batch from 7 stores 7 down to 1 without a question and
// leaves 8 and 9 open.
TEST_F(BatchStoreTest, StoresFromItsOwnNumberDownToOne) {
    scanner->sheets = 9;
    pressScan();
    messages.clear();
    pressBatch(7);
    EXPECT_EQ(storedNumbersInOrder(), QStringList({"07", "06", "05", "04", "03", "02", "01"}));
    EXPECT_EQ(reviewWindows(), names(8, 9));
    EXPECT_EQ(mw->ScanStoredCount, 7);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(mw->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text(), QStringLiteral("正在入库发票: "));
}

TEST_F(BatchStoreTest, ARefusalStopsTheBatchAndLeavesTheLowerWindowsOpen) {
    scanner->sheets = 7;
    pressScan();
    messages.clear();
    Tfrm_scan* five = review(5);
    ASSERT_TRUE(five);
    auto* buyerId = five->findChild<QLineEdit*>(QStringLiteral("edit_nsdjh"));
    ASSERT_TRUE(buyerId);
    // Window 5 now names a different buyer, so its store is refused.
    buyerId->setText(QStringLiteral("110101123456780"));
    pressBatch(7);
    // The batch stores 7 and 6, then stops at 5 with one message. Window 5 stays open with 1 to 4.
    EXPECT_EQ(storedNumbersInOrder(), QStringList({"07", "06"}));
    EXPECT_EQ(reviewWindows(), names(1, 5));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("购方纳税人登记号与企业纳税人登记号不符，请核对！"));
}

// The trigger aborts only the insert of 00000003.
TEST_F(BatchStoreTest, ADatabaseErrorIsShownAndEndsTheBatch) {
    scanner->sheets = 4;
    pressScan();
    messages.clear();
    dm->ADOConnection1->exec(
        QStringLiteral("CREATE TRIGGER refuse_three BEFORE INSERT ON dktemp WHEN NEW.fphm = '00000003' "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    pressBatch(4);
    // 4 is stored and 3 fails with an error message carrying the database's text. Windows 1 to 3
    // remain.
    EXPECT_EQ(storedNumbersInOrder(), QStringList({"04"}));
    EXPECT_EQ(reviewWindows(), names(1, 3));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("disk full"))) << messages.last().text.toStdString();
}

TEST_F(BatchStoreTest, ThePeriodOfTheLastStoreCarriesToTheOpenWindowsAndTheirBatch) {
    scanner->sheets = 10;
    pressScan();
    messages.clear();
    ASSERT_EQ(mw->activeChild(), review(1));
    pickPeriod(1, Qt::Key_Down);
    // The box started at index 1 (December), and one Down moves it to index 2, January.
    ASSERT_EQ(periodOf(1), 2);
    // Every store under another month than the current one asks first.
    for (int i = 0; i < 10; ++i) messages.answer(MsgAnswer::Ok);
    press(1, "RzBitBtn_ok");
    ASSERT_EQ(reviewWindows(), names(2, 10));
    // Storing window 1 under January moves every open window that has no pick of its own to
    // January.
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(periodOf(n), 2) << n;
    pressBatch(10);
    EXPECT_TRUE(reviewWindows().isEmpty());
    // The batch stores 10 down to 2. With window 1's store, that makes ten January questions, one
    // per store.
    EXPECT_EQ(messages.texts(), QStringList(10, askJanuary));
    QMap<QString, Filed> expected;
    for (int n = 1; n <= 10; ++n) expected.insert(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), january);
    EXPECT_EQ(filedUnder(), expected);
}

TEST_F(BatchStoreTest, AWindowWhosePeriodTheOperatorPickedKeepsItThroughLaterStores) {
    scanner->sheets = 4;
    pressScan();
    messages.clear();
    // Window 2 goes from December to November, and window 3 goes down and back up to December.
    // Window 1 goes to January and is stored first.
    pickPeriod(2, Qt::Key_Up);
    // Picked back to the current month, a window keeps that too.
    pickPeriod(3, Qt::Key_Down);
    pickPeriod(3, Qt::Key_Up);
    pickPeriod(1, Qt::Key_Down);
    for (int i = 0; i < 3; ++i) messages.answer(MsgAnswer::Ok);
    press(1, "RzBitBtn_ok");
    // Only window 4 had no pick of its own, so only it takes January from the store of window 1.
    EXPECT_EQ(periodOf(2), 0);
    EXPECT_EQ(periodOf(3), 1);
    EXPECT_EQ(periodOf(4), 2);
    pressBatch(4);
    EXPECT_TRUE(reviewWindows().isEmpty());
    EXPECT_EQ(messages.texts(), QStringList({askJanuary, askJanuary,
                                             QStringLiteral("税款所属日期已修改为2026/11/01--2026/11/30,是否入库?")}));
    EXPECT_EQ(filedUnder(),
              (QMap<QString, Filed>{{"01", january}, {"02", november}, {"03", december}, {"04", january}}));
}

// Twelve sheets open 1 to 10 and leave 11 and 12 waiting. Storing 2 hands on to 12, and storing 1
// hands on to 11. The batch ends at 1, so neither new window is stored.
TEST_F(BatchStoreTest, ABatchReachesAWaitingPageOpenedOnTheWay) {
    scanner->sheets = 12;
    pressScan();
    messages.clear();
    // Storing 0002 opens 0012; the batch from 0002 stores 0002 and 0001 only.
    pressBatch(2);
    EXPECT_EQ(storedNumbersInOrder(), QStringList({"02", "01"}));
    EXPECT_TRUE(review(11));
    EXPECT_TRUE(review(12));
}

}  // namespace
