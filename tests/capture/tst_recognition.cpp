// The recognition adapters of the review window, over the staged scanreco libraries and pages
// rendered by the sheet maker's code.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTransform>

#include "connection.h"
#include "invoicevalidation.h"
#include "recognition.h"
#include "scriptedmessageservice.h"
#include "sheetcode.h"
#include "sheetimage.h"

using namespace capture;

namespace {

// Tests the recognition adapters (RecoScan, RecoScanDll1, RecoScanOther, RecoTemScan, FzReco,
// FzReco1) in three ways: against copies of the staged libscanreco.so variants, against pages
// drawn by renderSheet, and against result files written by hand. Each test then checks what the
// adapter left behind: the RecognizedPage in ReviewPageState, the run counters, what FakeHost was
// asked to display or store, and the texts ScriptedMessageService recorded. The fixture gives
// every test a fresh program folder holding the three variants and a fresh temporary folder, and
// points one shared RecognitionContext at both, so no test's pages or result files reach another
// test. The RecognitionRules tests at the end call the shared helpers directly, without any
// library.
const QString staged = QStringLiteral(STAGED_APP_DIR "/");
// A fixed today keeps the year rule and the validation below independent of the clock; every year
// the tests expect is worked out from it.
const QDate today(2026, 12, 12);

// One complete invoice, used both to render pages and as the expected values; its cipher is
// compared against four cuts of 21 characters.
devices::SheetRecord sheetRecord() {
    devices::SheetRecord r;
    r.code = QStringLiteral("1100253130");
    r.number = QStringLiteral("00012301");
    r.date = QStringLiteral("20261105");
    r.buyerId = QStringLiteral("110101123456788");
    r.sellerId = QStringLiteral("110108102030454");
    r.amount = QStringLiteral("12000.00");
    r.tax = QStringLiteral("1560.00");
    r.cipher = QStringLiteral("8+9-913250>9062+42--</76>**09632//>-//88++9>302<5-21+>*041497+03340634853-52/0/885*8");
    r.complete = true;
    return r;
}

// Records instead of drawing. Messages are keyed by imageNo, which the adapters take from the
// window name, so frm_scan0007 stores under 7.
class FakeHost : public RecognitionHost {
public:
    void displayImage(const QString& path) override { displayed << path; }
    void storeSheetMessage(int imageNo, const QString& text) override { sheetMessages.insert(imageNo, text); }

    QStringList displayed;
    QMap<int, QString> sheetMessages;
};

// Each TEST_F gets fresh folders, libraries, host and state, so counters such as recoRunDone start
// at zero in every test.
class Recognition : public ::testing::Test {
protected:
    // The variants must be copied before the context points at the folder. appPath and tempPath
    // end in a slash because the adapters and tests append names straight onto them, as in
    // "ZJMain/libscanreco.so" or "temScan.bmp".
    void SetUp() override {
        ASSERT_TRUE(m_app.isValid() && m_temp.isValid());
        // ZJMain serves RecoScan, dll1 serves RecoScanDll1 and other serves
        // RecoScanOther/RecoTemScan; the loading test and the failing-library test swap out
        // exactly one of these folders.
        for (const char* variant : {"ZJMain", "other", "dll1"}) installVariant(QString::fromLatin1(variant));
        context.appPath = m_app.path() + QLatin1Char('/');
        context.tempPath = m_temp.path() + QLatin1Char('/');
        context.scanType = QStringLiteral("2");
        context.today = today;
        // The libraries live in the fixture, so a variant loaded by one call stays loaded for
        // later calls in the same test; the dll1 loading test depends on ZJMain already being
        // loaded.
        context.libraries = &libraries;
        // The name carries page number 7, which is the key the tests later read from
        // host.sheetMessages.
        state.windowName = QStringLiteral("frm_scan0007");
    }

    // The ASSERT only returns from this helper, but gtest still marks the test failed if a copy
    // does not succeed.
    void installVariant(const QString& variant) {
        QDir(m_app.path()).mkpath(variant);
        ASSERT_TRUE(QFile::copy(staged + variant + QStringLiteral("/libscanreco.so"),
                                m_app.filePath(variant + QStringLiteral("/libscanreco.so"))));
    }

    // The page saved in the temporary folder under name; its path.
    QString page(const QString& name, const QImage& image) {
        const QString path = context.tempPath + name;
        EXPECT_TRUE(devices::saveSheet(image, path));
        return path;
    }

    // Records every message box instead of showing it; an empty shown() means the operator saw
    // nothing.
    ScriptedMessageService messages;
    devices::ScanRecoLibraries libraries;
    FakeHost host;
    RecognitionContext context;
    ReviewPageState state;

private:
    // Both folders, and everything the adapters wrote into them, are removed when the fixture is
    // destroyed.
    QTemporaryDir m_app;
    QTemporaryDir m_temp;
};

}  // namespace

// A fully printed sheet, read by the default scan type "2", must fill every field of the page and
// mark every character certain.
TEST_F(Recognition, PreparedSheetFillsTheWholePage) {
    state.scanImageFile = page(QStringLiteral("qv0007.bmp"), devices::renderSheet(sheetRecord()));
    ASSERT_EQ(RecoScan(state, host, context), RecoResult::Done);

    const RecognizedPage& p = state.page;
    EXPECT_EQ(p.code, QStringLiteral("1100253130"));
    EXPECT_EQ(p.number, QStringLiteral("00012301"));
    EXPECT_EQ(p.year, QStringLiteral("2026"));
    EXPECT_EQ(p.month, QStringLiteral("11"));
    EXPECT_EQ(p.day, QStringLiteral("05"));
    EXPECT_EQ(p.buyerId, QStringLiteral("110101123456788"));
    EXPECT_EQ(p.sellerId, QStringLiteral("110108102030454"));
    EXPECT_EQ(p.amount, QStringLiteral("12000.00"));
    EXPECT_EQ(p.tax, QStringLiteral("1560.00"));
    // The expected 13 matches tax over amount: 1560 / 12000 = 0.13.
    EXPECT_EQ(p.rateText, QStringLiteral("13"));
    EXPECT_EQ(p.cipherText, sheetRecord().cipher);
    EXPECT_EQ(p.cipherLines[0], sheetRecord().cipher.left(21));
    EXPECT_EQ(p.cipherLines[3], sheetRecord().cipher.mid(63));
    // Every mark certain, one per character read.
    EXPECT_EQ(p.doubt.code, QStringLiteral("1111111111"));
    EXPECT_EQ(p.doubt.printCode, QStringLiteral("1111111111"));
    EXPECT_EQ(p.doubt.printNumber, QStringLiteral("11111111"));
    EXPECT_EQ(p.doubt.date, QStringLiteral("111111"));
    EXPECT_EQ(p.doubt.amount, QStringLiteral("11111111"));
    EXPECT_EQ(p.doubt.cipher[2], QString(21, QLatin1Char('1')));
    // The printed code stays empty even though its doubt marks are filled.
    EXPECT_TRUE(p.printCode.isEmpty());

    // One display and one count each; with nothing to report, no page message is stored and no box
    // is shown.
    EXPECT_EQ(host.displayed, QStringList{state.scanImageFile});
    EXPECT_EQ(state.pageRecognized, 1);
    EXPECT_EQ(state.recoRunDone, 1);
    EXPECT_EQ(state.imageShowCount, 1);
    EXPECT_TRUE(state.pageMessage.isEmpty());
    EXPECT_TRUE(host.sheetMessages.isEmpty());
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Three different adapters share one guard: only the first call recognizes and displays, so a
// value the operator typed survives the later calls.
TEST_F(Recognition, WindowIsRecognizedAndShownOnlyOnce) {
    state.scanImageFile = page(QStringLiteral("qv0007.bmp"), devices::renderSheet(sheetRecord()));
    ASSERT_EQ(RecoScanDll1(state, host, context), RecoResult::Done);
    state.page.code = QStringLiteral("typed by the operator");
    ASSERT_EQ(RecoScan(state, host, context), RecoResult::Done);
    ASSERT_EQ(RecoScanOther(state, host, context), RecoResult::Done);
    EXPECT_EQ(state.page.code, QStringLiteral("typed by the operator"));
    EXPECT_EQ(host.displayed.size(), 1);
}

TEST_F(Recognition, InvoiceQrCodeGivesCodeNumberAmountAndDate) {
    // A comma-separated QR text; its third to sixth fields carry code, number, amount and the
    // eight-digit date that the expectations below read back.
    const QString qr = QStringLiteral("01,01,3100261140,02345678,980.00,20261110,12345678901234567890,A1B2,");
    state.scanImageFile = page(QStringLiteral("qv0007.bmp"), devices::renderSheet(devices::SheetRecord{}, qr));
    ASSERT_EQ(RecoScan(state, host, context), RecoResult::Done);
    EXPECT_EQ(state.page.code, QStringLiteral("3100261140"));
    EXPECT_EQ(state.page.number, QStringLiteral("02345678"));
    EXPECT_EQ(state.page.amount, QStringLiteral("980.00"));
    EXPECT_EQ(state.page.year, QStringLiteral("2026"));
    EXPECT_EQ(state.page.month, QStringLiteral("11"));
    EXPECT_EQ(state.page.day, QStringLiteral("10"));
    // The QR text carries no tax and no taxpayer ids, so these fields stay empty.
    EXPECT_TRUE(state.page.tax.isEmpty());
    EXPECT_TRUE(state.page.buyerId.isEmpty());
    // Without a tax the rate cannot be worked out: the run leaves rate and marks alone.
    EXPECT_TRUE(state.page.rateText.isEmpty());
    EXPECT_TRUE(state.page.doubt.code.isEmpty());
}

// A blank page gives the unrecognized-invoice text, both on the state and under page 7, and no
// message box; the run still counts as one recognition.
TEST_F(Recognition, UnreadablePageStoresItsMessageAndLeavesTheWindowEmpty) {
    state.scanImageFile = page(QStringLiteral("qv0007.bmp"), devices::blankSheet());
    ASSERT_EQ(RecoScan(state, host, context), RecoResult::Done);
    EXPECT_EQ(state.page, RecognizedPage{});
    EXPECT_EQ(state.pageMessage, QStringLiteral("无法识别的发票"));
    EXPECT_EQ(host.sheetMessages.value(7), QStringLiteral("无法识别的发票"));
    EXPECT_EQ(state.pageRecognized, 1);
    EXPECT_EQ(state.recoRunDone, 1);
    EXPECT_TRUE(messages.shown().isEmpty());

    // A window not yet named after its page keeps the message to itself.
    ReviewPageState unnamed;
    // pageNumberOf gives no number for "frm_scan" (see PageNumberOfAWindowName), so there is no
    // key to store under.
    unnamed.windowName = QStringLiteral("frm_scan");
    unnamed.scanImageFile = page(QStringLiteral("qv0008.bmp"), devices::blankSheet());
    FakeHost other;
    ASSERT_EQ(RecoScan(unnamed, other, context), RecoResult::Done);
    EXPECT_EQ(unnamed.pageMessage, QStringLiteral("无法识别的发票"));
    EXPECT_TRUE(other.sheetMessages.isEmpty());
}

TEST_F(Recognition, MissingPageImageIsNoNewInvoice) {
    // Only the path is set; no image is ever saved there.
    state.scanImageFile = context.tempPath + QStringLiteral("qv0007.bmp");
    ASSERT_EQ(RecoScan(state, host, context), RecoResult::Done);
    EXPECT_EQ(host.sheetMessages.value(7), QStringLiteral("扫描仪中没有新发票"));
}

// The record holds at most 272 characters of path; a longer one is not cut to some other file.
TEST_F(Recognition, PathTooLongForTheRecordIsAFailedRecognition) {
    // The record's 272-character limit, checked through the stored failure text and the page still
    // counting as recognized.
    state.scanImageFile = context.tempPath + QString(300, QLatin1Char('x')) + QStringLiteral(".bmp");
    ASSERT_EQ(RecoScan(state, host, context), RecoResult::Done);
    EXPECT_EQ(host.sheetMessages.value(7), QStringLiteral("识别失败，!"));
    EXPECT_EQ(state.pageRecognized, 1);
}

// Calls that fail outright, rather than answer a result, give the page the texts of such failures.
TEST_F(Recognition, CallsThatFailOutrightStoreTheirOwnTexts) {
    // The ZJMain copy is replaced by the FAILING_RECO build. Opening it here gives the test its
    // failingRecoSet switch, which sets the init and scan results for each case.
    const QString library = context.appPath + QStringLiteral("ZJMain/libscanreco.so");
    ASSERT_TRUE(QFile::remove(library));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAILING_RECO), library));
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const auto set = reinterpret_cast<void (*)(int32_t, int32_t)>(dlsym(handle, "failingRecoSet"));
    ASSERT_NE(set, nullptr);

    const struct {
        int32_t init, scan;
        const char* text;
    } cases[] = {
        {FPRECO_CALL_FAILED, FPRECO_OK, "初始化扫描仪错误！"},
        {5, FPRECO_OK, "扫描初始化错误 !"},
        {0, FPRECO_CALL_FAILED, "识别错误！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        set(c.init, c.scan);
        // A copy of the fixture state per case, so the page and counters start empty; the shared
        // host's entry for 7 is overwritten by each case.
        ReviewPageState page = state;
        page.scanImageFile = this->page(QStringLiteral("qv0007.bmp"), devices::renderSheet(sheetRecord()));
        ASSERT_EQ(RecoScan(page, host, context), RecoResult::Done);
        EXPECT_EQ(host.sheetMessages.value(7), QString::fromUtf8(c.text));
        EXPECT_EQ(page.page, RecognizedPage{});
        EXPECT_TRUE(messages.shown().isEmpty());
    }
    // Released only after every case has run.
    dlclose(handle);
}

TEST_F(Recognition, VariantThatCannotBeLoadedAbortsWithItsMessage) {
    // Only dll1 is missing; ZJMain stays installed.
    QDir(context.appPath + QStringLiteral("dll1")).removeRecursively();
    state.scanImageFile = page(QStringLiteral("qv0007.bmp"), devices::renderSheet(sheetRecord()));
    // ZJMain has loaded; dll1 is still its own library and is not stood in for by ZJMain.
    ReviewPageState first = state;
    ASSERT_EQ(RecoScan(first, host, context), RecoResult::Done);
    // Cleared so that the later checks see only what the dll1 call did.
    host.displayed.clear();

    EXPECT_EQ(RecoScanDll1(state, host, context), RecoResult::Aborted);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, applicationTitle());
    EXPECT_EQ(messages.last().text, QStringLiteral("识别程序加载失败！"));
    EXPECT_EQ(messages.last().icon, MsgIcon::None);
    // An aborted load counts neither a run nor a display and leaves the page empty.
    EXPECT_EQ(state.recoRunDone, 0);
    EXPECT_EQ(state.imageShowCount, 0);
    EXPECT_EQ(state.page, RecognizedPage{});
}

// The table maps scan type and feeder mode to the page RecoTemScan copies into the program folder
// as temScan.bmp. Both candidate pages are saved first, so the result shows which one each case
// picked.
TEST_F(Recognition, OtherVariantReadsThePageCopiedIntoTheProgramFolder) {
    struct Case {
        const char* type;
        int adf;
        const char* pageName;  // nullptr: the type prepares nothing
    };
    const Case cases[] = {
        {"11", 1, "scan0007.bmp"},
        {"19", 1, "scan0007.bmp"},
        {"21", 0, "scan0007.bmp"},
        {"12", 0, "qv0007.bmp"},
        {"17", 0, "qv0007.bmp"},
        {"22", 1, "qv0007.bmp"},
        {"7", 1, "qv0007.bmp"},  // the feeder group's pages carry
                                 // the "qv" name for type 7 too
        {"26", 1, nullptr},
        {"", 1, nullptr},
    };
    const QImage sheet = devices::renderSheet(sheetRecord());
    page(QStringLiteral("scan0007.bmp"), sheet);
    page(QStringLiteral("qv0007.bmp"), sheet);
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 adf %2").arg(c.type).arg(c.adf).toStdString());
        // Cleared per case, so the texts checked belong to this case only.
        messages.clear();
        context.scanType = QString::fromLatin1(c.type);
        context.adfMode = c.adf;
        // A fresh state per case; a page left filled by the previous case would hide a failed
        // read.
        ReviewPageState s;
        s.windowName = QStringLiteral("frm_scan0007");
        const RecoResult result = RecoTemScan(s, context, host);
        if (!c.pageName) {
            EXPECT_EQ(result, RecoResult::Aborted);
            EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("扫描图像文件传输出错")});
            // Earlier cases left a temScan.bmp behind, so this also checks that a failed
            // preparation removes it.
            EXPECT_FALSE(QFile::exists(context.appPath + QStringLiteral("temScan.bmp")));
            continue;
        }
        EXPECT_EQ(result, RecoResult::Done);
        EXPECT_TRUE(messages.shown().isEmpty());
        EXPECT_EQ(s.page.number, QStringLiteral("00012301"));
        EXPECT_EQ(s.page.rateText, QStringLiteral("13"));
        EXPECT_TRUE(QFile::exists(context.appPath + QStringLiteral("temScan.bmp")));
    }
}

TEST_F(Recognition, OtherVariantTurnsTheZuvudurPage) {
    // Type 5 takes FScan.bmp from the program folder. It is saved turned a quarter, so the
    // prepared page only gets back to sheet size if it is turned.
    context.scanType = QStringLiteral("5");
    const QImage sideways = devices::renderSheet(sheetRecord()).transformed(QTransform().rotate(90));
    ASSERT_TRUE(devices::saveSheet(sideways, context.appPath + QStringLiteral("FScan.bmp")));
    ASSERT_EQ(RecoTemScan(state, context, host), RecoResult::Done);
    const QImage prepared(context.appPath + QStringLiteral("temScan.bmp"));
    EXPECT_EQ(prepared.size(), QSize(devices::kSheetWidth, devices::kSheetHeight));
    EXPECT_EQ(state.page.code, QStringLiteral("1100253130"));
}

// The old temScan.bmp never stands in for a page that could not be prepared.
TEST_F(Recognition, OtherVariantDropsTheLastPreparedPage) {
    // Type 11 expects scan0007.bmp in the temporary folder, and none was written.
    context.scanType = QStringLiteral("11");
    ASSERT_TRUE(
        devices::saveSheet(devices::renderSheet(sheetRecord()), context.appPath + QStringLiteral("temScan.bmp")));
    EXPECT_EQ(RecoTemScan(state, context, host), RecoResult::Aborted);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("扫描图像文件传输出错")});
}

// With the amount missing, the fields are filled before the abort, but the doubt marks are not.
TEST_F(Recognition, OtherVariantWithoutAnAmountAbortsAfterFilling) {
    context.scanType = QStringLiteral("11");
    devices::SheetRecord record = sheetRecord();
    record.amount.clear();
    page(QStringLiteral("scan0007.bmp"), devices::renderSheet(record));
    EXPECT_EQ(RecoTemScan(state, context, host), RecoResult::Aborted);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("识别失败，请确认发票是否放正确")});
    EXPECT_EQ(state.page.code, QStringLiteral("1100253130"));
    EXPECT_TRUE(state.page.doubt.code.isEmpty());
}

// Every staged sheet is an invoice the review window accepts for the test enterprise.
TEST_F(Recognition, StagedSheetsPassTheReviewChecks) {
    // mfcdou.dll from the staged folder is opened as the region database; the copy is needed
    // because the temporary dir removes its files.
    QTemporaryDir db;
    const QString region = db.filePath(QStringLiteral("mfcdou.dll"));
    ASSERT_TRUE(QFile::copy(staged + QStringLiteral("mfcdou.dll"), region));
    Connection conn(QStringLiteral("recognition_region"));
    ASSERT_TRUE(conn.open(region));
    const invoicecheck::SqlCheckDigitTables tables(conn);
    invoicecheck::CheckContext check;
    check.curNsdjh = QStringLiteral("110101123456788");
    check.programFolder = context.appPath;
    check.today = today;

    const QStringList sheets = QDir(staged + QStringLiteral("sheets")).entryList({QStringLiteral("*.bmp")});
    // Pinning the count keeps a lost or extra staged sheet from passing unnoticed.
    ASSERT_EQ(sheets.size(), 12);
    for (const QString& name : sheets) {
        SCOPED_TRACE(name.toStdString());
        ReviewPageState s;
        // A fixed page number for every sheet; only the image path changes.
        s.windowName = QStringLiteral("frm_scan0001");
        s.scanImageFile = staged + QStringLiteral("sheets/") + name;
        ASSERT_EQ(RecoScan(s, host, context), RecoResult::Done);
        ASSERT_TRUE(s.pageMessage.isEmpty()) << s.pageMessage.toStdString();
        const RecognizedPage& p = s.page;
        invoicecheck::InvoiceFields fields;
        fields.code = p.code;
        fields.number = p.number;
        fields.year = p.year;
        fields.month = p.month;
        fields.day = p.day;
        fields.buyerId = p.buyerId;
        fields.sellerId = p.sellerId;
        fields.cipher = p.cipherLines;
        fields.amount = p.amount;
        fields.tax = p.tax;
        // Pages that give no rate are checked with "17".
        fields.rateText = p.rateText.isEmpty() ? QStringLiteral("17") : p.rateText;
        int fails = 0;
        messages.clear();
        // Profile::Review runs the same checks as the window; on a failure, the texts it raised
        // are printed beside the name of the sheet.
        EXPECT_TRUE(invoicecheck::checkData(invoicecheck::Profile::Review, fields, check, tables, fails).passed)
            << messages.texts().join(QStringLiteral(" | ")).toStdString();
    }
}

// --- layout A and B result files -------------------------------------------------------------------

namespace {

// Lines are joined with CRLF and no trailing break, and written as Latin-1. The ASSERT only leaves
// this helper, but the test is still marked failed.
void writeLines(const QString& path, const QStringList& lines) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(QStringLiteral("\r\n")).toLatin1());
}

// 21 characters repeated four times: an 84-character cipher, so cutCipher cuts it at width 21.
const QString cipher84 = QString::fromLatin1("0123456789+-*/<>01234").repeated(4);

}  // namespace

// Layout A reads scan0007.txt beside the page, taking 0007 from the window name. The lines are:
// status "0", the cipher, one line that is skipped, then code, number, date, buyer, seller, amount
// and tax. scan0007_BL.txt holds the matching doubt marks.
TEST_F(Recognition, LayoutAFillsThePageAndItsDoubtMarks) {
    state.scanImageFile = context.tempPath + QStringLiteral("scan0007.tif");
    writeLines(context.tempPath + QStringLiteral("scan0007.txt"),
               {QStringLiteral("0"), cipher84, QStringLiteral("x"), QStringLiteral("1100253130"),
                QStringLiteral("00012301"), QStringLiteral("20241105"), QStringLiteral("110101123456788"),
                QStringLiteral("110108102030454"), QStringLiteral("12000.00"), QStringLiteral("2040.00")});
    writeLines(
        context.tempPath + QStringLiteral("scan0007_BL.txt"),
        {QStringLiteral("1"), QString(84, QLatin1Char('1')).replace(21, 1, QStringLiteral("0")), QStringLiteral("1"),
         QStringLiteral("1111011111"), QStringLiteral("11111111"), QStringLiteral("11110111"),
         QStringLiteral("111111111111111"), QStringLiteral("111111111111110"), QStringLiteral("11111111"),
         QStringLiteral("1111111"), QStringLiteral("1111111111"), QStringLiteral("11111111")});
    ASSERT_TRUE(FzReco(state, host, context));
    const RecognizedPage& p = state.page;
    EXPECT_EQ(p.cipherLines[1], cipher84.mid(21, 21));
    EXPECT_EQ(p.code, QStringLiteral("1100253130"));
    EXPECT_EQ(p.year, QStringLiteral("2026"));  // read on 12 December: the current year
    EXPECT_EQ(p.month, QStringLiteral("11"));
    EXPECT_EQ(p.day, QStringLiteral("05"));
    EXPECT_EQ(p.sellerId, QStringLiteral("110108102030454"));
    EXPECT_EQ(p.tax, QStringLiteral("2040.00"));
    // Layout A sets no rate, even though it has a tax.
    EXPECT_TRUE(p.rateText.isEmpty());
    EXPECT_EQ(p.doubt.cipher[1], QStringLiteral("0") + QString(20, QLatin1Char('1')));
    EXPECT_EQ(p.doubt.code, QStringLiteral("1111011111"));
    EXPECT_EQ(p.doubt.date, QStringLiteral("11110111"));
    EXPECT_EQ(p.doubt.sellerId, QStringLiteral("111111111111110"));
    EXPECT_EQ(p.doubt.printNumber, QStringLiteral("11111111"));
    // Unlike RecoScan, layout A does not count the page as recognized.
    EXPECT_EQ(state.pageRecognized, 0);

    // Shown once; each call counts.
    ASSERT_TRUE(FzReco(state, host, context));
    EXPECT_EQ(host.displayed, QStringList{state.scanImageFile});
    EXPECT_EQ(state.imageShowCount, 2);
    EXPECT_EQ(state.recoRunDone, 1);
}

TEST_F(Recognition, LayoutAWithoutResultOrUnrecognizedTellsTheOperator) {
    // With no result file the operator is told the invoice is missing or badly placed.
    EXPECT_FALSE(FzReco(state, host, context));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("发票位置放置不正确或没有放置发票")});

    messages.clear();
    // Status "-1" means unrecognized: the text pops up as a message box and is not stored for the
    // page, unlike RecoScan's.
    writeLines(context.tempPath + QStringLiteral("scan0007.txt"), {QStringLiteral("-1"), cipher84});
    EXPECT_FALSE(FzReco(state, host, context));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("无法识别的发票")});
    EXPECT_EQ(state.page, RecognizedPage{});
    EXPECT_TRUE(state.pageMessage.isEmpty());
    EXPECT_TRUE(host.sheetMessages.isEmpty());
}

TEST_F(Recognition, LayoutBFillsThePageAndItsMarks) {
    // Layout B lines are: a head line, four cipher lines (the first one cut back to 21
    // characters), code, number, a yymmdd date, buyer, seller, amount, tax, and three empty lines.
    // The four cipher mark lines, the code marks and the number marks follow.
    QStringList lines{QStringLiteral("head"),
                      cipher84.left(21) + QStringLiteral("EXTRA"),
                      cipher84.mid(21, 21),
                      cipher84.mid(42, 21),
                      cipher84.mid(63, 21),
                      QStringLiteral("1100253130"),
                      QStringLiteral("00012301"),
                      QStringLiteral("261105"),
                      QStringLiteral("110101123456788"),
                      QStringLiteral("110108102030454"),
                      QStringLiteral("12000.00"),
                      QStringLiteral("2040.00"),
                      {},
                      {},
                      {}};
    for (int i = 0; i < 4; ++i) lines << QString(21, QLatin1Char('1'));
    lines << QStringLiteral("0111111111") << QStringLiteral("11111110");
    writeLines(context.tempPath + QStringLiteral("scan0007.txt"), lines);
    ASSERT_TRUE(FzReco1(state, host, context));
    const RecognizedPage& p = state.page;
    EXPECT_EQ(p.cipherLines[0], cipher84.left(21));
    EXPECT_EQ(p.cipherLines[3], cipher84.mid(63, 21));
    EXPECT_EQ(p.year, QStringLiteral("2026"));
    EXPECT_EQ(p.month, QStringLiteral("11"));
    EXPECT_EQ(p.day, QStringLiteral("05"));
    EXPECT_EQ(p.amount, QStringLiteral("12000.00"));
    EXPECT_EQ(p.doubt.code, QStringLiteral("0111111111"));
    EXPECT_EQ(p.doubt.number, QStringLiteral("11111110"));
    EXPECT_EQ(state.imageShowCount, 1);

    ReviewPageState missing;
    missing.windowName = QStringLiteral("frm_scan0009");
    // No result file for page 9: the call fails and leaves the page as it was.
    EXPECT_FALSE(FzReco1(missing, host, context));
    EXPECT_EQ(missing.page, RecognizedPage{});
}

// --- the shared rules ------------------------------------------------------------------------------

TEST(RecognitionRules, CipherIsCutByItsLength) {
    // 120 digits, long enough for every length tried below.
    const QString text = QString::fromLatin1("0123456789").repeated(12);
    struct Case {
        int length;
        int width;
    };
    // Width goes by length: up to 84 characters gives 21, 85 to 108 gives 27, and 112 gives 28.
    for (const Case c : {Case{84, 21}, Case{80, 21}, Case{85, 27}, Case{100, 27}, Case{108, 27}, Case{112, 28}}) {
        SCOPED_TRACE(c.length);
        const QString cipher = text.left(c.length);
        const auto lines = cutCipher(cipher);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[size_t(i)], cipher.mid(i * c.width, c.width)) << i;
    }
    // 100 characters: the last line holds what is left.
    EXPECT_EQ(cutCipher(text.left(100))[3], text.mid(81, 19));
}

TEST(RecognitionRules, RecordDateTakesTheCenturyOfTodayAndTheYearRule) {
    TFpPageRecord record;
    // Zeroing the record leaves every other field empty, so only the date matters here.
    std::memset(&record, 0, sizeof record);
    // The date is yymmdd; the century comes from today, so 26 becomes 2026.
    std::memcpy(record.date, "260315", 6);
    RecognizedPage page;
    fillFromRecord(page, record, QDate(2026, 5, 10));
    EXPECT_EQ(page.year, QStringLiteral("2026"));
    EXPECT_EQ(page.month, QStringLiteral("03"));
    EXPECT_EQ(page.day, QStringLiteral("15"));

    std::memcpy(record.date, "251230", 6);
    // A year one behind today is kept up to the first of April and replaced by today's year the
    // day after; a year three behind is always replaced.
    fillFromRecord(page, record, QDate(2026, 4, 1));
    EXPECT_EQ(page.year, QStringLiteral("2025"));
    fillFromRecord(page, record, QDate(2026, 4, 2));
    EXPECT_EQ(page.year, QStringLiteral("2026"));
    std::memcpy(record.date, "231230", 6);
    fillFromRecord(page, record, QDate(2026, 3, 1));
    EXPECT_EQ(page.year, QStringLiteral("2026"));
}

TEST(RecognitionRules, RecordFieldsReadToTheirZeroOrFullWidth) {
    TFpPageRecord record;
    // Filling with 'X' leaves no terminating zero anywhere. The code copies 11 bytes, its ten
    // digits and a zero, so the code stops at that zero.
    std::memset(&record, 'X', sizeof record);
    std::memcpy(record.code, "1100253130", 11);
    RecognizedPage page;
    fillFromRecord(page, record, QDate(2026, 12, 12));
    EXPECT_EQ(page.code, QStringLiteral("1100253130"));
    // Without a zero the field is read whole, not into its neighbour.
    EXPECT_EQ(page.number, QString(16, QLatin1Char('X')));
    // The cipher field is read whole, 112 characters, because no zero ends it.
    EXPECT_EQ(page.cipherText.size(), 112);
}

TEST(RecognitionRules, FailureTextsOfTheResults) {
    struct Case {
        int result;
        const char* text;
    };
    // Results 0, 17, 18 and 1000 give no text. Each listed failure has its own text, -1 has a
    // separate one, and any other result (3, 999) falls back to the general failed text.
    const Case cases[] = {
        {0, ""},
        {17, ""},
        {18, ""},
        {1000, ""},
        {1, "没有扫描仪或没有正确连接"},
        {2, "扫描仪中没有新发票"},
        {4, "扫描仪卡纸"},
        {16, "无法识别的发票"},
        {3, "识别失败，!"},
        {-1, "识别错误！"},
        {999, "识别失败，!"},
    };
    for (const Case& c : cases) EXPECT_EQ(recognitionFailureText(c.result), QString::fromUtf8(c.text)) << c.result;
}

TEST(RecognitionRules, PageNumberOfAWindowName) {
    // The number is the digits after "frm_scan", with leading zeros dropped and no limit of four
    // digits; a name with no digits, or with a non-digit among them, gives none.
    EXPECT_EQ(pageNumberOf(QStringLiteral("frm_scan0007")), 7);
    EXPECT_EQ(pageNumberOf(QStringLiteral("frm_scan1000")), 1000);
    EXPECT_FALSE(pageNumberOf(QStringLiteral("frm_scan")).has_value());
    EXPECT_FALSE(pageNumberOf(QStringLiteral("frm_scan00a7")).has_value());
    EXPECT_EQ(pageNumberOf(QStringLiteral("frm_scan10000")), 10000);
}
