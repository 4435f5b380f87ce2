// The stand-in libraries loaded as the program loads them: by path, from a program folder, with
// their configuration file beside them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>

#include "mscanrules.h"
#include "readall.h"
#include "sanetestbackend.h"
#include "scannerlibrary.h"
#include "sheetcode.h"
#include "sheetimage.h"
#include "vendorlibraries.h"

using namespace devices;

namespace {

// The prepared program folder holding the libraries, the sheets and the recognizer variants; the
// fixture copies from it, so configurations and written pages land only in each test's own folder.
const QString staged = QStringLiteral(STAGED_APP_DIR "/");

// Gives each test an empty temporary program folder, which QTemporaryDir removes together with any
// written pages when the test ends.
class StandIn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Ends in a slash, so relative names such as "sheets/sheet01.bmp" can be appended directly.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // Copies one prepared file to the same relative place under the test folder, creating its
    // subfolder first because QFile::copy makes no folders.
    void install(const QString& relative) {
        QDir(folder()).mkpath(QFileInfo(relative).path());
        ASSERT_TRUE(QFile::copy(staged + relative, folder() + relative)) << relative.toStdString();
    }

    // Writes the bytes as a file in the program folder; opening with WriteOnly truncates, so a
    // second write for the same name replaces the first.
    void writeFile(const QString& relative, const QByteArray& text) {
        QDir(folder()).mkpath(QFileInfo(relative).path());
        QFile file(folder() + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Points the configuration at a sheets folder inside the program folder and copies the first
    // count sheets with two-digit names; count 3 gives sheet01.bmp to sheet03.bmp, and count 0
    // leaves an empty folder, which the libraries treat as no paper.
    void useSheets(int count) {
        writeFile(QStringLiteral("syscfg.ini"), "[Source]\nKind=sheets\nFolder=sheets\n");
        QDir(folder()).mkpath(QStringLiteral("sheets"));
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("sheets/sheet%1.bmp").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(QFile::copy(staged + name, folder() + name));
        }
    }

    // Builds a V3 parameter block as the program fills it, with its image path set to page number
    // imageNo; a failed fill is recorded as a test failure, but the block is still returned.
    TMScanV3Params v3Block(int imageNo) {
        ScanSettings s;
        s.areaByScanMode = true;  // type "2"
        s.scanPara = QStringLiteral("1");
        s.modelCode = 216;
        TMScanV3Params block;
        EXPECT_TRUE(fillMScanV3Params(block, s, pageImagePath(folder(), imageNo)));
        return block;
    }

    QTemporaryDir m_dir;
};

// Converts the prepared sheet to 8-bit grey so a comparison with a written page does not depend on
// either file's stored format.
QImage sheetImage(int n) {
    return QImage(staged + QStringLiteral("sheets/sheet%1.bmp").arg(n, 2, 10, QLatin1Char('0')))
        .convertToFormat(QImage::Format_Grayscale8);
}

// Same conversion for a page a library wrote, so pages compare pixel by pixel with sheetImage.
QImage pageImage(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace

TEST_F(StandIn, FeederTakesTheStackThenReportsEndOfPaperAndIsRefilledAtTheNextRun) {
    install(QStringLiteral("libMScanV3.so"));
    useSheets(3);
    MScanV3Library lib;
    ASSERT_TRUE(lib.load(mscanV3LibraryPath(folder()))) << lib.errorText().toStdString();
    ASSERT_EQ(lib.InitializeScanner(), 216);
    for (int n = 1; n <= 3; ++n) {
        TMScanV3Params block = v3Block(n);
        // Each feeder call takes the next sheet in name order, so page n must equal sheet n.
        ASSERT_EQ(lib.ADFScan(0, &block, MSCANV3_ADF_MODE), MSCAN_OK);
        EXPECT_EQ(pageImage(pageImagePath(folder(), n)), sheetImage(n)) << n;
    }
    TMScanV3Params block = v3Block(4);
    EXPECT_EQ(lib.ADFScan(0, &block, MSCANV3_ADF_MODE), MSCAN_END_OF_PAPER);
    // Running out of sheets writes no image at all, so page 4 must not exist yet.
    EXPECT_FALSE(QFile::exists(pageImagePath(folder(), 4)));

    // Initializing again puts the stack back, so the next single-sheet MScan writes sheet01 as
    // page 4.
    ASSERT_EQ(lib.InitializeScanner(), 216);
    EXPECT_EQ(lib.MScan(0, &block), MSCAN_OK);
    EXPECT_EQ(pageImage(pageImagePath(folder(), 4)), sheetImage(1));
    EXPECT_EQ(lib.EndScan(), 0);
}

// The V1 library's MScan takes one sheet per call. Initializing before each call does not restart
// the stack, and after the last sheet it starts over: with two sheets, pages 1, 2 and 3 are sheets
// 1, 2 and 1.
TEST_F(StandIn, SingleSheetCallsGoOnWithTheNextSheetAcrossRuns) {
    install(QStringLiteral("libMScan.so"));
    useSheets(2);
    MScanLibrary lib;
    ASSERT_TRUE(lib.load(mscanLibraryPath(folder())));
    ScanSettings s;
    s.scanPara = QStringLiteral("1");
    TMScanParams block{};
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(lib.InitializeScanner(), 193);
        ASSERT_TRUE(fillMScanParams(block, s, pageImagePath(folder(), n)));
        ASSERT_EQ(lib.MScan(block), MSCAN_OK);
    }
    EXPECT_EQ(pageImage(pageImagePath(folder(), 1)), sheetImage(1));
    EXPECT_EQ(pageImage(pageImagePath(folder(), 2)), sheetImage(2));
    EXPECT_EQ(pageImage(pageImagePath(folder(), 3)), sheetImage(1));
}

TEST_F(StandIn, EmptyFeederReportsEndOfPaperAtOnce) {
    install(QStringLiteral("libMScanV3.so"));
    useSheets(0);
    MScanV3Library lib;
    ASSERT_TRUE(lib.load(mscanV3LibraryPath(folder())));
    ASSERT_EQ(lib.InitializeScanner(), 216);
    TMScanV3Params block = v3Block(1);
    // With zero sheets, the very first feeder call already reports end of paper.
    EXPECT_EQ(lib.ADFScan(0, &block, MSCANV3_ADF_MODE), MSCAN_END_OF_PAPER);
}

TEST_F(StandIn, ModelCodeComesFromTheConfiguration) {
    install(QStringLiteral("libMScanV3.so"));
    writeFile(QStringLiteral("syscfg.ini"), "[Source]\nKind=sheets\n[MScanV3]\nModel=267583251\n");
    QDir(folder()).mkpath(QStringLiteral("sheets"));
    MScanV3Library lib;
    ASSERT_TRUE(lib.load(mscanV3LibraryPath(folder())));
    // The Model value of the [MScanV3] section becomes InitializeScanner's result in place of the
    // 216 the other tests get.
    EXPECT_EQ(lib.InitializeScanner(), 267583251);
}

// Without a source it can reach, a library reports no scanner; a scan call then fails to connect.
TEST_F(StandIn, NoReachableSourceFailsInitialization) {
    const char* configs[] = {
        "",                                           // no configuration
        "[Source]\nKind=carrier-pigeon\n",            // a kind we do not know
        "[Source]\nKind=sheets\nFolder=missing\n",    // no such folder
        "[Source]\nKind=sheets\nFolder=../sheets\n",  // outside the program folder
        "[Source]\nKind=sane\nDevice=nosuchbackend:0\n",
    };
    // SANE looks only at its test backend, whichever test of the program starts it first.
    const SaneTestBackend sane;
    install(QStringLiteral("libMScan.so"));
    // "../sheets" seen from a case's folder exists, but lies outside that program folder.
    QDir(folder()).mkpath(QStringLiteral("sheets"));
    // Each configuration runs against its own library copy and configuration file in a caseN
    // subfolder.
    for (size_t i = 0; i < std::size(configs); ++i) {
        const char* config = configs[i];
        SCOPED_TRACE(config);
        // A fresh copy per case: the library keeps its source once it has one.
        const QString name = QStringLiteral("case%1/libMScan.so").arg(i);
        QDir(folder()).mkpath(QFileInfo(name).path());
        ASSERT_TRUE(QFile::copy(folder() + QStringLiteral("libMScan.so"), folder() + name));
        writeFile(QFileInfo(name).path() + QStringLiteral("/syscfg.ini"), config);
        MScanLibrary lib;
        ASSERT_TRUE(lib.load(folder() + name));
        // A negative initialization result means no scanner; the scan call that follows must then
        // report a failed connection, not a scan or save failure.
        EXPECT_LT(lib.InitializeScanner(), 0);
        TMScanParams block{};
        EXPECT_EQ(lib.MScan(block), MSCAN_CONNECT_FAILED);
    }
}

TEST_F(StandIn, PageThatCannotBeWrittenIsASaveFailure) {
    install(QStringLiteral("libMScanV3.so"));
    useSheets(2);
    MScanV3Library lib;
    ASSERT_TRUE(lib.load(mscanV3LibraryPath(folder())));
    ASSERT_EQ(lib.InitializeScanner(), 216);
    TMScanV3Params block = v3Block(1);
    // An absolute path into a folder that does not exist makes the page unwritable.
    std::strcpy(block.imagePath, "/nonexistent-folder/qv0001.bmp");
    EXPECT_EQ(lib.MScan(0, &block), MSCAN_SAVE_FAILED);
    // A path without its terminating zero is not guessed at.
    std::memset(block.imagePath, 'a', sizeof block.imagePath);
    EXPECT_EQ(lib.MScan(0, &block), MSCAN_SAVE_FAILED);
    // A null parameter block is a scan failure, not a save failure.
    EXPECT_EQ(lib.ADFScan(0, nullptr, MSCANV3_ADF_MODE), MSCAN_SCAN_FAILED);
}

// Both libraries export InitializeScanner, MScan and EndScan; each answers through its own handle.
TEST_F(StandIn, BothLibrariesAnswerForThemselvesSideBySide) {
    install(QStringLiteral("libMScan.so"));
    install(QStringLiteral("libMScanV3.so"));
    useSheets(1);
    MScanLibrary v1;
    MScanV3Library v3;
    ASSERT_TRUE(v1.load(mscanLibraryPath(folder())));
    ASSERT_TRUE(v3.load(mscanV3LibraryPath(folder())));
    // Each wrapper takes its symbols from its own handle, so the V1 and V3 libraries report their
    // own model codes, 193 and 216, while both are loaded.
    EXPECT_EQ(v1.InitializeScanner(), 193);
    EXPECT_EQ(v3.InitializeScanner(), 216);
}

// Without a loaded library the wrapper answers as if no scanner were connected: -1 from
// InitializeScanner, a connection failure from ADFScan and 0 from EndScan, so callers need no
// separate not-loaded branch.
TEST_F(StandIn, MissingLibraryAnswersAsAMissingScanner) {
    MScanV3Library lib;
    EXPECT_FALSE(lib.load(mscanV3LibraryPath(folder())));
    EXPECT_FALSE(lib.errorText().isEmpty());
    EXPECT_EQ(lib.InitializeScanner(), -1);
    TMScanV3Params block = v3Block(1);
    EXPECT_EQ(lib.ADFScan(0, &block, MSCANV3_ADF_MODE), MSCAN_CONNECT_FAILED);
    EXPECT_EQ(lib.EndScan(), 0);
}

// SANE's test backend stands in for a scanner with a feeder of ten sheets.
TEST_F(StandIn, SaneTestBackendFeedsItsTenSheets) {
    // isValid must hold for the SANE test backend; otherwise the test fails here.
    const SaneTestBackend sane;
    ASSERT_TRUE(sane.isValid());
    install(QStringLiteral("libMScanV3.so"));
    writeFile(QStringLiteral("syscfg.ini"), "[Source]\nKind=sane\nDevice=test:0\n[MScanV3]\nModel=216\n");
    {
        // Inside its own block, the library is destroyed before the backend object is.
        MScanV3Library lib;
        ASSERT_TRUE(lib.load(mscanV3LibraryPath(folder())));
        ASSERT_EQ(lib.InitializeScanner(), 216);
        ScanSettings s;
        s.areaByScanMode = true;  // type "2"
        s.scanPara = QStringLiteral("1");
        s.modelCode = 216;
        s.adfMode = 1;
        int pages = 0;
        int result = MSCAN_OK;
        // Twenty is a ceiling above the ten expected pages, so a source that never reports end of
        // paper still ends the loop; pages counts only successful calls.
        while (pages < 20) {
            TMScanV3Params block;
            ASSERT_TRUE(fillMScanV3Params(block, s, pageImagePath(folder(), pages + 1)));
            result = lib.ADFScan(0, &block, MSCANV3_ADF_MODE);
            if (result != MSCAN_OK) break;
            ++pages;
            // pages has just been incremented, so this is the path the last call wrote.
            const QImage page(pageImagePath(folder(), pages));
            ASSERT_FALSE(page.isNull());
            // The area 458..2050 of the block at 300 dpi.
            EXPECT_NEAR(page.width(), 2050 - 458, 2);
        }
        // The loop must end on end of paper, not on another error or on the ceiling.
        EXPECT_EQ(result, MSCAN_END_OF_PAPER);
        EXPECT_EQ(pages, 10);
        lib.EndScan();
    }
}

// --- scanreco ----------------------------------------------------------------------------------------

namespace {

// Opens one prepared recognizer variant directly by path and resolves its two entry points; if
// opening fails, both pointers stay null, which the tests check on newPage before calling.
struct Reco {
    SharedLibrary library;
    FpScannerInitialize_t init = nullptr;
    FpScanNewPage_t newPage = nullptr;

    explicit Reco(const QString& folderName) {
        if (!library.open(staged + folderName + QStringLiteral("/libscanreco.so"))) return;
        init = reinterpret_cast<FpScannerInitialize_t>(library.symbol("FpScannerInitialize"));
        newPage = reinterpret_cast<FpScanNewPage_t>(library.symbol("FpScanNewPage"));
    }
};

// The 0x5A fill leaves no zero bytes, so a field the library does not write or terminate shows up
// in the checks. The copy includes the encoded path's terminating zero, and the path must fit
// imagePath.
TFpPageRecord recordFor(const QString& path) {
    TFpPageRecord record;
    std::memset(&record, 0x5A, sizeof record);  // the program does not clear it
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(record.imagePath, bytes.constData(), size_t(bytes.size()) + 1);
    return record;
}

// Reads a fixed-width char field that may lack a terminating zero; strnlen stops at width, so an
// 8-byte field holding "261106" and a zero gives six characters, and a field with no zero gives
// all eight.
QString field(const char* f, size_t width) {
    return QString::fromLatin1(f, qsizetype(strnlen(f, width)));
}

}  // namespace

// Each variant folder holds a separate library, and the head field names the variant that
// answered, such as "scanreco dll1".
TEST(ScanReco, EachVariantIsItsOwnLibrary) {
    for (const char* name : {"ZJMain", "other", "dll1"}) {
        Reco reco(QString::fromLatin1(name));
        ASSERT_NE(reco.newPage, nullptr) << name;
        EXPECT_EQ(reco.init(), 0);
        TFpPageRecord record = recordFor(staged + QStringLiteral("sheets/sheet01.bmp"));
        ASSERT_EQ(reco.newPage(&record), FPRECO_OK);
        EXPECT_EQ(field(record.head, sizeof record.head), QStringLiteral("scanreco ") + QLatin1String(name));
    }
}

TEST(ScanReco, PreparedSheetFillsTheRecord) {
    Reco reco(QStringLiteral("ZJMain"));
    ASSERT_NE(reco.newPage, nullptr);
    TFpPageRecord record = recordFor(staged + QStringLiteral("sheets/sheet02.bmp"));
    ASSERT_EQ(reco.newPage(&record), FPRECO_OK);
    EXPECT_EQ(field(record.code, 16), QStringLiteral("1100253130"));
    EXPECT_EQ(field(record.number, 16), QStringLiteral("00012302"));
    // The date field holds six digits.
    EXPECT_EQ(field(record.date, 8), QStringLiteral("261106"));
    EXPECT_EQ(field(record.buyerId, 22), QStringLiteral("110101123456788"));
    EXPECT_EQ(field(record.sellerId, 22), QStringLiteral("1101057A3B5C61X"));
    EXPECT_EQ(field(record.amount, 32), QStringLiteral("5600.50"));
    EXPECT_EQ(field(record.tax, 32), QStringLiteral("728.06"));
    // Only the cipher's length is checked: 84 characters within the 112 bytes read.
    EXPECT_EQ(field(record.cipher, 112).size(), 84);
}

// A blank page and a file that is not an image both count as unreadable, and a file that does not
// exist as no new invoice. In each case code must start with a zero byte, so the 0x5A fill has
// been overwritten.
TEST(ScanReco, PagesItCannotReadAreReportedByCode) {
    QTemporaryDir dir;
    const QString blank = dir.filePath(QStringLiteral("blank.bmp"));
    ASSERT_TRUE(saveSheet(blankSheet(), blank));
    const QString notAnImage = dir.filePath(QStringLiteral("text.bmp"));
    QFile f(notAnImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();

    Reco reco(QStringLiteral("dll1"));
    ASSERT_NE(reco.newPage, nullptr);
    struct Case {
        QString path;
        int result;
    };
    const Case cases[] = {
        {blank, FPRECO_UNREADABLE},
        {notAnImage, FPRECO_UNREADABLE},
        {dir.filePath(QStringLiteral("missing.bmp")), FPRECO_NO_NEW_INVOICE},
    };
    for (const Case& c : cases) {
        TFpPageRecord record = recordFor(c.path);
        EXPECT_EQ(reco.newPage(&record), c.result) << c.path.toStdString();
        EXPECT_EQ(record.code[0], '\0');
    }
    TFpPageRecord unterminated;
    std::memset(&unterminated, 'a', sizeof unterminated);
    // A record whose image path has no terminating zero, and a null record, are both refused with
    // FPRECO_FAILED.
    EXPECT_EQ(reco.newPage(&unterminated), FPRECO_FAILED);
    EXPECT_EQ(reco.newPage(nullptr), FPRECO_FAILED);
}

// LoadScanReco keeps one handle per variant, so asking again returns the same pointer. A variant
// folder that does not exist, or a library without the recognizer's entries, gives null and leaves
// the variant unloaded, so a later call tries the file again.
TEST(ScanReco, LoaderKeepsOneHandlePerVariantAndRefusesIncompleteLibraries) {
    QTemporaryDir dir;
    const QString app = dir.path() + QLatin1Char('/');
    QDir(app).mkpath(QStringLiteral("ZJMain"));
    QDir(app).mkpath(QStringLiteral("other"));
    ASSERT_TRUE(
        QFile::copy(staged + QStringLiteral("ZJMain/libscanreco.so"), app + QStringLiteral("ZJMain/libscanreco.so")));
    // A library without the recognizer's entries.
    ASSERT_TRUE(QFile::copy(staged + QStringLiteral("libMScan.so"), app + QStringLiteral("other/libscanreco.so")));

    ScanRecoLibraries libraries;
    const auto* zj = libraries.LoadScanReco(app, RecoVariant::ZJMain);
    ASSERT_NE(zj, nullptr);
    EXPECT_EQ(libraries.LoadScanReco(app, RecoVariant::ZJMain), zj);
    EXPECT_EQ(libraries.LoadScanReco(app, RecoVariant::Dll1), nullptr);  // no folder: not ZJMain's library
    EXPECT_EQ(libraries.LoadScanReco(app, RecoVariant::Other), nullptr);
    EXPECT_FALSE(libraries.isLoaded(RecoVariant::Other));

    // Once the right file is in place a later run loads it.
    QFile::remove(app + QStringLiteral("other/libscanreco.so"));
    ASSERT_TRUE(
        QFile::copy(staged + QStringLiteral("other/libscanreco.so"), app + QStringLiteral("other/libscanreco.so")));
    const auto* other = libraries.LoadScanReco(app, RecoVariant::Other);
    ASSERT_NE(other, nullptr);
    // The two variants resolve to different entry points, not to one shared handle.
    EXPECT_NE(other->FpScanNewPage, zj->FpScanNewPage);
}

namespace {

// The pages the Epson stand-in handed back during one scan call, and what the program answered.
QStringList epsonPages;
// Returned to the library for every page; non-zero asks the feeder to stop. It is a global because
// the callback takes only the page path.
int32_t epsonAnswer = 0;
int32_t collectPage(const char* path) {
    epsonPages << QString::fromLocal8Bit(path);
    return epsonAnswer;
}

}  // namespace

TEST_F(StandIn, Aw500LibraryChecksItsCallerAndReadsOneSheetPerCall) {
    install(QStringLiteral("HongGuang/libscanreco.so"));
    HongGuangLibrary lib;
    ASSERT_EQ(lib.load(folder()), LoadResult::Loaded);
    // The version comes back only for the expected access value; any other value gets a different
    // answer.
    EXPECT_EQ(lib.FpGetVersion(FP_ACCESS_VALUE, FP_VERSION_ARGUMENT), FP_LIBRARY_VERSION);
    EXPECT_NE(lib.FpGetVersion(FP_ACCESS_VALUE + 1, FP_VERSION_ARGUMENT), FP_LIBRARY_VERSION);

    TFpHeadRecord head;
    TFpTextRecord text;
    int32_t kind = -1;
    // No page source configured: as an unconnected scanner.
    EXPECT_EQ(lib.FpScannerInitialize(), HGINIT_NO_SCANNER);
    EXPECT_EQ(lib.FpScanNewPage(&head, &text, &kind, 0), HGSCAN_NO_SCANNER);
    lib.FpScannerTerminate(0);

    useSheets(1);
    // Zeroing head makes every field the scan leaves short end in zeros.
    std::memset(&head, 0, sizeof head);
    ASSERT_EQ(lib.FpScannerInitialize(), HGINIT_READY);
    ASSERT_EQ(lib.FpScanNewPage(&head, &text, &kind, 0), HGSCAN_OK);
    EXPECT_EQ(kind, 0);
    // value(0) gives a default record if the list is empty, so the checks below fail instead of
    // crashing.
    const SheetRecord sheet = parseSheetList(QString::fromUtf8(readAll(QStringLiteral(SAMPLE_SHEETS)))).value(0);
    EXPECT_EQ(QByteArray(head.code, qsizetype(strnlen(head.code, sizeof head.code))), sheet.code.toLatin1());
    EXPECT_EQ(QByteArray(head.machineNo, qsizetype(strnlen(head.machineNo, sizeof head.machineNo))),
              sheet.machineNo.toLatin1());
    EXPECT_EQ(pageImage(lib.pageImagePath()), sheetImage(1));
    // The one sheet is in; the next call finds the stack put back only at the next press.
    EXPECT_EQ(lib.FpScanNewPage(&head, &text, &kind, 0), HGSCAN_NO_NEW_INVOICE);
    lib.FpScannerTerminate(0);
}

TEST_F(StandIn, EpsonLibrariesScanTheStackPageByPageAndReadEachPage) {
    install(QStringLiteral("Epson/libEPTwain.so"));
    install(QStringLiteral("Epson/libEPTax1.so"));
    EpsonLibraries lib;
    ASSERT_TRUE(lib.loadScanner(folder()));
    ASSERT_EQ(lib.loadRecognizer(folder()), LoadResult::Loaded);
    useSheets(3);
    QDir(folder()).mkpath(QStringLiteral("pages"));
    // Runs one feeder or single-sheet scan. The first page path is padded with zeros to
    // EPSON_PATH_BUFFER bytes, the buffer size passed to the library, and collectPage records each
    // page it hands back.
    auto scan = [&](int32_t feeder) {
        epsonPages.clear();
        QByteArray first = QFile::encodeName(folder() + QStringLiteral("pages/qv0001.bmp"));
        first.resize(EPSON_PATH_BUFFER, '\0');
        return lib.EpsonScan(2, 300, 0, 0, 0, 0, 1656, 2835, first.data(), 90, 1, 1, feeder, &collectPage);
    };

    // A page already in the folder keeps its image: later pages take the next free numbers.
    QFile::copy(staged + QStringLiteral("sheets/sheet01.bmp"), folder() + QStringLiteral("pages/qv0002.bmp"));
    ASSERT_EQ(scan(1), EPSON_SCAN_OK);
    ASSERT_EQ(epsonPages.size(), 3);
    // The first page keeps qv0001; qv0002 is already taken, so the next two pages become qv0003
    // and qv0004.
    EXPECT_EQ(QFileInfo(epsonPages[1]).fileName(), QStringLiteral("qv0003.bmp"));
    EXPECT_EQ(QFileInfo(epsonPages[2]).fileName(), QStringLiteral("qv0004.bmp"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pageImage(epsonPages[i]), sheetImage(i + 1));

    THZTaxRecoRecord record;
    std::memset(&record, 0, sizeof record);
    // The record was zeroed, so copying the path without its zero still leaves it terminated.
    const QByteArray path = QFile::encodeName(epsonPages[1]);
    std::memcpy(record.imagePath, path.constData(), size_t(path.size()));
    TFpTextRecord text;
    char cipher[EPSON_CIPHER_BUFFER] = {};
    EXPECT_EQ(lib.HZTaxReco(&record, &text, cipher), 0);
    // Only that some code was read and that the barcode kind is 0 are checked.
    EXPECT_GT(strnlen(record.code, sizeof record.code), 0u);
    EXPECT_EQ(record.barcodeKind, 0);

    // A program that answers non-zero stops the feeder; single-sheet mode takes one sheet.
    epsonAnswer = 1;
    EXPECT_EQ(scan(1), EPSON_SCAN_OK);
    // Answering 1 after the first page stops the feeder with one page taken.
    EXPECT_EQ(epsonPages.size(), 1);
    epsonAnswer = 0;
    // Feeder value 0 selects single-sheet mode, which takes one sheet even when the program
    // answers 0.
    EXPECT_EQ(scan(0), EPSON_SCAN_OK);
    EXPECT_EQ(epsonPages.size(), 1);

    // No sheets at all.
    QDir(folder() + QStringLiteral("sheets")).removeRecursively();
    QDir(folder()).mkpath(QStringLiteral("sheets"));
    // With an empty sheets folder the scan reports no paper and the callback is never called.
    EXPECT_EQ(scan(1), EPSON_SCAN_NO_PAPER);
    EXPECT_TRUE(epsonPages.isEmpty());
}
