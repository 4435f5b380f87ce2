// The scan run without windows: a fake main window answers the run, a fake scanner holds the
// sheets. Sheets scanned and numbered across runs, the end of paper and device stops, the status
// panel per scanner type, ten windows open and later pages waiting, and the event loop served
// before every sheet from the eleventh on.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <optional>
#include <stdexcept>

#include "fakesheetscanner.h"
#include "sanesession.h"
#include "scanloop.h"
#include "scanrun.h"
#include "scriptedmessageservice.h"
#include "silentabort.h"
#include "testprogramfolder.h"

using scanloop::SheetScanner;
using scanrun::ScanRunState;

namespace {

// The main window as the run sees it: what it was asked, in the order asked.
class FakeHost : public scanloop::ScanHost {
public:
    explicit FakeHost(ScanRunState& state, FakeSheetScanner& scanner) : m_state(state), m_scanner(scanner) {}

    int next = 1;
    QString imageFile;
    QList<int> opened;      // image numbers whose window opened
    QSet<int> failing;      // pages whose window cannot be created
    QSet<int> untouched;    // pages whose window neither takes nor refuses them
    QString progress;       // status panel 5
    QList<bool> toolPanel;  // every change, in order
    int notified = 0;
    int raised = 0;
    QList<int> servedBeforeSheet;  // for each turn of the event loop, the sheet the scanner takes next
    bool runningWhileScanning = false;
    int openCalls = 0;

    int nextImageNo() const override { return next; }
    void setNextImageNo(int imageNo) override { next = imageNo; }
    void setImageFile(const QString& imagePath) override { imageFile = imagePath; }
    void openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill) override {
        // A caller that offers the same page over and over would never return: the test fails instead.
        if (++openCalls > 100) throw std::runtime_error("the same pages are offered again and again");
        if (untouched.contains(imageNo)) return;
        if (failing.contains(imageNo)) {
            m_state.pageFailed(imageNo);
            return;
        }
        opened << imageNo;
        m_state.pageOpened(imageNo, imagePath, std::get<scanrun::Recognizer>(fill));
    }
    void showProgress(const QString& text) override { progress = text; }
    void setToolPanelEnabled(bool enabled) override { toolPanel << enabled; }
    void notifyActiveWindow() override { ++notified; }
    void raiseActiveWindow() override { ++raised; }
    void serveEvents() override { servedBeforeSheet << static_cast<int>(m_scanner.scannedPaths.size()) + 1; }

private:
    ScanRunState& m_state;
    FakeSheetScanner& m_scanner;
};

class ScanLoopTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        settings.scanType = QStringLiteral("2");
        settings.adfMode = 1;
        settings.tempPath = folder.path() + QLatin1Char('/');
        scanner.onScan = [this](int) { host.runningWhileScanning = scanloop::running(); };
    }
    // A run of the MScan families leaves SANE held for the program; the next test starts without it.
    void TearDown() override { sanesession::release(); }

    // One press of the scan button, through the given scanner.
    void press(SheetScanner* with) { scanloop::run(host, state, with, settings); }
    // One press through the fake scanner; a silent stop is how most runs end.
    void press() {
        try {
            press(&scanner);
        } catch (const SilentAbort&) {
        }
    }
    QString page(int n) const { return settings.tempPath + QStringLiteral("qv%1.bmp").arg(n, 4, 10, QLatin1Char('0')); }
    static QList<int> range(int from, int to) {
        QList<int> list;
        for (int n = from; n <= to; ++n) list << n;
        return list;
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    ScanRunState state;
    FakeSheetScanner scanner;
    FakeHost host{state, scanner};
    scanloop::RunSettings settings;
};

TEST_F(ScanLoopTest, FifteenSheetsThroughTheFeederOpenTenWindowsAndTheRestWait) {
    scanner.sheets = 15;
    press();
    EXPECT_EQ(host.opened, range(1, 10));
    EXPECT_EQ(host.next, 16);
    ASSERT_EQ(scanner.scannedPaths.size(), 15);
    EXPECT_EQ(scanner.scannedPaths.first(), page(1));
    for (int n = 11; n <= 15; ++n) {
        EXPECT_EQ(state.page(n)->state, ScanRunState::PageState::Waiting) << n;
        EXPECT_EQ(state.page(n)->imagePath, page(n));
        EXPECT_TRUE(QFile::exists(page(n)));
    }
    // Every page, also a waiting one, was the data module's image in its turn.
    EXPECT_EQ(host.imageFile, page(15));
    EXPECT_TRUE(scanner.feederFlags.first());
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("扫描识别"));
    EXPECT_EQ(messages.last().text, QStringLiteral("共扫描15张"));
    // The tool panel is off for the run and on again after it, also after the message's silent stop.
    EXPECT_EQ(host.toolPanel, QList<bool>({false, true}));
    EXPECT_EQ(host.raised, 1);
    EXPECT_EQ(state.PaperOutFlag, 1);
    EXPECT_EQ(state.PendingImageNo, QStringLiteral("0010"));
    EXPECT_TRUE(host.runningWhileScanning);
    EXPECT_FALSE(scanloop::running());
}

TEST_F(ScanLoopTest, FromTheEleventhSheetTheEventLoopIsServedBeforeEverySheet) {
    scanner.sheets = 14;
    bool panelDisabledDuringRun = false;
    scanner.onScan = [&](int sheet) {
        if (sheet == 3) panelDisabledDuringRun = host.toolPanel == QList<bool>{false};
    };
    press();
    // Before the sheets 11 to 14 and before the call that finds the feeder empty; never before the tenth.
    EXPECT_EQ(host.servedBeforeSheet, range(11, 15));
    EXPECT_TRUE(panelDisabledDuringRun);
}

TEST_F(ScanLoopTest, TheStatusPanelFollowsTheSheetsOfTheMScanV3Types) {
    struct Case {
        const char* type;
        int adfMode;
        int sheets;
        const char* status;  // panel 5 once the run is over
    };
    const Case cases[] = {
        // Types "1" and "2" show the next sheet's number after a sheet, "3" and "4" leave it.
        {"1", 1, 5, "正在扫描第2张..."},
        {"2", 0, 5, "正在扫描第2张..."},
        {"3", 0, 5, "正在扫描第1张..."},
        {"4", 0, 5, "正在扫描第1张..."},
        {"2", 1, 3, "已经扫描3张"},
        {"3", 1, 0, "已经扫描0张"},
        // MScan of type "0" writes no progress at all.
        {"0", 1, 1, ""},
        {"0", 1, 0, ""},
    };
    for (const Case& c : cases) {
        host.progress.clear();
        settings.scanType = QLatin1String(c.type);
        settings.adfMode = c.adfMode;
        scanner.sheets = static_cast<int>(scanner.scannedPaths.size()) + c.sheets;
        press();
        messages.clear();
        EXPECT_EQ(host.progress, QString::fromUtf8(c.status)) << c.type << " adf " << c.adfMode;
    }
}

TEST_F(ScanLoopTest, ImageNumbersGoOnAcrossRunsAndScannerTypes) {
    scanner.sheets = 12;
    press();
    EXPECT_EQ(host.next, 13);
    scanner.scannedPaths.clear();
    scanner.sheets = 1;
    settings.scanType = QStringLiteral("0");
    press();
    ASSERT_EQ(scanner.scannedPaths.size(), 1);
    EXPECT_EQ(scanner.scannedPaths.first(), page(13));
    // Type "0" scans one sheet a press, never through the feeder.
    EXPECT_FALSE(scanner.feederFlags.last());
    EXPECT_EQ(host.next, 14);
    EXPECT_EQ(state.page(13)->state, ScanRunState::PageState::Waiting);
}

TEST_F(ScanLoopTest, SingleSheetModeScansOneSheetPerPress) {
    settings.adfMode = 0;
    scanner.sheets = 5;
    press();
    press();
    EXPECT_EQ(host.opened, range(1, 2));
    EXPECT_EQ(scanner.feederFlags, QList<bool>({false, false}));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ScanLoopTest, EndsOfTheRunWithoutPages) {
    // An empty feeder.
    scanner.sheets = 0;
    press();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("扫描仪缺纸")});
    EXPECT_TRUE(host.opened.isEmpty());
    EXPECT_EQ(state.PaperOutFlag, 1);
    // A device error the scanner has told the operator about ends the run silently, its window told.
    messages.clear();
    scanner.afterLast = SheetScanner::Sheet::Stopped;
    const int notifiedBefore = host.notified;
    EXPECT_THROW(press(&scanner), SilentAbort);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(host.notified, notifiedBefore + 2);  // by the stop and by the end of the run
    // A refused start (wrong model) scans nothing.
    scanner.refuseBegin = true;
    press();
    EXPECT_EQ(scanner.feederFlags.size(), 2);
    EXPECT_EQ(host.next, 1);
    EXPECT_EQ(host.toolPanel.last(), true);
}

TEST_F(ScanLoopTest, ADeviceStopAfterSomeSheetsKeepsTheirPagesAndSaysNothingMore) {
    scanner.sheets = 3;
    scanner.afterLast = SheetScanner::Sheet::Stopped;
    press();
    EXPECT_EQ(host.opened, range(1, 3));
    EXPECT_EQ(host.next, 4);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(host.toolPanel, QList<bool>({false, true}));
}

TEST_F(ScanLoopTest, UnknownCodeScansNothingAndEveryTypeGoesToTheRunnerOfItsFamily) {
    settings.scanType = QStringLiteral("26");
    press();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(scanner.feederFlags.isEmpty());
    EXPECT_EQ(host.next, 1);
    EXPECT_EQ(host.toolPanel, QList<bool>({false, true}));

    // Every row of the table reaches its family's runner, with its own row.
    for (const scannertypes::ScannerType& type : scannertypes::all()) {
        SCOPED_TRACE(type.code);
        ASSERT_TRUE(scanloop::runnerOf(type.family));
        int reached = -1;
        scanloop::setRunner(type.family, [&](const scanloop::RunContext& run) { reached = run.type.code; });
        settings.scanType = QString::number(type.code);
        press();
        scanloop::setRunner(type.family, {});
        EXPECT_EQ(reached, type.code);
    }
    EXPECT_FALSE(scanloop::runnerOf(scannertypes::Family::None));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ScanLoopTest, WithoutAScannerDriverTheRunSaysSo) {
    EXPECT_THROW(press(nullptr), SilentAbort);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("发票扫描"));
    EXPECT_EQ(host.toolPanel, QList<bool>({false, true}));
}

TEST_F(ScanLoopTest, TypesThatOpenEveryPageOpenPagesPastTheTenthAtOnce) {
    // No path of these types is driven yet; their rule is the table's.
    for (int n = 1; n <= 12; ++n)
        scanloop::openPage(host, state, n, page(n), scanrun::Recognizer::RecoScan, scanrun::WindowRule::EveryPage);
    EXPECT_EQ(host.opened, range(1, 12));
    EXPECT_EQ(state.waitingCount(), 0);
    EXPECT_EQ(state.PendingImageNo, QStringLiteral("0012"));
}

TEST_F(ScanLoopTest, WindowsThatCannotBeCreatedLeaveNoPageWaitingWhileAWindowIsFree) {
    scanner.sheets = 14;
    press();
    ASSERT_EQ(host.opened, range(1, 10));
    host.opened.clear();

    // The hand-on of a close fails: the next waiting page takes the free window.
    host.failing = {11};
    EXPECT_EQ(state.pageClosed(1), 11);
    EXPECT_EQ(scanloop::openWaitingPages(host, state, settings.tempPath, 11), 12);
    EXPECT_EQ(host.opened, QList<int>({12}));
    EXPECT_EQ(state.page(11)->state, ScanRunState::PageState::Done);
    EXPECT_EQ(state.openCount(), 10);
    EXPECT_EQ(state.waitingCount(), 2);

    // With one window left, every waiting page is offered in turn, and each that fails is given up.
    for (int n = 2; n <= 10; ++n) state.pageClosed(n);
    host.failing = {13, 14};
    EXPECT_EQ(state.pageClosed(12), 13);
    EXPECT_EQ(scanloop::openWaitingPages(host, state, settings.tempPath, 13), 14);
    EXPECT_EQ(state.waitingCount(), 0);
    EXPECT_EQ(state.openCount(), 0);
}

TEST_F(ScanLoopTest, APageItsWindowNeitherTakesNorRefusesIsGivenUpAndTheNextOneOpens) {
    for (int n : {11, 12, 13}) state.pageWaits(n, page(n), scanrun::Recognizer::RecoScan);
    host.untouched = {11, 12};
    std::optional<int> last;
    ASSERT_NO_THROW(last = scanloop::openWaitingPages(host, state, settings.tempPath, 12));
    EXPECT_EQ(last, 13);
    EXPECT_EQ(host.opened, QList<int>({13}));
    EXPECT_EQ(host.openCalls, 3);
    for (int n : {11, 12}) EXPECT_EQ(state.page(n)->state, ScanRunState::PageState::Done) << n;
    EXPECT_EQ(state.waitingCount(), 0);
}

TEST_F(ScanLoopTest, PagesLeftWaitingWithFreeWindowsOpenAtTheEndOfTheNextRunLowestFirst) {
    for (int n : {3, 1, 2}) state.pageWaits(n, page(n), scanrun::Recognizer::RecoScanOther);
    host.next = 4;
    // An empty feeder ends the run with its message and a silent stop; the waiting pages open all the same.
    press();
    ASSERT_EQ(messages.texts(), QStringList({QStringLiteral("扫描仪缺纸")}));
    EXPECT_EQ(host.opened, range(1, 3));
    EXPECT_EQ(state.page(2)->state, ScanRunState::PageState::Open);
    EXPECT_EQ(state.page(2)->recognizer, scanrun::Recognizer::RecoScanOther);
    EXPECT_EQ(host.imageFile, page(3));
    EXPECT_EQ(state.waitingCount(), 0);
}

TEST_F(ScanLoopTest, ExitEndsTheScannerOfTypesZeroToFourOnly) {
    auto installed = std::make_shared<FakeSheetScanner>();
    scanloop::setSheetScanner(installed);
    scanloop::endScan(QStringLiteral("2"));
    EXPECT_EQ(installed->ended, 1);
    scanloop::endScan(QStringLiteral("5"));
    EXPECT_EQ(installed->ended, 1);
    scanloop::setSheetScanner(nullptr);
    scanloop::endScan(QStringLiteral("0"));
}

}  // namespace

TEST(SaneSession, AnotherFamilyTakesSaneOnlyAfterTheHolderLetGo) {
    using scannertypes::Family;
    QStringList released;
    const auto holdAs = [&](Family family, const QString& name) {
        sanesession::hold(family, [&released, name] { released << name; });
    };

    holdAs(Family::MScanV3, QStringLiteral("v3"));
    // The holder's own next run keeps it.
    sanesession::claim(Family::MScanV3);
    EXPECT_TRUE(released.isEmpty());
    EXPECT_EQ(sanesession::holder(), Family::MScanV3);
    // Any other family, and MScan is another library, has it let go first, once.
    sanesession::claim(Family::MScan);
    sanesession::claim(Family::Twain);
    EXPECT_EQ(released, QStringList{QStringLiteral("v3")});
    EXPECT_FALSE(sanesession::holder().has_value());

    // At exit the holder lets go; a release that throws still ends the hold.
    sanesession::hold(Family::MScan, [] { throw std::runtime_error("device gone"); });
    EXPECT_NO_THROW(sanesession::release());
    EXPECT_FALSE(sanesession::holder().has_value());
    holdAs(Family::MScan, QStringLiteral("mscan"));
    sanesession::release();
    sanesession::release();
    EXPECT_EQ(released, (QStringList{QStringLiteral("v3"), QStringLiteral("mscan")}));
}
