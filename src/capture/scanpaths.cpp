/*
 * Runs the scan button for the Zuvudur, ScanCtrl and TWAIN families. Each runner takes its device
 * from the shared Devices set, drives sheets through it, writes each page's files under the
 * temporary folder by image number, and hands the page to scanloop::openPage. Each runner advances
 * the host's image number itself once it is done with a sheet, which lets the Zuvudur feeder reuse
 * a number for a sheet that brought no image. Devices are released by OnExit guards or sanesession
 * holds, so a silent abort still lets them go. TWAIN images all pass through
 * ImageEnIO1AcquireBitmap, whose counters in twainCounters are shared with runTwain.
 */
#include "scanpaths.h"

#include <QFile>
#include <QTransform>

#include "messageservice.h"
#include "saneacquire.h"
#include "sanesession.h"
#include "silentabort.h"
#include "twainrules.h"

namespace scanpaths {

namespace {

// Shown before a silent abort when no source matches the scanner type.
const QString kNoScanner = QStringLiteral("没有找到对应扫描仪！");

// One stem per image number, built from scannertypes::imageNumberText, names the image, its
// recognition text and the _BL text. One number therefore owns all of its files.
QString scanFile(const QString& tempPath, int imageNo, const char* suffix) {
    return tempPath + QStringLiteral("scan") + scannertypes::imageNumberText(imageNo) + QLatin1String(suffix);
}

// Progress text naming the sheet being scanned; countText below names the total.
QString sheetText(int sheet) {
    return QStringLiteral("正在扫描第") + QString::number(sheet) + QStringLiteral("张...");
}

QString countText(int sheets) {
    return QStringLiteral("共扫描") + QString::number(sheets) + QStringLiteral("张");
}

// Runs its action on every way out of the scope that made it.
template <typename Action>
class OnExit {
public:
    explicit OnExit(Action action) : m_action(std::move(action)) {}
    // The catch matters because the destructor may run while another exception unwinds the stack.
    // A second exception escaping then would end the program through std::terminate.
    ~OnExit() {
        try {
            m_action();
        } catch (...) {
            // A release that fails leaves nothing more to release.
        }
    }
    // Not copyable, so the action runs once, from the one guard that owns it.
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    Action m_action;
};

// The image number the next page takes; its message slot starts empty, whatever an earlier page
// given the same number left there.
int takeImageNo(scanloop::ScanHost& host, scanrun::ScanRunState& state) {
    // Unlike scanloop::takePageNumber, this does not advance the host's number. The caller calls
    // setNextImageNo once the sheet produced a page, so a sheet without an image hands its number
    // on.
    const int imageNo = host.nextImageNo();
    state.clearSheetMessage(imageNo);
    return imageNo;
}

// The EveryPage rule never lets a page wait in openPage; only TenWindows can queue one.
void openNow(scanloop::ScanHost& host, scanrun::ScanRunState& state, int imageNo, const QString& imagePath,
             scanrun::Recognizer recognizer) {
    scanloop::openPage(host, state, imageNo, imagePath, recognizer, scanrun::WindowRule::EveryPage);
}

// --- Zuvudur -------------------------------------------------------------------------------------

// The TWAIN source list is only asked whether a Zuvudur scanner is there; the library drives it.
std::optional<int> findZuvudurSource(devices::TwainAcquisition& twain, const scannertypes::ScannerType& type,
                                     bool feeder) {
    // sourceMatches decides by the scanner type and the feeder mode.
    const std::optional<int> found = devices::lastMatch(
        twain.sourceNames(), [&](const QString& name) { return scannertypes::sourceMatches(type, feeder, name); });
    // Only the feeder path selects the found source; the single-sheet path only needs to know it
    // exists.
    if (found && feeder) twain.selectSource(*found);
    // The library opens the scanner itself: the source manager lets go of it first.
    twain.close();
    return found;
}

// Acts on the reaction in a fixed order: the page message is stored for the page's window, then
// the abort flag, then a message box, then paper out with the active window told. The feeder path
// handles a missing image itself instead.
void applyReaction(scanloop::ScanHost& host, scanrun::ScanRunState& state, int imageNo,
                   const devices::FzReaction& reaction) {
    if (!reaction.pageMessage.isEmpty()) state.setSheetMessage(imageNo, reaction.pageMessage);
    if (reaction.abortFlag) state.ScanAbortFlag = 1;
    if (!reaction.messageBox.isEmpty()) msg::bare(QStringLiteral("发票扫描"), reaction.messageBox);
    if (reaction.paperOut) {
        state.PaperOutFlag = 1;
        host.notifyActiveWindow();
    }
}

// One sheet per press, with no loop.
void runZuvudurSingle(scanloop::ScanHost& host, scanrun::ScanRunState& state, const scanloop::RunSettings& settings,
                      const scannertypes::ScannerType& type, Devices& d) {
    if (!findZuvudurSource(*d.twain, type, false)) {
        msg::plain(kNoScanner);
        abortSilently();
    }
    const int imageNo = takeImageNo(host, state);
    // The init's return value is not tested on this path, unlike the feeder path.
    d.qvscan->FzScannerInit(settings.windowHandle,
                            devices::fzScannerInitValues(false, settings.bian, settings.brightness, settings.contrast));
    // The library is ended however the sheet ends, once it has been started.
    OnExit terminate([&] { d.qvscan->FzTerminate(); });
    const QString tif = scanFile(settings.tempPath, imageNo, ".tif");
    // Files an earlier holder of this number left are removed first, so the existence check below
    // reflects only this scan.
    for (const char* suffix : {".tif", ".txt", "_BL.txt"}) QFile::remove(scanFile(settings.tempPath, imageNo, suffix));
    const int32_t result = d.qvscan->FzScanAndRecog(tif, scanFile(settings.tempPath, imageNo, ".txt"));
    const devices::FzReaction reaction = devices::fzReaction(result, false);
    applyReaction(host, state, imageNo, reaction);
    // A silent stop still counts as paper out before the run ends.
    if (reaction.silentStop) state.PaperOutFlag = 1;
    if (reaction.terminateAndStop || reaction.silentStop) abortSilently();

    state.PaperOutFlag = 1;
    host.setImageFile(tif);
    if (!QFile::exists(tif)) {
        msg::plain(QStringLiteral("获取发票图片失败"));
        abortSilently();
    }
    // The scanner type may name its own recognizer; FzReco is used otherwise.
    openNow(host, state, imageNo, tif, type.recognizer.value_or(scanrun::Recognizer::FzReco));
    host.setNextImageNo(imageNo + 1);
    host.notifyActiveWindow();
}

void runZuvudurFeeder(scanloop::ScanHost& host, scanrun::ScanRunState& state, const scanloop::RunSettings& settings,
                      const scannertypes::ScannerType& type, Devices& d) {
    if (!findZuvudurSource(*d.twain, type, true)) {
        msg::plain(kNoScanner);
        abortSilently();
    }
    int32_t result = d.qvscan->FzScannerInit(
        settings.windowHandle,
        devices::fzScannerInitValues(true, settings.bian, settings.brightness, settings.contrast));
    // The guard is set before the init result is tested, so the library is terminated even when
    // init returned one of the two codes below.
    OnExit terminate([&] { d.qvscan->FzTerminate(); });
    if (result == -9 || result == -12) {
        msg::error(QStringLiteral("连接扫描仪"), result == -9 ? QStringLiteral("初始化扫描仪失败,请检查线路是否正常")
                                                              : QStringLiteral("Fzscan文件出错"));
        abortSilently();
    }
    // The loop continues only while the last answer is one of these four codes. The init result
    // seeds the first test, so any other init code scans nothing.
    const auto goesOn = [](int32_t r) { return r == 0 || r == 1 || r == -1 || r == -3; };
    // sheet counts images received, not scan calls: it goes up only when a file came back.
    for (int sheet = 1; goesOn(result);) {
        const int imageNo = takeImageNo(host, state);
        host.showProgress(sheetText(sheet));
        if (sheet >= 11) host.serveEvents();
        const QString tif = scanFile(settings.tempPath, imageNo, ".tif");
        // A number given back by a sheet without an image is taken again: what the library
        // leaves now is the only answer for it.
        for (const char* suffix : {".tif", ".txt", "_BL.txt"})
            QFile::remove(scanFile(settings.tempPath, imageNo, suffix));
        result = d.qvscan->FzScanAndRecog(tif, scanFile(settings.tempPath, imageNo, ".txt"));
        const devices::FzReaction reaction = devices::fzReaction(result, true);
        state.PaperOutFlag = 1;
        // With an image the page opens and the host's number advances. Without one the number
        // stays, and the next pass reuses it.
        if (QFile::exists(tif)) {
            applyReaction(host, state, imageNo, reaction);
            host.setImageFile(tif);
            openNow(host, state, imageNo, tif, scanrun::Recognizer::FzReco);
            host.setNextImageNo(imageNo + 1);
            ++sheet;
            host.notifyActiveWindow();
        } else {
            // No sheet, no window: what its window would have said is said now, and the number
            // goes to the next sheet that brings an image.
            state.clearSheetMessage(imageNo);
            if (reaction.abortFlag) state.ScanAbortFlag = 1;
            if (!reaction.messageBox.isEmpty()) msg::bare(QStringLiteral("发票扫描"), reaction.messageBox);
            if (!reaction.pageMessage.isEmpty()) msg::plain(reaction.pageMessage);
            host.notifyActiveWindow();
        }
        // The count is sheet - 1, the images received so far: after three images sheet is 4 and 3
        // is shown.
        if (reaction.countMessage) {
            msg::bare(QStringLiteral("扫描识别"), countText(sheet - 1));
            host.showProgress(countText(sheet - 1) + QStringLiteral("..."));
            if (sheet >= 11) host.serveEvents();
        }
    }
}

// --- ScanCtrl ------------------------------------------------------------------------------------

// How many times in a row the scanner may ask to be called again before the run gives up.
constexpr int kBusyRetries = 3;

// The number is read from the host directly, and its message slot is cleared only once Scan
// answered OK.
void runScanCtrl(scanloop::ScanHost& host, scanrun::ScanRunState& state, const scanloop::RunSettings& settings,
                 Devices& d) {
    // The library keeps its scanner between calls, also past a run that an error ended: the family
    // holds SANE until another family claims it or the program ends.
    sanesession::hold(scannertypes::Family::ScanCtrl, [library = std::weak_ptr<devices::ScanCtrlDevice>(d.scanCtrl)] {
        // The weak pointer lets the hold outlive the device object: once the Devices set no longer
        // owns it, releasing does nothing.
        if (const std::shared_ptr<devices::ScanCtrlDevice> held = library.lock()) held->ReleaseScanner();
    });
    // A busy answer from the init also enters the loop.
    int32_t result = d.scanCtrl->InitScanner();
    if (result == SCANCTRL_FAILED) {
        msg::error(QStringLiteral("连接扫描仪"), QStringLiteral("初始化扫描仪失败,请检查线路是否正常"));
        abortSilently();
    }
    int busy = 0;
    // sheet advances only after a scanned page; busy retries stay on the same sheet and number.
    for (int sheet = 1; result == SCANCTRL_BUSY || result == SCANCTRL_OK;) {
        const int imageNo = host.nextImageNo();
        host.showProgress(sheetText(sheet));
        if (sheet >= 11) host.serveEvents();
        const QString bmp = scanFile(settings.tempPath, imageNo, ".bmp");
        result = d.scanCtrl->Scan(bmp);
        if (result == SCANCTRL_BUSY) {
            // busy counts busy answers in a row and resets on any other answer. Answers one to
            // three retry; the fourth shows a failure message and ends the run by returning, not
            // by a silent abort.
            if (++busy > kBusyRetries) {
                msg::bare(QStringLiteral("发票扫描"), QStringLiteral("执行扫描失败"));
                return;
            }
            continue;
        }
        busy = 0;
        // Any answer other than OK or busy ends the run quietly.
        if (result != SCANCTRL_OK) return;
        state.clearSheetMessage(imageNo);
        state.PaperOutFlag = 1;
        // The window opens on the bitmap whatever Rec returned.
        d.scanCtrl->Rec(bmp, scanFile(settings.tempPath, imageNo, ".txt"));
        host.setImageFile(bmp);
        openNow(host, state, imageNo, bmp, scanrun::Recognizer::FzReco1);
        host.setNextImageNo(imageNo + 1);
        ++sheet;
        host.notifyActiveWindow();
        // OK goes on to the next sheet. Any other answer shows the count, and the loop test then
        // decides whether to go on.
        result = d.scanCtrl->CheckPaper();
        if (result != SCANCTRL_OK) {
            msg::bare(QStringLiteral("扫描识别"), countText(sheet - 1));
            host.showProgress(countText(sheet - 1) + QStringLiteral("..."));
            if (sheet >= 11) host.serveEvents();
        }
    }
}

// --- TWAIN ---------------------------------------------------------------------------------------

QImage prepared(const QImage& page, const devices::PagePreparation& how) {
    // Without grey the page goes out as acquired. Invert and rotate apply only to the greyscale
    // copy, in the order convert, invert, rotate.
    if (!how.grey) return page;
    QImage image = page.convertToFormat(QImage::Format_Grayscale8);
    if (how.invert) image.invertPixels();
    // -90 degrees: counter-clockwise.
    if (how.rotate) image = image.transformed(QTransform().rotate(-90));
    return image;
}

bool saveBmp(const QImage& image, const QString& path) {
    QImage copy = image;
    // 300 dots per inch in dots per metre: 300 / 0.0254 = 11811.02, rounded to 11811. Only the
    // copy carries it, so the caller's image keeps its own resolution.
    const int dotsPerMeter = qRound(300 / 0.0254);
    copy.setDotsPerMeterX(dotsPerMeter);
    copy.setDotsPerMeterY(dotsPerMeter);
    return copy.save(path, "BMP");
}

void runTwain(scanloop::ScanHost& host, scanrun::ScanRunState& state, const scanloop::RunSettings& settings,
              const scannertypes::ScannerType& type, Devices& d) {
    devices::TwainAcquisition& twain = *d.twain;
    // However the run ends, the source manager is closed with it.
    // The windows already open answer the operator while the device works.
    twain.setIdle([&] { host.serveEvents(); });
    // The guard also clears the idle callback before closing, so serveEvents no longer runs once
    // the session is over. It hides the scan panel on every way out.
    OnExit closeSession([&] {
        twain.setIdle({});
        twain.close();
        host.hideScanPanel();
    });
    // The mode gives the TWAIN group (flatbed, feeder or picture) and its black-and-white and
    // frame settings for this adfMode.
    const scannertypes::TwainMode& mode = scannertypes::twainMode(type, settings.adfMode);
    // A type marked defaultSource skips the name search; otherwise adfMode 1 counts as feeder when
    // names are matched.
    if (type.defaultSource) {
        twain.selectDefaultSource();
    } else {
        const std::optional<int> found = devices::lastMatch(twain.sourceNames(), [&](const QString& name) {
            return scannertypes::sourceMatches(type, settings.adfMode == 1, name);
        });
        if (!found) {
            msg::plain(kNoScanner);
            abortSilently();
        }
        twain.selectSource(*found);
    }
    // bian 1 chooses the bordered frame, any other value the borderless one.
    twain.setSettings(devices::twainSettings(
        mode.blackWhite, settings.bian == 1 ? mode.frameBordered : mode.frameBorderless, settings.adfMode,
        devices::presetValues(settings.scanPara, settings.brightness, settings.threshold, settings.contrast)));

    TwainCounters& counters = twainCounters();
    // Both counters start at 1 for each run and ImageEnIO1AcquireBitmap advances them per page, so
    // a total is a counter minus one.
    counters.TwainPageCount = 1;
    counters.TwainSheetNo = 1;
    int sheet = 1;
    const auto sheetNoText = [&] {
        return QStringLiteral("正在扫描第 ") + QString::number(counters.TwainSheetNo) + QStringLiteral(" 张...");
    };
    // Default-source and feeder runs show the TWAIN sheet counter; the others show the plain sheet
    // text.
    if (type.defaultSource || mode.group == scannertypes::TwainGroup::Feeder) {
        host.showProgress(sheetNoText());
    } else {
        host.showProgress(sheetText(sheet));
    }

    // Every image the source delivers goes through ImageEnIO1AcquireBitmap during acquire; the
    // callback always returns true.
    const devices::AcquireResult result = twain.acquire([&](const QImage& page) {
        ImageEnIO1AcquireBitmap(host, state, settings, page);
        return true;
    });
    // An open failure and any other unsuccessful end both tell the operator and abort silently;
    // the guard still closes the session.
    if (result.end == devices::AcquireResult::End::OpenFailed) {
        msg::error(settings.mainCaption, QStringLiteral("扫描仪初始化失败"));
        abortSilently();
    }
    if (!result.succeeded()) {
        // The pages before the fault stand with their numbers; the next run goes on after them.
        msg::error(settings.mainCaption, result.errorText);
        host.notifyActiveWindow();
        abortSilently();
    }
    // The closing text depends on the case. A default source reports the acquisition's page count,
    // and flatbed shows the next sheet (sheet becomes 2). Feeder reports TwainSheetNo - 1: after
    // three pages the counter is 4 and 3 is shown.
    if (type.defaultSource) {
        host.showProgress(QStringLiteral("共扫描") + QString::number(result.pages) + QStringLiteral(" 张"));
    } else if (mode.group == scannertypes::TwainGroup::Flatbed) {
        ++sheet;
        host.showProgress(sheetText(sheet));
    } else {
        host.showProgress(QStringLiteral("共扫描") + QString::number(counters.TwainSheetNo - 1) +
                          QStringLiteral(" 张"));
    }
    host.notifyActiveWindow();
}

}  // namespace

// Replaces the whole set; devicesFor later fills in only the members still empty, so installed
// ones are kept.
void setDevices(Devices devices) {
    installedDevices() = std::move(devices);
}

// One set for the process, shared by every runner, by the picture recognition of waiting pages and
// by SelectFzSource.
Devices& installedDevices() {
    static Devices devices;
    return devices;
}

// Each missing member is created on first use from the program folder. Members already set stay,
// so appPath matters only for the first call that finds a member empty.
Devices& devicesFor(const QString& appPath) {
    Devices& d = installedDevices();
    // A library that is missing answers like a scanner that is not connected.
    if (!d.qvscan) {
        auto library = std::make_shared<devices::QvscanLibrary>();
        library->load(devices::qvscanLibraryPath(appPath));
        d.qvscan = library;
    }
    if (!d.scanCtrl) {
        auto library = std::make_shared<devices::ScanCtrlLibrary>();
        library->load(devices::scanCtrlLibraryPath(appPath));
        d.scanCtrl = library;
    }
    if (!d.twain) d.twain = std::make_shared<devices::SaneAcquisition>(appPath);
    return d;
}

// Feeder or single sheet by the same usesFeeder test the MScan loop uses.
void runZuvudurFamily(const scanloop::RunContext& run) {
    Devices& d = devicesFor(run.settings.appPath);
    if (scannertypes::usesFeeder(run.type, run.settings.adfMode))
        runZuvudurFeeder(run.host, run.state, run.settings, run.type, d);
    else
        runZuvudurSingle(run.host, run.state, run.settings, run.type, d);
}

void runScanCtrlFamily(const scanloop::RunContext& run) {
    runScanCtrl(run.host, run.state, run.settings, devicesFor(run.settings.appPath));
}

void runTwainFamily(const scanloop::RunContext& run) {
    runTwain(run.host, run.state, run.settings, run.type, devicesFor(run.settings.appPath));
}

// runTwain resets these counters and ImageEnIO1AcquireBitmap advances them; they live for the
// process.
TwainCounters& twainCounters() {
    static TwainCounters counters;
    return counters;
}

// Handles one image from a TWAIN acquisition, the pre-scan's included. The number is taken first,
// and every group advances the host's number at the end, even when the saved image turned out
// missing.
void ImageEnIO1AcquireBitmap(scanloop::ScanHost& host, scanrun::ScanRunState& state,
                             const scanloop::RunSettings& settings, const QImage& page) {
    // The pre-scan's pages are looked at by the operator only.
    if (host.preScanFlag() == 1) return;
    TwainCounters& counters = twainCounters();
    // The mode is looked up again from settings.scanType, since the callback receives no scanner
    // type.
    const scannertypes::TwainMode& mode =
        scannertypes::twainMode(scannertypes::traitsOf(settings.scanType), settings.adfMode);
    const int imageNo = takeImageNo(host, state);
    // Every group but Picture is converted to greyscale with the mode's rotate and invert; the
    // Picture group saves the page as it came.
    const devices::PagePreparation how{mode.group != scannertypes::TwainGroup::Picture, mode.rotate, mode.invert};
    const auto openUnderTenWindowRule = [&](const QString& bmp) {
        // Saving a page and recognizing it are the two long steps of a page: the windows already
        // open get a turn between them.
        host.serveEvents();
        state.PaperOutFlag = 1;
        host.setImageFile(bmp);
        // setImageFile comes before the check, so the host is pointed at the path even when no
        // file exists there.
        if (!QFile::exists(bmp)) {
            // The page keeps its number; there is no image to review.
            msg::plain(QStringLiteral("没有获取到发票图像"));
            return;
        }
        // Under TenWindows a page past the open-window limit waits, with RecoScanOther recorded
        // for it.
        scanloop::openPage(host, state, imageNo, bmp, scanrun::Recognizer::RecoScanOther,
                           scanrun::WindowRule::TenWindows);
    };

    switch (mode.group) {
        case scannertypes::TwainGroup::Flatbed: {
            // Both old files of the number are removed first, so an earlier holder's image cannot
            // open for this page.
            const QString bmp = scanFile(settings.tempPath, imageNo, ".bmp");
            QFile::remove(bmp);
            QFile::remove(scanFile(settings.tempPath, imageNo, ".tif"));
            saveBmp(prepared(page, how), bmp);
            openUnderTenWindowRule(bmp);
            ++counters.TwainPageCount;
            host.setNextImageNo(imageNo + 1);
            break;
        }
        case scannertypes::TwainGroup::Feeder: {
            // Feeder pages take the qv prefix instead of scan.
            const QString bmp = settings.tempPath + QStringLiteral("qv") + scannertypes::imageNumberText(imageNo) +
                                QStringLiteral(".bmp");
            QFile::remove(bmp);
            saveBmp(prepared(page, how), bmp);
            // The sheet counter goes up before the progress text, which therefore names the next
            // sheet; the page count goes up only after the page was opened.
            ++counters.TwainSheetNo;
            host.showProgress(QStringLiteral("正在扫描第 ") + QString::number(counters.TwainSheetNo) +
                              QStringLiteral(" 张..."));
            openUnderTenWindowRule(bmp);
            host.setNextImageNo(imageNo + 1);
            ++counters.TwainPageCount;
            break;
        }
        case scannertypes::TwainGroup::Picture: {
            const QString bmp = scanFile(settings.tempPath, imageNo, ".bmp");
            const QString tif = scanFile(settings.tempPath, imageNo, ".tif");
            saveBmp(page, bmp);
            // TwainPageCount starts at 1, so pages 1 to 10 are recognized and opened now. From the
            // eleventh, the last argument of pageWaits marks the page for recognition first.
            // openWaitingPages then runs recognizeWaitingPicture on it before its window opens.
            if (counters.TwainPageCount < 11) {
                devicesFor(settings.appPath)
                    .qvscan->FzPictureRecog(bmp, tif, scanFile(settings.tempPath, imageNo, ".txt"));
                host.showProgress(sheetText(counters.TwainPageCount));
                state.PaperOutFlag = 1;
                host.setImageFile(tif);
                // Opened under EveryPage, so these pages never wait; the counter above decides the
                // waiting instead.
                openNow(host, state, imageNo, tif, scanrun::Recognizer::FzReco);
            } else {
                // Past the tenth page of the acquisition the page waits for a window to close.
                state.pageWaits(imageNo, tif, scanrun::Recognizer::FzReco, true);
            }
            ++counters.TwainPageCount;
            host.setNextImageNo(imageNo + 1);
            break;
        }
    }
}

// Recognizes a waiting Picture page's saved bitmap into its tif and text files, by the same file
// names. It uses installedDevices rather than devicesFor, so it does nothing when no picture
// library is set.
void recognizeWaitingPicture(const QString& tempPath, int imageNo) {
    Devices& d = installedDevices();
    if (!d.qvscan) return;
    d.qvscan->FzPictureRecog(scanFile(tempPath, imageNo, ".bmp"), scanFile(tempPath, imageNo, ".tif"),
                             scanFile(tempPath, imageNo, ".txt"));
}

// Acquires through the default source with the source's own dialog, after any other SANE holder
// lets go. Pages pass through ImageEnIO1AcquireBitmap, which drops them while the host's pre-scan
// flag is 1. Only an open failure is reported, and nothing aborts.
void preScan(scanloop::ScanHost& host, scanrun::ScanRunState& state, const scanloop::RunSettings& settings) {
    sanesession::claim(scannertypes::Family::Twain);
    devices::TwainAcquisition& twain = *devicesFor(settings.appPath).twain;
    OnExit closeSession([&] { twain.close(); });
    twain.selectDefaultSource();
    devices::AcquireSettings s;
    s.showSourceDialog = true;
    twain.setSettings(s);
    const devices::AcquireResult result = twain.acquire([&](const QImage& page) {
        ImageEnIO1AcquireBitmap(host, state, settings, page);
        return true;
    });
    if (result.end == devices::AcquireResult::End::OpenFailed)
        msg::error(settings.mainCaption, QStringLiteral("扫描仪初始化失败"));
}

// Opens the picture library's source selection only when the library is already in the device set;
// it is never loaded here.
void SelectFzSource(uintptr_t windowHandle) {
    if (Devices& d = installedDevices(); d.qvscan) d.qvscan->FzSelectSource(windowHandle);
}

}  // namespace scanpaths
