// The Zuvudur, ScanCtrl and TWAIN scan paths without windows: a fake main window answers the run,
// scripted devices stand in for the libraries and the source manager, and SANE's test backend for
// a real feeder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <deque>
#include <thread>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "Unit_sysconf.h"
#include "datamodule.h"
#include "fakesheetscanner.h"
#include "saneacquire.h"
#include "sanetestbackend.h"
#include "scanloop.h"
#include "scanpaths.h"
#include "scanrun.h"
#include "scanwindows_fixture.h"
#include "scriptedmessageservice.h"
#include "silentabort.h"
#include "testprogramfolder.h"

using scanrun::Recognizer;
using scanrun::ScanRunState;

namespace {

// Records what a run asks of the main window and answers from its public fields. It keeps the run
// state as a pointer, not a reference, so the feeder and SANE tests can reset it with host =
// FakeHost(state); a reference member would remove copy assignment.
class FakeHost : public scanloop::ScanHost {
public:
    explicit FakeHost(ScanRunState& state) : m_state(&state) {}

    // The run reads the next image number here and writes it back after each page, so after a run
    // it is one past the last numbered page.
    int next = 1;
    // Returned by preScanFlag; only the pre-scan test raises it to 1.
    int preScan = 0;
    QString imageFile;
    // Filled in step with recognizers and messagesAtOpen, so the same index describes the same
    // opened window in all three lists.
    QList<int> opened;
    QList<Recognizer> recognizers;
    QString progress;
    int notified = 0;
    // Counts serveEvents calls. The feeder test expects 4 for 13 sheets: before sheets 11 to 13
    // and before the call that finds no sheet.
    int served = 0;
    // Counts hideScanPanel calls; the TWAIN tests expect one per press, also when the acquisition
    // cannot start.
    int panelHidden = 0;
    // The page message of each opened page at the time its window opened.
    QStringList messagesAtOpen;

    int nextImageNo() const override { return next; }
    void setNextImageNo(int imageNo) override { next = imageNo; }
    void setImageFile(const QString& imagePath) override { imageFile = imagePath; }
    // std::get throws std::bad_variant_access when the fill holds anything but a Recognizer, so a
    // path that passes another fill fails the test at this point.
    void openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill) override {
        const Recognizer recognizer = std::get<Recognizer>(fill);
        opened << imageNo;
        recognizers << recognizer;
        // Read before pageOpened, so the list holds the message the sheet carried when its window
        // opened, not anything pageOpened may change.
        messagesAtOpen << m_state->sheetMessage(imageNo);
        // Marks the page open in the shared state, so the state's window count and hand-on of
        // waiting pages follow the windows this fake opens.
        m_state->pageOpened(imageNo, imagePath, recognizer);
    }
    void showProgress(const QString& text) override { progress = text; }
    // The tool panel and raising are not checked in these tests, so both calls are ignored.
    void setToolPanelEnabled(bool) override {}
    void notifyActiveWindow() override { ++notified; }
    void raiseActiveWindow() override {}
    void serveEvents() override { ++served; }
    int preScanFlag() const override { return preScan; }
    void hideScanPanel() override { ++panelHidden; }

private:
    ScanRunState* m_state;
};

// Qvscan as the run sees it: each FzScanAndRecog answers the next scripted result and writes the
// page's TIF when the script says it brings one.
class FakeQvscan : public devices::QvscanDevice {
public:
    // One scripted answer of FzScanAndRecog. result is returned as is; image says whether the
    // page's TIF is written first, so a row can bring a result without an image.
    struct Sheet {
        int32_t result;
        bool image = true;
    };
    std::deque<Sheet> sheets;
    // Returned by FzScannerInit. The connect test sets -9 and -12 to check each of their messages.
    int32_t initResult = 0;
    // The ten values of each init call, kept whole so a test can compare the entire array the path
    // passes.
    QList<std::array<int32_t, 10>> inits;
    QStringList scanned;   // TIF paths asked for
    QStringList pictures;  // BMP paths recognized
    int terminated = 0;
    QList<uintptr_t> selected;

    int32_t FzScannerInit(ScanWindowHandle, const std::array<int32_t, 10>& values) override {
        inits << values;
        return initResult;
    }
    // Records every TIF path asked for, even on an empty script. Once the script is used up it
    // answers -10, which the feeder rows rely on to end the loop after their last scripted sheet.
    int32_t FzScanAndRecog(const QString& tifPath, const QString&) override {
        scanned << tifPath;
        if (sheets.empty()) return -10;
        const Sheet sheet = sheets.front();
        sheets.pop_front();
        // The image is written before the result is returned, so the path finds the file when it
        // looks. With image false the file stays absent, which the missing-image rows use.
        if (sheet.image) writeImage(tifPath);
        return sheet.result;
    }
    // The comma operator counts the call, then returns 0.
    int32_t FzTerminate() override { return ++terminated, 0; }
    // Records the owner handle passed in and returns 0.
    int32_t FzSelectSource(ScanWindowHandle window) override { return selected << window, 0; }
    // Stands in for picture recognition: it records the BMP and writes the TIF beside it. The type
    // 9 tests count these calls and check that the TIF exists.
    int32_t FzPictureRecog(const QString& bmpPath, const QString& tifPath, const QString&) override {
        pictures << bmpPath;
        writeImage(tifPath);
        return 0;
    }
    // A 60 x 40 white greyscale page. QImage::save picks the format from the path's suffix, so the
    // same helper writes both the TIF and the BMP files.
    static void writeImage(const QString& path) {
        QImage page(60, 40, QImage::Format_Grayscale8);
        page.fill(255);
        page.save(path);
    }
};

// Scripted ScanCtrl library. InitScanner answers initResult, 1 unless a test changes it; the
// ScanCtrl test sets -1 to get the connect error.
class FakeScanCtrl : public devices::ScanCtrlDevice {
public:
    int32_t initResult = 1;
    std::deque<int32_t> scans;
    std::deque<int32_t> papers;
    QStringList recognized;
    int scanCalls = 0;

    int32_t InitScanner() override { return initResult; }
    // Answers the next scripted value, or 0 once the script is empty, and writes the BMP only for
    // an answer of 1. For example, {1, 1175, 1, 1} gives images on calls 1, 3 and 4.
    int32_t Scan(const QString& bmpPath) override {
        ++scanCalls;
        const int32_t r = scans.empty() ? 0 : scans.front();
        if (!scans.empty()) scans.pop_front();
        if (r == 1) FakeQvscan::writeImage(bmpPath);
        return r;
    }
    int32_t Rec(const QString& bmpPath, const QString&) override { return recognized << bmpPath, 0; }
    // Answers the next scripted paper state, or 0 once empty. With {1, 1, 0} the loop ends after
    // the third page.
    int32_t CheckPaper() override {
        const int32_t r = papers.empty() ? 0 : papers.front();
        if (!papers.empty()) papers.pop_front();
        return r;
    }
};

// The source manager: a list of sources and a stack of pages, then how the acquisition ends.
class FakeTwain : public devices::TwainAcquisition {
public:
    QStringList names;
    QList<QImage> pages;
    devices::AcquireResult::End end = devices::AcquireResult::End::FeederEmpty;
    std::optional<int> selected;
    bool defaultSelected = false;
    devices::AcquireSettings settings;
    int closed = 0;
    int listed = 0;

    // Counts each listing, then returns the scripted names.
    QStringList sourceNames() override { return ++listed, names; }
    // Stores the index asked for, even one out of range. It succeeds only when the index names a
    // listed source.
    bool selectSource(int index) override { return selected = index, index < names.size(); }
    void selectDefaultSource() override { defaultSelected = true; }
    void setSettings(const devices::AcquireSettings& s) override { settings = s; }
    // Delivers the scripted pages in order, counting each one, including a page the handler
    // refuses. A refusal ends the acquisition as Cancelled. OpenFailed returns before any page,
    // with a count of 0.
    devices::AcquireResult acquire(const std::function<bool(const QImage&)>& onPage) override {
        devices::AcquireResult result;
        if (end == devices::AcquireResult::End::OpenFailed) return result.end = end, result;
        for (const QImage& page : pages) {
            ++result.pages;
            if (!onPage(page)) return result.end = devices::AcquireResult::End::Cancelled, result;
        }
        result.end = end;
        // Only a device error carries text; the partial-run test expects exactly this text in the
        // message.
        if (end == devices::AcquireResult::End::DeviceError) result.errorText = QStringLiteral("扫描仪卡纸");
        return result;
    }
    void close() override { ++closed; }
};

// A plain 40 x 30 page for tests where the content does not matter.
QImage whitePage() {
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

// Drives scanloop::run for the Zuvudur, ScanCtrl and TWAIN types, with the three fakes installed
// as the paths' devices.
class ScanPaths : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The temp and program paths both point at the test folder. file() below appends names to
        // tempPath with no separator, so expected paths are built the same way the path builds its
        // own.
        settings.tempPath = folder.path();
        settings.appPath = folder.path();
        settings.adfMode = 1;
        settings.bian = 1;
        settings.scanPara = QStringLiteral("1");
        settings.mainCaption = QStringLiteral("主窗口");
        // The fixture keeps its shared_ptrs, so the tests can script and inspect the same objects
        // the paths use.
        scanpaths::setDevices({qvscan, scanCtrl, twain});
        // The TWAIN counters belong to scanpaths, not to the fixture, so they are cleared before
        // each test.
        scanpaths::twainCounters() = {};
    }
    // Removes the devices, so nothing scanpaths still holds points at this fixture's fakes after
    // the test.
    void TearDown() override { scanpaths::setDevices({}); }

    // One press of the scan button; a silent stop is how many runs end.
    void press(const char* type) {
        settings.scanType = QString::fromLatin1(type);
        try {
            // No sheet scanner is passed. The types pressed here take their devices from
            // setDevices, as the first test's untouched library and next number show.
            scanloop::run(host, state, nullptr, settings);
        } catch (const SilentAbort&) {
        }
    }
    // A temp file's path for image number n, numbered by scanrun::imageNumberText, the same helper
    // the run uses.
    QString file(const char* prefix, int n, const char* suffix) const {
        return settings.tempPath + QLatin1String(prefix) + scanrun::imageNumberText(n) + QLatin1String(suffix);
    }
    static QList<int> range(int from, int to) {
        QList<int> list;
        for (int n = from; n <= to; ++n) list << n;
        return list;
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    ScanRunState state;
    FakeHost host{state};
    scanloop::RunSettings settings;
    // Shared so that setDevices and the test see one object each. Tests that reset a fake assign
    // into it rather than replacing the pointer.
    std::shared_ptr<FakeQvscan> qvscan = std::make_shared<FakeQvscan>();
    std::shared_ptr<FakeScanCtrl> scanCtrl = std::make_shared<FakeScanCtrl>();
    std::shared_ptr<FakeTwain> twain = std::make_shared<FakeTwain>();
};

}  // namespace

// --- Zuvudur ---------------------------------------------------------------------------------------

TEST_F(ScanPaths, WithoutAZuvudurSourceNothingOfTheLibraryIsCalled) {
    // Type 5 on the flatbed finds neither name usable, so it ends with "scanner not found" before
    // the library is started or ended.
    twain->names = {QStringLiteral("方正扫描仪 Z580"), QStringLiteral("AV710")};  // feeder names only
    settings.adfMode = 0;
    press("5");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, applicationTitle());
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找到对应扫描仪！"));
    EXPECT_TRUE(qvscan->inits.isEmpty());
    EXPECT_TRUE(qvscan->scanned.isEmpty());
    EXPECT_EQ(qvscan->terminated, 0);
    EXPECT_EQ(host.next, 1);
}

TEST_F(ScanPaths, ZuvudurSingleSheetOpensItsPageAndEndsTheLibrary) {
    twain->names = {QStringLiteral("方正扫描仪 Z510")};
    settings.adfMode = 0;
    settings.bian = 0;
    qvscan->sheets = {{0}};
    press("5");
    EXPECT_TRUE(messages.shown().isEmpty());
    ASSERT_EQ(qvscan->inits.size(), 1);
    // The whole init array for a flatbed run with bian 0. The feeder test's array, with bian 1 and
    // the feeder on, differs in several of these values.
    EXPECT_EQ(qvscan->inits.first(), (std::array<int32_t, 10>{0, 0, 1, 300, 0, 0, 0, 0, 551, 866}));
    EXPECT_EQ(qvscan->scanned, QStringList{file("scan", 1, ".tif")});
    EXPECT_EQ(host.opened, QList<int>{1});
    // Type 5 is read by the "other" recognizer, 6 and 8 from the library's result file.
    EXPECT_EQ(host.recognizers, QList<Recognizer>{Recognizer::RecoScanOther});
    EXPECT_EQ(host.next, 2);
    EXPECT_EQ(qvscan->terminated, 1);
    // The source manager let go of the scanner before the library took it.
    EXPECT_GE(twain->closed, 1);

    // A second press continues from number 2. Type 6 opens with FzReco, where type 5 opened with
    // RecoScanOther.
    qvscan->sheets = {{0}};
    press("6");
    EXPECT_EQ(host.recognizers.last(), Recognizer::FzReco);
    EXPECT_EQ(host.next, 3);
}

TEST_F(ScanPaths, ZuvudurSingleSheetRefusedAsReversedKeepsItsNumberForTheNextSheet) {
    twain->names = {QStringLiteral("方正扫描仪 Z510 税务专用")};
    settings.adfMode = 0;
    // -5 with no image refuses the sheet. The message, both flags and the still-unchanged next
    // number are checked below.
    qvscan->sheets = {{-5, false}};
    press("5");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("发票扫描"));
    EXPECT_EQ(messages.last().text, QStringLiteral("发票放反或无效的发票格式"));
    EXPECT_EQ(messages.last().icon, MsgIcon::None);
    EXPECT_TRUE(host.opened.isEmpty());
    EXPECT_EQ(host.next, 1);
    EXPECT_EQ(state.ScanAbortFlag, 1);
    EXPECT_EQ(state.PaperOutFlag, 1);
    EXPECT_EQ(qvscan->terminated, 1);

    // The next sheet takes number 1, and with it a message slot of its own.
    messages.clear();
    // The refused sheet did not keep number 1: this sheet takes it, and its window opens with an
    // empty message, not the refusal's text.
    qvscan->sheets = {{0}};
    press("5");
    EXPECT_EQ(host.opened, QList<int>{1});
    EXPECT_EQ(host.messagesAtOpen, QStringList{QString()});
}

TEST_F(ScanPaths, ZuvudurSingleSheetStopsWithoutAWindowWhenTheScanFailsOrTheImageIsMissing) {
    twain->names = {QStringLiteral("方正扫描仪 Z510")};
    settings.adfMode = 0;
    struct Row {
        FakeQvscan::Sheet sheet;
        QStringList texts;
    };
    // Each row is an answer and the messages expected, in order. -8 shows two messages, its own
    // and then the missing-image one.
    const Row rows[] = {
        {{-9, false}, {QStringLiteral("执行扫描失败")}},
        {{0, false}, {QStringLiteral("获取发票图片失败")}},
        {{-8, false}, {QStringLiteral("获取图像文件失败"), QStringLiteral("获取发票图片失败")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sheet.result);
        messages.clear();
        // Reset for each row, so the check below sees exactly one terminate per press.
        qvscan->terminated = 0;
        qvscan->sheets = {row.sheet};
        press("6");
        QStringList texts;
        for (const auto& m : messages.shown()) texts << m.text;
        EXPECT_EQ(texts, row.texts);
        EXPECT_TRUE(host.opened.isEmpty());
        // next is not reset between rows; staying at 1 shows that no row numbered a page.
        EXPECT_EQ(host.next, 1);
        // Started once, the library is ended on every way out.
        EXPECT_EQ(qvscan->terminated, 1);
    }
}

TEST_F(ScanPaths, ZuvudurFeederOpensAWindowPerSheetUntilTheLibraryEndsTheLoop) {
    struct Row {
        std::vector<FakeQvscan::Sheet> sheets;
        QList<int> opened;
        QStringList texts;  // every message shown, in order
        QStringList pageMessages;
    };
    // Each row is sheets, windows, messages and page messages. Row one: 1, 1, -2 open windows 1 to
    // 3, end with "3 scanned", and leave next at 4.
    const Row rows[] = {
        {{{1}, {1}, {-2}}, {1, 2, 3}, {QStringLiteral("共扫描3张")}, {{}, {}, {}}},
        {{{-2}}, {1}, {QStringLiteral("共扫描1张")}, {{}}},
        {{{0}, {-3}, {-1}, {0}},
         {1, 2, 3, 4},
         {},
         {{}, QStringLiteral("复印、污染或其他联发票"), QStringLiteral("发票放反或无效的发票格式"), {}}},
        {{{0}, {-6}}, {1, 2}, {QStringLiteral("共扫描2张")}, {{}, QStringLiteral("复印或污染的发票")}},
        {{{0}, {-12}}, {1, 2}, {QStringLiteral("FzScan连接失败")}, {{}, {}}},
        // A sheet that brings no image opens no window; what its window would say is said at once.
        {{{0}, {-3, false}, {0}}, {1, 2}, {QStringLiteral("复印、污染或其他联发票")}, {{}, {}}},
        {{{0}, {0}}, {1, 2}, {}, {{}, {}}},  // then the library reports the feeder empty
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opened.size());
        state.reset();
        // Copy assignment works because FakeHost holds the state by pointer; the counters and
        // lists start empty again.
        host = FakeHost(state);
        messages.clear();
        *qvscan = FakeQvscan();
        // qvscan was reset in place just above, so the device installed in SetUp still reaches
        // this object. The deque is filled from the row's vector.
        qvscan->sheets.assign(row.sheets.begin(), row.sheets.end());
        twain->names = {QStringLiteral("方正扫描仪 Z580 税务专用"), QStringLiteral("方正扫描仪 Z580")};
        press("6");
        QStringList texts;
        for (const auto& m : messages.shown()) texts << m.text;
        EXPECT_EQ(texts, row.texts);
        EXPECT_EQ(host.opened, row.opened);
        // Every row numbers exactly its opened pages. The sheet with no image in row six opens no
        // window and takes no number.
        EXPECT_EQ(host.next, int(row.opened.size()) + 1);
        EXPECT_EQ(host.messagesAtOpen, row.pageMessages);
        // Type 6 picks the plain Z580 at index 1, not the first entry with the extra suffix.
        EXPECT_EQ(twain->selected, 1);
        EXPECT_EQ(qvscan->terminated, 1);
        ASSERT_EQ(qvscan->inits.size(), 1);
        EXPECT_EQ(qvscan->inits.first(), (std::array<int32_t, 10>{0, 1, 1, 300, 0, 0, 0, 20, 553, 910}));
    }
}

TEST_F(ScanPaths, ZuvudurFeederThatCannotConnectSaysSoAndScansNothing) {
    twain->names = {QStringLiteral("方正扫描仪 Z580")};
    // -9 and -12 are the two init answers checked here; each has its own text, but they share the
    // caption and the error icon.
    for (int32_t init : {-9, -12}) {
        messages.clear();
        qvscan->initResult = init;
        qvscan->terminated = 0;
        press("8");
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().caption, QStringLiteral("连接扫描仪"));
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(messages.last().text, init == -9 ? QStringLiteral("初始化扫描仪失败,请检查线路是否正常")
                                                   : QStringLiteral("Fzscan文件出错"));
        EXPECT_TRUE(qvscan->scanned.isEmpty());
        // The library is ended even when its init failed, and nothing is scanned.
        EXPECT_EQ(qvscan->terminated, 1);
    }
}

TEST_F(ScanPaths, FromTheEleventhSheetTheZuvudurLoopServesTheEventLoop) {
    twain->names = {QStringLiteral("方正扫描仪 Z580")};
    // Thirteen sheets answering 0, then the empty script's -10 ends the loop.
    for (int i = 0; i < 13; ++i) qvscan->sheets.push_back({0});
    press("6");
    EXPECT_EQ(host.opened, range(1, 13));
    // Before the sheets 11, 12, 13 and the one the library finds missing.
    EXPECT_EQ(host.served, 4);
    // The progress text already names sheet 14, the one the library then finds missing.
    EXPECT_EQ(host.progress, QStringLiteral("正在扫描第14张..."));
}

// --- ScanCtrl --------------------------------------------------------------------------------------

TEST_F(ScanPaths, ScanCtrlScansUntilThePaperIsOutAndRetriesABusyScannerABoundedNumberOfTimes) {
    // Call two answers 1175 and is retried: calls 1, 3 and 4 bring pages 1 to 3. The paper checks
    // 1, 1, 0 end the run after the third page.
    scanCtrl->scans = {1, 1175, 1, 1};
    scanCtrl->papers = {1, 1, 0};
    press("10");
    EXPECT_EQ(host.opened, range(1, 3));
    EXPECT_EQ(host.recognizers, QList<Recognizer>(3, Recognizer::FzReco1));
    EXPECT_EQ(scanCtrl->recognized,
              QStringList({file("scan", 1, ".bmp"), file("scan", 2, ".bmp"), file("scan", 3, ".bmp")}));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("扫描识别"));
    EXPECT_EQ(messages.last().text, QStringLiteral("共扫描3张"));
    // The status panel gets the count with trailing dots; the message box gets it without them.
    EXPECT_EQ(host.progress, QStringLiteral("共扫描3张..."));
    EXPECT_EQ(host.next, 4);

    // A scanner that stays busy is given up after three more calls, and the operator told.
    messages.clear();
    scanCtrl->scanCalls = 0;
    // Four busy answers: the first call plus three retries. The trailing 1 is never reached, and
    // the next run's script replaces it.
    scanCtrl->scans = {1175, 1175, 1175, 1175, 1};
    press("10");
    EXPECT_EQ(scanCtrl->scanCalls, 4);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("执行扫描失败"));
    // A failed run takes no number, so the next number stays at 4 from the first run.
    EXPECT_EQ(host.next, 4);

    // Any other answer ends the loop quietly; a failed init says so.
    messages.clear();
    // Any answer other than 1 or a busy one ends the loop with no message.
    scanCtrl->scans = {0};
    press("10");
    EXPECT_TRUE(messages.shown().isEmpty());
    scanCtrl->initResult = -1;
    press("10");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("连接扫描仪"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(host.next, 4);
}

// --- TWAIN -----------------------------------------------------------------------------------------

namespace {

// 40 x 20, white, with a black 4 x 2 mark in its top left corner: every turn and flip shows.
QImage markedPage() {
    // RGB32 on purpose: the saved greyscale file shows that the page handler converts it.
    QImage page(40, 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) page.setPixel(x, y, qRgb(0, 0, 0));
    return page;
}

}  // namespace

TEST_F(ScanPaths, ThePageHandlerSavesEachGroupsPageTurnedAndInvertedAsItsRecognizerReadsIt) {
    struct Row {
        const char* type;
        int adf;
        const char* prefix;
        // A -90 degree turn moves the top left mark to the bottom left. The 40 x 20 page becomes
        // 20 x 40, so the mark sits at (0, 39).
        bool rotated;  // by -90 degrees: the mark ends in the bottom left corner
        bool inverted;
    };
    // Each row sets the group by type and feeder mode. The prefix shows which file the group
    // saves: "scan" for flatbed rows, "qv" for feeder rows.
    const Row rows[] = {
        {"11", 0, "scan", false, false}, {"19", 0, "scan", true, false}, {"23", 0, "scan", false, true},
        {"20", 0, "scan", false, false}, {"12", 1, "qv", true, false},   {"7", 1, "qv", true, false},
        {"23", 1, "qv", true, true},     {"21", 1, "qv", true, false},
    };
    // Enough names that every type in the rows finds a source of its own.
    twain->names = {QStringLiteral("D800"),
                    QStringLiteral("SinoData Sn3000ma Source"),
                    QStringLiteral("AV160"),
                    QStringLiteral("Avision Scanner/32"),
                    QStringLiteral("AM3000/MF3000 Series Scanner"),
                    QStringLiteral("AV690U")};
    twain->pages = {markedPage()};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.adf ? " feeder" : " flatbed"));
        settings.adfMode = row.adf;
        // host is not reset between rows, so each row's page takes the number after the previous
        // row's page.
        const int n = host.next;
        press(row.type);
        EXPECT_TRUE(messages.shown().isEmpty());
        const QImage saved(file(row.prefix, n, ".bmp"));
        ASSERT_FALSE(saved.isNull());
        EXPECT_TRUE(saved.isGrayscale());
        EXPECT_EQ(saved.size(), row.rotated ? QSize(20, 40) : QSize(40, 20));
        // An inverted page has white ink on black paper, so the mark reads 255 and the opposite
        // corner 0.
        const int ink = row.inverted ? 255 : 0;
        const int paper = 255 - ink;
        const QPoint mark = row.rotated ? QPoint(0, 39) : QPoint(0, 0);
        const QPoint opposite = row.rotated ? QPoint(0, 0) : QPoint(0, 19);
        EXPECT_EQ(qGray(saved.pixel(mark)), ink);
        EXPECT_EQ(qGray(saved.pixel(opposite)), paper);
        EXPECT_EQ(host.opened.last(), n);
        EXPECT_EQ(host.recognizers.last(), Recognizer::RecoScanOther);
        EXPECT_EQ(host.imageFile, file(row.prefix, n, ".bmp"));
        EXPECT_GE(twain->closed, 1);
        EXPECT_EQ(host.next, n + 1);
    }
}

TEST_F(ScanPaths, TwainSourcesSettingsAndStatusByGroup) {
    // Type 14 picks index 1, type 22 index 2. Two white pages per press: 14 opens 1 and 2, 22
    // opens 3 and 4, 7 opens 5 and 6, and 17 opens none, leaving next at 7.
    twain->names = {QStringLiteral("FB2100"), QStringLiteral("FB2000, FB2100"), QStringLiteral("AV710")};
    twain->pages = {whitePage(), whitePage()};
    settings.adfMode = 0;
    press("14");
    EXPECT_EQ(twain->selected, 1);
    EXPECT_EQ(twain->settings.pixelType, devices::PixelType::Grey);
    EXPECT_FALSE(twain->settings.feeder);
    EXPECT_EQ(twain->settings.threshold, 120);
    EXPECT_EQ(host.opened, range(1, 2));
    EXPECT_EQ(host.progress, QStringLiteral("正在扫描第2张..."));
    EXPECT_EQ(host.panelHidden, 1);

    settings.adfMode = 1;
    press("22");
    EXPECT_EQ(twain->selected, 2);
    EXPECT_TRUE(twain->settings.feeder);
    // The feeder group writes its count with a space before the unit, unlike the flatbed's
    // progress text.
    EXPECT_EQ(host.progress, QStringLiteral("共扫描2 张"));

    // Types 7 and 9 take the default source; a named type without its source scans nothing.
    twain->selected.reset();
    press("7");
    EXPECT_TRUE(twain->defaultSelected);
    EXPECT_EQ(host.progress, QStringLiteral("共扫描2 张"));
    press("17");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找到对应扫描仪！"));
    EXPECT_EQ(host.next, 7);
}

TEST_F(ScanPaths, AnAcquisitionThatCannotStartOrStopsPartWayKeepsThePagesItDelivered) {
    twain->names = {QStringLiteral("AV160")};
    // The acquisition fails before any page: the message uses the main window's caption from the
    // settings, and the scan panel is still hidden.
    twain->end = devices::AcquireResult::End::OpenFailed;
    press("12");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().caption, QStringLiteral("主窗口"));
    EXPECT_EQ(messages.last().text, QStringLiteral("扫描仪初始化失败"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(host.next, 1);
    EXPECT_EQ(host.panelHidden, 1);

    messages.clear();
    // Three pages then a device error: all three open and keep their numbers, and the error text
    // is the only message.
    twain->end = devices::AcquireResult::End::DeviceError;
    twain->pages = {whitePage(), whitePage(), whitePage()};
    press("12");
    EXPECT_EQ(host.opened, range(1, 3));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("扫描仪卡纸"));
    EXPECT_EQ(host.next, 4);

    // The next run goes on numbering after them.
    messages.clear();
    twain->end = devices::AcquireResult::End::FeederEmpty;
    twain->pages = {whitePage()};
    press("12");
    EXPECT_EQ(host.opened, range(1, 4));
    EXPECT_TRUE(QFile::exists(file("qv", 4, ".bmp")));
}

TEST_F(ScanPaths, TwelveType9PagesOpenTenWindowsAndTheLastTwoWaitForTheirRecognition) {
    // Twelve pages in one acquisition: ten are recognized and opened, 11 and 12 are saved as BMP
    // and wait.
    for (int i = 0; i < 12; ++i) twain->pages << whitePage();
    press("9");
    EXPECT_TRUE(twain->defaultSelected);
    EXPECT_EQ(twain->settings.pixelType, devices::PixelType::BlackWhite);
    EXPECT_EQ(host.opened, range(1, 10));
    EXPECT_EQ(host.recognizers, QList<Recognizer>(10, Recognizer::FzReco));
    EXPECT_EQ(qvscan->pictures.size(), 10);
    // The last page given to the data module is the tenth's TIF, since the waiting pages are not
    // recognized yet.
    EXPECT_EQ(host.imageFile, file("scan", 10, ".tif"));
    EXPECT_EQ(host.next, 13);
    for (int n : {11, 12}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(QFile::exists(file("scan", n, ".bmp")));
        EXPECT_FALSE(QFile::exists(file("scan", n, ".tif")));
        ASSERT_TRUE(state.page(n));
        EXPECT_EQ(state.page(n)->state, ScanRunState::PageState::Waiting);
        // A waiting page already carries the TIF path it will have once recognized, though that
        // file does not exist yet.
        EXPECT_EQ(state.page(n)->imagePath, file("scan", n, ".tif"));
    }
    // Closing a window hands on the page ten numbers further, recognized as its window is due.
    EXPECT_EQ(state.pageClosed(1), 11);
    scanpaths::recognizeWaitingPicture(settings.tempPath, 11);
    EXPECT_EQ(qvscan->pictures.last(), file("scan", 11, ".bmp"));
    EXPECT_TRUE(QFile::exists(file("scan", 11, ".tif")));
    state.pageOpened(11, file("scan", 11, ".tif"), Recognizer::FzReco);
    EXPECT_EQ(state.pageClosed(2), 12);

    // The bound is per acquisition: the next run opens ten again.
    twain->pages = {whitePage()};
    // The ten-window bound counts per acquisition, so this single page opens at once as number 13.
    press("9");
    EXPECT_EQ(host.opened.last(), 13);
}

TEST_F(ScanPaths, PagesOfThePreScanAreDropped) {
    twain->pages = {whitePage(), whitePage()};
    // The flag is raised as the main window would during a pre-scan.
    host.preScan = 1;
    // The pre-scan uses the default source with its dialog and closes it once. Its pages open
    // nothing, write no files and take no number.
    scanpaths::preScan(host, state, settings);
    EXPECT_TRUE(twain->defaultSelected);
    EXPECT_TRUE(twain->settings.showSourceDialog);
    EXPECT_EQ(twain->closed, 1);
    EXPECT_TRUE(host.opened.isEmpty());
    EXPECT_EQ(host.next, 1);
    EXPECT_FALSE(QFile::exists(file("scan", 1, ".bmp")));
    EXPECT_FALSE(QFile::exists(file("qv", 1, ".bmp")));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(ScanPaths, TheSourceChoiceGoesToTheZuvudurLibraryWithTheOwnersHandle) {
    // The handle passes unchanged to FzSelectSource.
    scanpaths::SelectFzSource(4711);
    EXPECT_EQ(qvscan->selected, QList<uintptr_t>{4711});
}

// --- a real feeder -------------------------------------------------------------------------------

namespace {

// SANE with a device error injected after a number of pages.
class JammingSane : public devices::TwainAcquisition {
public:
    // Its pages are read back with a pause between their parts (see the test).
    JammingSane(const QString& appPath, int jamAfter) : m_sane(appPath), m_jamAfter(jamAfter) {
        // A 1 ms pause whenever the acquisition is idle, so pages are read back in parts with time
        // between them.
        m_sane.setIdle([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    QStringList sourceNames() override { return m_sane.sourceNames(); }
    bool selectSource(int index) override { return m_sane.selectSource(index); }
    void selectDefaultSource() override { m_sane.selectDefaultSource(); }
    void setSettings(const devices::AcquireSettings& s) override { m_sane.setSettings(s); }
    // Counts the pages of this acquisition only. After the jamAfter-th page, the backend is told
    // to answer its next read as jammed, and the handler's own answer is still returned.
    devices::AcquireResult acquire(const std::function<bool(const QImage&)>& onPage) override {
        int pages = 0;
        return m_sane.acquire([&](const QImage& page) {
            const bool goOn = onPage(page);
            if (++pages == m_jamAfter) m_sane.setOption("read-return-value", "SANE_STATUS_JAMMED");
            return goOn;
        });
    }
    void close() override { m_sane.close(); }

private:
    devices::SaneAcquisition m_sane;
    int m_jamAfter;
};

}  // namespace

TEST_F(ScanPaths, TheSaneTestFeederFillsTenWindowsAndAJamAtPageFourKeepsPagesOneToThree) {
    SaneTestBackend backend;
    ASSERT_TRUE(backend.isValid());
    settings.appPath = backend.appPath();
    // The alias maps the AV160 source name of type 12 to SANE's test device 0.
    backend.writeSyscfg("[TwainSources]\nAV160=test:0\n");
    scanpaths::setDevices({qvscan, scanCtrl, std::make_shared<devices::SaneAcquisition>(backend.appPath())});
    press("12");
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(host.opened, range(1, 10));
    EXPECT_EQ(host.next, 11);
    // Ten pages from the backend's default configuration open ten windows and leave next at 11.
    EXPECT_EQ(host.progress, QStringLiteral("共扫描10 张"));
    for (int n = 1; n <= 10; ++n) EXPECT_FALSE(QImage(file("qv", n, ".bmp")).isNull()) << n;

    state.reset();
    host = FakeHost(state);
    // Pages small enough for the backend to hand over whole, read back in small parts with a pause
    // between them: neither the jam nor the last part of a page meets its reader thread still at
    // work, where stopping it could catch it inside the allocator.
    backend.configureDevices("resolution_max 25.0\nread-limit true\nread-limit-size 1024\n");
    // Jams after page 3. The run keeps pages 1 to 3 and shows the jam text.
    scanpaths::setDevices({qvscan, scanCtrl, std::make_shared<JammingSane>(backend.appPath(), 3)});
    press("12");
    // Restored at once, so the alias part below runs on the default device settings.
    backend.configureDevices({});
    EXPECT_EQ(host.opened, range(1, 3));
    EXPECT_EQ(host.next, 4);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("扫描仪卡纸"));

    // An alias that names no device leaves the type without its source.
    messages.clear();
    // An alias to a device the backend does not have makes type 12 report "scanner not found".
    backend.writeSyscfg("[TwainSources]\nAV160=test:9\n");
    press("12");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("没有找到对应扫描仪！"));
}

// --- in the program --------------------------------------------------------------------------------

namespace {

// The signed-in program with its main window; the devices of the paths are the scripted ones, or
// the program folder's stand-ins where a test installs them.
class ScanPathWindows : public ScanWindowsFixture {
public:
    // Real recognition is on for the review windows. The scripted devices are installed after the
    // program starts.
    void SetUp() override {
        Options options;
        options.realRecognition = true;
        startScanWindows(options);
        scanpaths::setDevices({qvscan, scanCtrl, twain});
    }
    void TearDown() override {
        scanpaths::setDevices({});
        ScanWindowsFixture::TearDown();
    }
    Tfrm_sysconf* openSettings() {
        // Added as a child of the main window. The event pass lets it appear before its buttons
        // are clicked.
        auto* window = new Tfrm_sysconf;
        mw->addChild(window, 106, 86);
        QCoreApplication::processEvents();
        return window;
    }

    std::shared_ptr<FakeQvscan> qvscan = std::make_shared<FakeQvscan>();
    std::shared_ptr<FakeScanCtrl> scanCtrl = std::make_shared<FakeScanCtrl>();
    std::shared_ptr<FakeTwain> twain = std::make_shared<FakeTwain>();
};

// The source manager of the pre-scan notes the main window's flag while it acquires.
class FlagWatchingTwain : public FakeTwain {
public:
    QList<int> flags;
    devices::AcquireResult acquire(const std::function<bool(const QImage&)>& onPage) override {
        // Records the main window's pre-scan flag while the acquisition runs, or -1 when no main
        // window exists.
        flags << (frm_mdi ? frm_mdi->PreScanFlag : -1);
        return FakeTwain::acquire(onPage);
    }
};

}  // namespace

TEST_F(ScanPathWindows, TheSettingsWindowsDriverChoiceAndPreScanReachTheirDevices) {
    dm->ScanType = QStringLiteral("6");
    Tfrm_sysconf* settingsWindow = openSettings();
    settingsWindow->findChild<QPushButton*>(QStringLiteral("sbtn_scan_select"))->click();
    // The settings window's own winId is the handle passed to the library's source choice.
    EXPECT_EQ(qvscan->selected, QList<uintptr_t>{static_cast<uintptr_t>(settingsWindow->winId())});

    auto watching = std::make_shared<FlagWatchingTwain>();
    watching->pages = {whitePage(), whitePage()};
    scanpaths::setDevices({qvscan, scanCtrl, watching});
    const int next = mw->NextImageNo;
    settingsWindow->findChild<QPushButton*>(QStringLiteral("sbtn_scan"))->click();
    settle();
    // The flag is 1 only while acquiring and back at 0 afterwards. The next number, the review
    // windows and the temp folder show that nothing was kept.
    EXPECT_EQ(watching->flags, QList<int>{1});
    EXPECT_TRUE(watching->settings.showSourceDialog);
    EXPECT_EQ(mw->PreScanFlag, 0);
    EXPECT_EQ(mw->NextImageNo, next);
    EXPECT_TRUE(reviewWindows().isEmpty());
    EXPECT_TRUE(QDir(dm->TempPath).entryList({QStringLiteral("*.bmp")}, QDir::Files).isEmpty());

    // A source that cannot be reached says so, and the flag still comes down.
    watching->end = devices::AcquireResult::End::OpenFailed;
    settingsWindow->findChild<QPushButton*>(QStringLiteral("sbtn_scan"))->click();
    settle();
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.last().text, QStringLiteral("扫描仪初始化失败"));
    EXPECT_EQ(mw->PreScanFlag, 0);
}

TEST_F(ScanPathWindows, AZuvudurFeederRunFillsItsWindowsFromTheStandInsResultFiles) {
    // The program folder's Qvscan stand-in over two prepared sheets; the source manager only has
    // to show a Zuvudur scanner.
    ASSERT_TRUE(QFile::copy(STAGED_APP_DIR "/libQvscan.so", folder.file(QStringLiteral("libQvscan.so"))));
    QFile config(folder.file(QStringLiteral("syscfg.ini")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("[Source]\nKind=sheets\nFolder=sheets\n");
    config.close();
    QDir(folder.path()).mkpath(QStringLiteral("sheets"));
    for (int n : {1, 2}) {
        const QString name = QStringLiteral("sheets/sheet%1.bmp").arg(n, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(STAGED_APP_DIR "/" + name, folder.file(name)));
    }
    scanpaths::setDevices({nullptr, scanCtrl, twain});
    twain->names = {QStringLiteral("方正扫描仪 Z580")};
    dm->ScanType = QStringLiteral("6");
    mw->AdfMode = 1;
    pressScan();
    EXPECT_EQ(reviewWindows(), names(1, 2));
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        Tfrm_scan* w = review(n);
        ASSERT_TRUE(w);
        for (const char* field : {"edit_fpdm", "edit_fphm", "edit_xfdjh", "edit_je", "edit_mw1"})
            EXPECT_FALSE(w->findChild<QLineEdit*>(QLatin1String(field))->text().isEmpty()) << field;
        EXPECT_EQ(w->ScanImageFile, dm->TempPath + QStringLiteral("scan%1.tif").arg(n, 4, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(mw->NextImageNo, 3);
}

TEST_F(ScanPathWindows, Type9OpensTenWindowsAndRecognizesTheWaitingPagesAsWindowsClose) {
    for (int i = 0; i < 12; ++i) twain->pages << whitePage();
    dm->ScanType = QStringLiteral("9");
    pressScan();
    EXPECT_EQ(reviewWindows(), names(1, 10));
    EXPECT_EQ(qvscan->pictures.size(), 10);
    EXPECT_EQ(mw->NextImageNo, 13);

    // Closing window 1 opens page 11 after picture recognition, so the eleventh recognition call
    // names scan0011.bmp.
    press(1, "RzBitBtn_close");
    EXPECT_EQ(reviewWindows(), names(2, 11));
    EXPECT_EQ(qvscan->pictures.last(), dm->TempPath + QStringLiteral("scan0011.bmp"));
    EXPECT_EQ(review(11)->ScanImageFile, dm->TempPath + QStringLiteral("scan0011.tif"));
    press(2, "RzBitBtn_close");
    EXPECT_EQ(reviewWindows(), names(3, 12));
    EXPECT_EQ(qvscan->pictures.size(), 12);
}

TEST_F(ScanPathWindows, AWaitingType9PageIsRecognizedAsAPictureWhenItOpensUnderAnotherType) {
    for (int i = 0; i < 11; ++i) twain->pages << whitePage();
    dm->ScanType = QStringLiteral("9");
    pressScan();
    ASSERT_EQ(reviewWindows(), names(1, 10));
    ASSERT_EQ(qvscan->pictures.size(), 10);

    // A close under a type that hands nothing on still frees a window for the waiting page, and the
    // page is recognized the way its own run would have.
    dm->ScanType = QStringLiteral("25");
    press(5, "RzBitBtn_close");
    ASSERT_TRUE(review(11));
    EXPECT_EQ(qvscan->pictures.size(), 11);
    EXPECT_EQ(qvscan->pictures.last(), dm->TempPath + QStringLiteral("scan0011.bmp"));
    EXPECT_EQ(review(11)->ScanImageFile, dm->TempPath + QStringLiteral("scan0011.tif"));
    EXPECT_EQ(scanrun::scanRunState().waitingCount(), 0);
}

TEST_F(ScanPathWindows, TheSheetScannerLetsGoOfItsDeviceBeforeATwainRun) {
    auto sheetScanner = std::make_shared<FakeSheetScanner>();
    // Installed for the sheet types. The TWAIN run of type 17 must end it once, and later presses
    // of type 2 must not end it again.
    scanloop::setSheetScanner(sheetScanner);
    sheetScanner->sheets = 1;
    pressScan();
    EXPECT_EQ(sheetScanner->ended, 0);
    twain->names = {QStringLiteral("AV120")};
    twain->pages = {whitePage()};
    dm->ScanType = QStringLiteral("17");
    pressScan();
    EXPECT_EQ(sheetScanner->ended, 1);
    EXPECT_EQ(reviewWindows(), names(1, 2));
    // Its own types keep it.
    dm->ScanType = QStringLiteral("2");
    sheetScanner->sheets = 2;
    pressScan();
    pressScan();
    EXPECT_EQ(sheetScanner->ended, 1);
}

TEST_F(ScanPathWindows, AfterAnMScanRunOverSaneThePreScanAndAnAw500RunGetTheDevice) {
    // The MScanV3 stand-in, the AW500's library and the TWAIN acquisition all on the SANE test
    // backend's one device; libsane is one per process.
    SaneTestBackend backend;
    ASSERT_TRUE(backend.isValid());
    ASSERT_TRUE(QFile::copy(STAGED_APP_DIR "/libMScanV3.so", folder.file(QStringLiteral("libMScanV3.so"))));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("HongGuang")));
    ASSERT_TRUE(QFile::copy(STAGED_APP_DIR "/HongGuang/libscanreco.so",
                            folder.file(QStringLiteral("HongGuang/libscanreco.so"))));
    QFile config(folder.file(QStringLiteral("syscfg.ini")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The MScanV3 source, its model and the TWAIN default all name test:0, so each family takes
    // the backend's one device in turn.
    config.write("[Source]\nKind=sane\nDevice=test:0\n[MScanV3]\nModel=216\n[Twain]\nDefault=test:0\n");
    config.close();
    scanpaths::setDevices({qvscan, scanCtrl, std::make_shared<devices::SaneAcquisition>(folder.path())});
    // The review windows skip recognition, so the messages come from the libraries alone.
    Tfrm_scan::setRecognizerHook([](Tfrm_scan&, scanrun::Recognizer) {});

    // One sheet of type 2: its library keeps the device after the run.
    dm->ScanType = QStringLiteral("2");
    mw->AdfMode = 0;
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reviewWindows(), names(1, 1));

    // The pre-scan takes the device from it and drops what it acquires.
    Tfrm_sysconf* settingsWindow = openSettings();
    settingsWindow->findChild<QPushButton*>(QStringLiteral("sbtn_scan"))->click();
    settle();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The pre-scan took the device and dropped its pages, so the next number is still 2.
    EXPECT_EQ(mw->NextImageNo, 2);

    // Type 2 holds it again (its press closes the settings window); an AW500 press then gets it.
    messages.answer(MsgAnswer::Ok);
    pressScan();
    messages.clear();
    EXPECT_EQ(reviewWindows(), names(1, 2));
    dm->ScanType = QStringLiteral("24");
    pressScan();
    // The test pattern carries no invoice code: the library says so, and the page opens all the same.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("无法识别的发票")});
    EXPECT_EQ(reviewWindows(), names(1, 3));
    // The AW500 type saves its page under qvScanTempFile, and the file is a readable image.
    EXPECT_EQ(review(3)->ScanImageFile, dm->TempPath + QStringLiteral("qvScanTempFile/qv0003.tif"));
    EXPECT_FALSE(QImage(review(3)->ScanImageFile).isNull());
}
