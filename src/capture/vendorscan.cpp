/*
 * Runs one press of the scan button on either vendor library and turns each page into a review
 * window through scanloop::openPage. The AW500 path loads the library, checks its version,
 * initializes the scanner and reads one sheet into the head and goods records. It then copies the
 * sheet's image into the page folder under a newly taken image number. The Epson path makes one
 * EpsonScan call for the whole feeder, and the library calls EpsonImageCallback once per page. The
 * callback reaches the press's host, state, device and settings only through currentEpsonRun,
 * which is set just while that call lasts. Failures inside the callback are written into the run
 * rather than thrown across the C boundary, and runEpson ends the run for them once EpsonScan
 * returns.
 */
#include "vendorscan.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <stdexcept>

#include "clock.h"
#include "gbk.h"
#include "messageservice.h"
#include "recognition.h"
#include "scanrun.h"
#include "silentabort.h"

namespace vendorscan {

namespace {

// The same text serves both paths: runAw500 passes the image number, runEpson and RecoEpsonImage
// the sheet counter.
QString sheetText(int sheet) {
    return QStringLiteral("正在扫描第") + QString::number(sheet) + QStringLiteral("张...");
}

// Calls FpScannerTerminate when the path ends, however it ends.
class Terminator {
public:
    explicit Terminator(devices::Aw500Device& device) : m_device(device) {}
    ~Terminator() { m_device.FpScannerTerminate(0); }
    Terminator(const Terminator&) = delete;
    Terminator& operator=(const Terminator&) = delete;

private:
    devices::Aw500Device& m_device;
};

// The message of an FpScannerInitialize result the scan goes on after; empty for none.
QString initializeText(int32_t result) {
    switch (result) {
        case HGINIT_NO_SCANNER:
            return QStringLiteral("没有扫描仪或没有正确连接");
        case HGINIT_PAPER_JAM:
            return QStringLiteral("扫描仪卡纸");
        case HGINIT_NO_DRIVER:
            return QStringLiteral("没有驱动程序或没有正确设置");
        case HGINIT_OCR_FILES_MISSING:
            return QStringLiteral("OCR识别系统文件不齐全无法正常工作");
        // Any other result gives empty text, and runAw500 then stops with its general
        // initialization message.
        default:
            return {};
    }
}

struct PageOutcome {
    QString text;  // the operator's message; empty for none
    bool window = false;
};

// Jams, copies, blank and unreadable sheets still open a window, so the operator can review the
// page with the message. HGSCAN_FAILED (3) and unknown codes fall to the default: the message
// shows the number, as with 3, and no window opens.
PageOutcome scanResult(int32_t result) {
    switch (result) {
        case HGSCAN_OK:
            return {QString(), true};
        // Without a scanner or a sheet there is no page to review.
        case HGSCAN_NO_SCANNER:
            return {QStringLiteral("没有扫描仪或没有正确连接"), false};
        case HGSCAN_NO_NEW_INVOICE:
            return {QStringLiteral("扫描仪中没有新发票"), false};
        case HGSCAN_PAPER_JAM:
            return {QStringLiteral("扫描仪卡纸"), true};
        case HGSCAN_COPY:
            return {QStringLiteral("复印的发票"), true};
        case HGSCAN_BLANK:
            return {QStringLiteral("白纸"), true};
        case HGSCAN_UNREADABLE:
            return {QStringLiteral("无法识别的发票"), true};
        default:
            return {QStringLiteral("扫描识别出错!错误号:") + QString::number(result), false};
    }
}

// A path into a fixed zero-terminated field; false when it does not fit or has no GBK form.
template <size_t N>
bool putPath(char (&field)[N], const QString& path) {
    const QByteArray bytes = gbk::encode(path);
    // The encoded bytes must be shorter than N so that a terminating zero remains. With N of 260,
    // 259 bytes fit and 260 are refused. An empty path is refused too.
    if (path.isEmpty() || !gbk::canEncode(path) || size_t(bytes.size()) >= N) return false;
    // The whole field is zeroed first, so no earlier bytes remain past the copied ones.
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    return true;
}

// The Epson run the page callback serves; none outside EpsonScan.
struct EpsonRun {
    scanloop::ScanHost* host = nullptr;
    scanrun::ScanRunState* state = nullptr;
    devices::EpsonDevice* device = nullptr;
    const VendorSettings* settings = nullptr;
    // Once set, every later callback answers 1 without reading a page.
    bool stopped = false;
    bool told = false;  // the stop has been shown to the operator
    QString error;
};
// EpsonScan's callback carries no context argument, so this pointer is the only way to reach the
// run, and only one Epson run can be served at a time.
EpsonRun* currentEpsonRun = nullptr;

// The pointer is cleared on every exit, exceptions included, so a late callback finds null and
// asks the library to stop.
class CurrentRunScope {
public:
    explicit CurrentRunScope(EpsonRun& run) { currentEpsonRun = &run; }
    ~CurrentRunScope() { currentEpsonRun = nullptr; }
    CurrentRunScope(const CurrentRunScope&) = delete;
    CurrentRunScope& operator=(const CurrentRunScope&) = delete;
};

// A page the library brought but could not read: its window shows the image with empty fields,
// for the operator to type.
void openUnread(scanloop::ScanHost& host, scanrun::ScanRunState& state, int imageNo, const QString& imagePath) {
    scanloop::openPage(host, state, imageNo, imagePath, capture::RecognizedPage(), scanrun::WindowRule::EveryPage);
}

}  // namespace

VendorSettings vendorSettingsOf(const scanloop::RunSettings& run) {
    VendorSettings s;
    s.appPath = run.appPath;
    s.tempPath = run.tempPath;
    s.scanPara = run.scanPara;
    s.brightness = run.brightness;
    s.contrast = run.contrast;
    s.adfMode = run.adfMode;
    s.today = Clock::today();
    return s;
}

// Constructed on first use and kept to program end.
devices::Aw500Device& programAw500() {
    static devices::HongGuangLibrary library;
    return library;
}

devices::EpsonDevice& programEpson() {
    static devices::EpsonLibraries libraries;
    return libraries;
}

void runAw500(const scanloop::RunContext& run) {
    runAw500(run.host, run.state, programAw500(), vendorSettingsOf(run.settings));
}

void runEpson(const scanloop::RunContext& run) {
    runEpson(run.host, run.state, programEpson(), vendorSettingsOf(run.settings));
}

// tempPath must end in '/': "T/" gives "T/qvScanTempFile/".
QString pageFolder(const QString& tempPath) {
    return tempPath + QStringLiteral("qvScanTempFile/");
}

void runAw500(scanloop::ScanHost& host, scanrun::ScanRunState& state, devices::Aw500Device& device,
              const VendorSettings& settings) {
    switch (device.load(settings.appPath)) {
        case devices::LoadResult::NoLibrary:
            msg::plain(QStringLiteral("加载函数库出错!"));
            return;
        case devices::LoadResult::EntryMissing:
            msg::plain(QStringLiteral("加载库函数出错!"));
            return;
        case devices::LoadResult::Loaded:
            break;
    }
    // A failed call throws, while a readable but different version only tells the operator and
    // returns.
    const int32_t version = device.FpGetVersion(FP_ACCESS_VALUE, FP_VERSION_ARGUMENT);
    if (version == FP_VERSION_CALL_FAILED) throw std::runtime_error("获取版本出错！");
    if (version != FP_LIBRARY_VERSION) {
        msg::plain(QStringLiteral("版本号不正确!"));
        return;
    }

    // Placed after the load and version checks, so terminate is called only once initialization is
    // reached, and then on every return or throw after it.
    Terminator terminate(device);
    const int32_t ready = device.FpScannerInitialize();
    // A known non-ready code shows its message and the scan still goes on. An unknown code stops
    // the press.
    if (ready != HGINIT_READY) {
        const QString text = initializeText(ready);
        if (text.isEmpty()) {
            msg::plain(QStringLiteral("扫描仪初始化出错！"));
            return;
        }
        msg::plain(text);
    }

    TFpHeadRecord head;
    TFpTextRecord text;
    int32_t kind = 0;
    capture::ClearFpRecords(head, text);
    const PageOutcome outcome = scanResult(device.FpScanNewPage(&head, &text, &kind, 0));
    if (!outcome.text.isEmpty()) msg::plain(outcome.text);
    if (!outcome.window) return;

    // The AW500 reads one sheet per press, so progress always shows sheet 1 here.
    const int sheet = 1;
    host.showProgress(sheetText(sheet));
    // The number is the page's as soon as it is given, so a page that fails further on never
    // shares it with the next one.
    const int imageNo = scanloop::takePageNumber(host, state);
    QDir().mkpath(pageFolder(settings.tempPath));
    const QString copy = pageFolder(settings.tempPath) + QStringLiteral("qv") + scanrun::imageNumberText(imageNo) +
                         QStringLiteral(".tif");
    // QFile::copy does not overwrite an existing file, so any stale copy under this number is
    // removed first.
    QFile::remove(copy);
    QFile::copy(device.pageImagePath(), copy);
    state.PaperOutFlag = 1;
    host.setImageFile(copy);

    const capture::LibraryFill fill = capture::fillFromAw500(head, text, kind, settings.today);
    // The window opens before the conversion error is thrown, so the page stays open for review
    // with whatever was filled.
    scanloop::openPage(host, state, imageNo, copy, fill.page, scanrun::WindowRule::EveryPage);
    if (!fill.conversionError.isEmpty()) throw std::runtime_error(fill.conversionError.toStdString());
    // The page has taken its number, so progress now names the next one.
    host.showProgress(sheetText(host.nextImageNo()));
}

// Presets other than "1", "2" and "3" keep brightness and contrast at 0. adfMode 1 means the
// feeder: width 1656, height 2835 and rotation 90. Any other mode swaps width and height, with
// rotation 0.
EpsonScanParams SetEpsonParams(const VendorSettings& settings) {
    EpsonScanParams p;
    const QString& preset = settings.scanPara;
    if (preset == QLatin1String("1")) {
        p.brightness = -50;
        p.contrast = 50;
    } else if (preset == QLatin1String("2")) {
        p.brightness = -100;
        p.contrast = 100;
    } else if (preset == QLatin1String("3")) {
        p.brightness = settings.brightness;
        p.contrast = settings.contrast;
    }
    const bool feeder = settings.adfMode == 1;
    p.areaWidth = feeder ? 1656 : 2835;
    p.areaHeight = feeder ? 2835 : 1656;
    p.rotation = feeder ? 90 : 0;
    p.feeder = feeder ? 1 : 0;
    return p;
}

QString epsonFirstImagePath(const QString& tempPath, int imageNo) {
    // Starts at the given number, raised to at least 1, and steps past every name already on disk.
    // If the file for 5 exists, the file for 6 is tried next. The loop ends only at a free name.
    for (int n = std::max(imageNo, 1);; ++n) {
        const QString path =
            pageFolder(tempPath) + QStringLiteral("qv") + scanrun::imageNumberText(n) + QStringLiteral(".bmp");
        if (!QFile::exists(path)) return path;
    }
}

void runEpson(scanloop::ScanHost& host, scanrun::ScanRunState& state, devices::EpsonDevice& device,
              const VendorSettings& settings) {
    if (!device.loadScanner(settings.appPath)) {
        msg::plain(QStringLiteral("加载函数库出错!"));
        return;
    }
    const EpsonScanParams p = SetEpsonParams(settings);
    QDir().mkpath(pageFolder(settings.tempPath));
    char firstPath[EPSON_PATH_BUFFER];
    // The library names its pages from this one on: each page's file then carries its image number.
    if (!putPath(firstPath, epsonFirstImagePath(settings.tempPath, host.nextImageNo()))) {
        msg::plain(QStringLiteral("扫描出错!") + QStringLiteral("临时文件夹的路径过长"));
        abortSilently();
    }
    host.showProgress(sheetText(host.scanSheetNo()));

    // The run lives on this stack frame, so the pointers it holds stay valid for as long as
    // EpsonScan can call back.
    EpsonRun run;
    run.host = &host;
    run.state = &state;
    run.device = &device;
    run.settings = &settings;
    int32_t result = 0;
    {
        CurrentRunScope scope(run);
        result = device.EpsonScan(p.first, p.resolution, p.brightness, p.contrast, 0, 0, p.areaWidth, p.areaHeight,
                                  firstPath, p.rotation, 1, 1, p.feeder, &EpsonImageCallback);
    }
    // Checked before the result, because a stop requested by the callback can come back as any
    // code.
    if (run.stopped) {
        // A page's failure waited for the scan call to return; it ends the run as it would have
        // ended the call.
        if (!run.told) msg::plain(QStringLiteral("扫描出错!") + run.error);
        abortSilently();
    }
    // A cancel ends the press without a message. Any other code except OK is shown with its
    // number, as with EPSON_SCAN_NO_PAPER showing 2.
    if (result == EPSON_SCAN_CANCELLED) abortSilently();
    if (result != EPSON_SCAN_OK) {
        msg::plain(QStringLiteral("扫描出错!") + QString::number(result));
        abortSilently();
    }
}

void RecoEpsonImage(scanloop::ScanHost& host, scanrun::ScanRunState& state, devices::EpsonDevice& device,
                    const VendorSettings& settings, const QString& imagePath) {
    // The recognizer is loaded on each page. With no library the page gets no window, and a normal
    // return lets the library feed the next sheet.
    const devices::LoadResult loaded = device.loadRecognizer(settings.appPath);
    if (loaded == devices::LoadResult::NoLibrary) {
        msg::plain(QStringLiteral("加载库函数出错!"));
        return;
    }
    state.PaperOutFlag = 1;
    host.setImageFile(imagePath);
    const int imageNo = scanloop::takePageNumber(host, state);
    // With an entry missing the page still gets an empty window, then the whole run stops. The
    // callback records that the operator was told.
    if (loaded == devices::LoadResult::EntryMissing) {
        openUnread(host, state, imageNo, imagePath);
        msg::plain(QStringLiteral("加载识别函数出错!"));
        abortSilently();
    }

    THZTaxRecoRecord record;
    // A zeroed record makes every field the library leaves untouched read as empty.
    std::memset(&record, 0, sizeof record);
    if (!putPath(record.imagePath, imagePath)) {
        // The library would read some other file: the page stays an empty window.
        openUnread(host, state, imageNo, imagePath);
        msg::plain(QStringLiteral("识别错误:") + QStringLiteral("图像文件路径过长"));
        return;
    }
    TFpTextRecord text;
    std::memset(&text, 0, sizeof text);
    char cipher[EPSON_CIPHER_BUFFER];
    std::memset(cipher, 0, sizeof cipher);
    device.HZTaxReco(&record, &text, cipher);

    const capture::LibraryFill fill = capture::fillFromEpson(record, text, cipher, settings.today);
    // Problems with the goods lines are shown before the window opens, and the page is still
    // opened.
    if (fill.goodsUnreadable) msg::plain(capture::goodsUnreadableText());
    if (fill.goodsAppendFailed) msg::plain(QStringLiteral("识别出错！"));
    scanloop::openPage(host, state, imageNo, imagePath, fill.page, scanrun::WindowRule::EveryPage);
    // Events are served so the new window is drawn while the library is still inside EpsonScan.
    host.serveEvents();
    // The sheet counter moves on once per page read, and progress shows the sheet to come.
    const int sheetNo = host.scanSheetNo();
    host.setScanSheetNo(sheetNo + 1);
    host.showProgress(sheetText(sheetNo + 1));
}

// noexcept and the catches below keep every exception from crossing into the library. Answering 0
// lets it feed on, and 1 asks it to stop.
extern "C" int32_t EpsonImageCallback(const char* imagePath) noexcept {
    EpsonRun* run = currentEpsonRun;
    if (!run || run->stopped || !imagePath) return 1;
    try {
        // The read is capped at 4096 bytes, in case the library's path has no terminating zero
        // within that length.
        const QString path = gbk::decode(QByteArray(imagePath, qsizetype(strnlen(imagePath, 4096))));
        RecoEpsonImage(*run->host, *run->state, *run->device, *run->settings, path);
        return 0;
    } catch (const SilentAbort&) {
        run->told = true;
    } catch (const std::exception& e) {
        run->error = QString::fromUtf8(e.what());
    } catch (...) {
        run->error = QStringLiteral("未知错误");
    }
    // Each failure path arrives here, so all later callbacks refuse at once.
    run->stopped = true;
    return 1;
}

}  // namespace vendorscan
