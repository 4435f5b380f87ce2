// The Zuvudur and ScanCtrl stand-ins as the program loads them, from a program folder whose
// prepared sheets are the feeder's stack, and their result files read back by the review window's
// readers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "recognition.h"
#include "scannerlibrary.h"
#include "scriptedmessageservice.h"
#include "sheetcode.h"
#include "sheetimage.h"

using namespace capture;

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");

// Builds the record that a sheet is rendered from and later compared against. n is zero-padded to
// two digits in code and number, so sheet(1) has code "1100253101" and number "00012301", which
// keeps each sheet distinct.
devices::SheetRecord sheet(int n) {
    devices::SheetRecord r;
    r.code = QStringLiteral("11002531%1").arg(n, 2, 10, QLatin1Char('0'));
    r.number = QStringLiteral("000123%1").arg(n, 2, 10, QLatin1Char('0'));
    r.date = QStringLiteral("20261105");
    r.buyerId = QStringLiteral("110101123456788");
    r.sellerId = QStringLiteral("110108102030454");
    r.amount = QStringLiteral("12000.00");
    r.tax = QStringLiteral("1560.00");
    r.cipher = QStringLiteral("8+9-913250>9062+42--</76>**09632//>-//88++9>302<5-21+>*041497+03340634853-52/0/885*8");
    // The doubt entry under "fphm" is the one the tests read back as page.doubt.number.
    r.doubt.insert(QStringLiteral("fphm"), QStringLiteral("11110111"));
    r.complete = true;
    return r;
}

// Output meant for the window is dropped; the tests check only the state that FzReco or FzReco1
// fills.
class FakeHost : public RecognitionHost {
public:
    void displayImage(const QString&) override {}
    void storeSheetMessage(int, const QString&) override {}
};

class FzStandIns : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_app.isValid());
        for (const char* name : {"libQvscan.so", "libScanCtrl.so"})
            ASSERT_TRUE(QFile::copy(staged + QLatin1String(name), app() + QLatin1String(name))) << name;
        QFile config(app() + QStringLiteral("syscfg.ini"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Source]\nKind=sheets\nFolder=sheets\n");
        QDir(app()).mkpath(QStringLiteral("sheets"));
        // Two readable sheets and a blank page between them.
        ASSERT_TRUE(devices::renderSheet(sheet(1)).save(app() + QStringLiteral("sheets/s1.bmp")));
        QImage blank(800, 500, QImage::Format_Grayscale8);
        blank.fill(255);
        ASSERT_TRUE(blank.save(app() + QStringLiteral("sheets/s2.bmp")));
        ASSERT_TRUE(devices::renderSheet(sheet(3)).save(app() + QStringLiteral("sheets/s3.bmp")));
        // appPath and tempPath both name the program folder, because the scanNNNN result files are
        // written and read there.
        context.appPath = app();
        context.tempPath = app();
        context.today = QDate(2026, 12, 12);
    }
    QString app() const { return m_app.path() + QLatin1Char('/'); }
    // Image and result paths use four-digit zero-padded numbers: scanFile(3, ".txt") gives
    // "<folder>/scan0003.txt".
    QString scanFile(int n, const char* suffix) const {
        return app() + QStringLiteral("scan%1").arg(n, 4, 10, QLatin1Char('0')) + QLatin1String(suffix);
    }
    // The page n as the review window of that number reads it.
    ReviewPageState read(int n, bool layoutB) {
        ReviewPageState state;
        // The window name is the only page-specific input given to the reader, so its number must
        // match scanFile's numbering for page n.
        state.windowName = QStringLiteral("frm_scan%1").arg(n, 4, 10, QLatin1Char('0'));
        FakeHost host;
        // With layoutB set, FzReco1 reads ScanCtrl's results; otherwise FzReco reads Qvscan's. The
        // tests pass true for ScanCtrl and false for Qvscan.
        state.pageRecognized = layoutB ? FzReco1(state, host, context) : FzReco(state, host, context);
        return state;
    }
    static void expectPage(const RecognizedPage& page, const devices::SheetRecord& r) {
        EXPECT_EQ(page.code, r.code);
        EXPECT_EQ(page.number, r.number);
        // The record holds the date as one eight-digit text, so the page's year, month and day are
        // joined before the comparison.
        EXPECT_EQ(page.year + page.month + page.day, r.date);
        EXPECT_EQ(page.buyerId, r.buyerId);
        EXPECT_EQ(page.sellerId, r.sellerId);
        EXPECT_EQ(page.amount, r.amount);
        EXPECT_EQ(page.tax, r.tax);
        // In the same way, the four cipher lines are joined so they can be compared with the
        // record's single cipher.
        EXPECT_EQ(page.cipherLines[0] + page.cipherLines[1] + page.cipherLines[2] + page.cipherLines[3], r.cipher);
    }

    QTemporaryDir m_app;
    RecognitionContext context;
    // Gathers the messages raised while reading; the Qvscan test checks the last one after the
    // blank page.
    ScriptedMessageService messages;
};

}  // namespace

TEST_F(FzStandIns, QvscanScansTheStackIntoTifResultAndDoubtFilesUntilTheFeederIsEmpty) {
    devices::QvscanLibrary lib;
    ASSERT_TRUE(lib.load(devices::qvscanLibraryPath(app()))) << lib.errorText().toStdString();
    // Initialization must succeed before any scan call is made.
    ASSERT_EQ(lib.FzScannerInit(0, {0, 1, 1, 300, 0, 0, 0, 20, 553, 910}), FZ_OK);
    EXPECT_EQ(lib.FzScanAndRecog(scanFile(1, ".tif"), scanFile(1, ".txt")), FZ_OK);
    EXPECT_EQ(lib.FzScanAndRecog(scanFile(2, ".tif"), scanFile(2, ".txt")), FZ_UNREADABLE);
    EXPECT_EQ(lib.FzScanAndRecog(scanFile(3, ".tif"), scanFile(3, ".txt")), FZ_OK);
    // Once all three sheets are used, the next scan answers FZ_NO_PAPER and leaves no image
    // behind.
    EXPECT_EQ(lib.FzScanAndRecog(scanFile(4, ".tif"), scanFile(4, ".txt")), FZ_NO_PAPER);
    EXPECT_FALSE(QFile::exists(scanFile(4, ".tif")));
    EXPECT_EQ(lib.FzTerminate(), 0);

    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(QImage(scanFile(n, ".tif")).isNull());
        const ReviewPageState page = read(n, false);
        ASSERT_EQ(page.pageRecognized, 1);
        expectPage(page.page, sheet(n));
        EXPECT_EQ(page.page.doubt.number, QStringLiteral("11110111"));
    }
    // The unreadable sheet's image stands; its result says it was not recognized.
    EXPECT_FALSE(QImage(scanFile(2, ".tif")).isNull());
    // pageRecognized is 0 for the unreadable page, where the readable ones give 1.
    EXPECT_EQ(read(2, false).pageRecognized, 0);
    EXPECT_EQ(messages.last().text, QStringLiteral("无法识别的发票"));
    // The "other" recognizer of type 5 reads the last sheet from the program folder.
    EXPECT_FALSE(QImage(app() + QStringLiteral("FScan.bmp")).isNull());

    // The picture recognition of type 9 reads a page the program saved.
    ASSERT_TRUE(devices::renderSheet(sheet(9)).save(scanFile(9, ".bmp")));
    // Picture recognition reads an image that is already saved instead of taking one from the
    // feeder. When the source image is missing, as for page 10, it returns a negative code.
    EXPECT_EQ(lib.FzPictureRecog(scanFile(9, ".bmp"), scanFile(9, ".tif"), scanFile(9, ".txt")), FZ_OK);
    expectPage(read(9, false).page, sheet(9));
    EXPECT_LT(lib.FzPictureRecog(scanFile(10, ".bmp"), scanFile(10, ".tif"), scanFile(10, ".txt")), 0);
}

TEST_F(FzStandIns, QvscanWithoutASourceAnswersAsAnUnconnectedScanner) {
    QFile config(app() + QStringLiteral("syscfg.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("[Source]\nKind=sheets\nFolder=missing\n");
    config.close();
    devices::QvscanLibrary lib;
    ASSERT_TRUE(lib.load(devices::qvscanLibraryPath(app())));
    // When the configured folder is missing, both init and scan answer FZ_NOT_CONNECTED, which is
    // the same answer a library that failed to load gives.
    EXPECT_EQ(lib.FzScannerInit(0, {}), FZ_NOT_CONNECTED);
    EXPECT_EQ(lib.FzScanAndRecog(scanFile(1, ".tif"), scanFile(1, ".txt")), FZ_NOT_CONNECTED);

    // A library that is not there answers the same.
    devices::QvscanLibrary missing;
    EXPECT_FALSE(missing.load(app() + QStringLiteral("nosuch.so")));
    EXPECT_EQ(missing.FzScannerInit(0, {}), FZ_NOT_CONNECTED);
    devices::ScanCtrlLibrary noScanCtrl;
    // A ScanCtrlLibrary that was never loaded answers SCANCTRL_FAILED.
    EXPECT_EQ(noScanCtrl.InitScanner(), SCANCTRL_FAILED);
}

TEST_F(FzStandIns, ScanCtrlTellsWhetherPaperIsLeftAndItsResultReadsBack) {
    devices::ScanCtrlLibrary lib;
    ASSERT_TRUE(lib.load(devices::scanCtrlLibraryPath(app()))) << lib.errorText().toStdString();
    ASSERT_EQ(lib.InitScanner(), SCANCTRL_OK);
    QList<int> papers;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(lib.Scan(scanFile(n, ".bmp")), SCANCTRL_OK) << n;
        lib.Rec(scanFile(n, ".bmp"), scanFile(n, ".txt"));
        // CheckPaper after each scan tells whether sheets remain: 1 after the first two and 0
        // after the third. Rec's result is not checked here; only pages 1 and 3 are read back
        // below.
        papers << lib.CheckPaper();
    }
    EXPECT_EQ(papers, QList<int>({1, 1, 0}));
    EXPECT_EQ(lib.Scan(scanFile(4, ".bmp")), SCANCTRL_NO_PAPER);
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        const ReviewPageState page = read(n, true);
        ASSERT_EQ(page.pageRecognized, 1);
        expectPage(page.page, sheet(n));
        EXPECT_EQ(page.page.doubt.number, QStringLiteral("11110111"));
    }
}
