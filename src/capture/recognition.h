#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>

#include "recognizedpage.h"
#include "scannerlibrary.h"
#include "scanreco.h"

// The recognition adapters of the review window (Tfrm_scan): they turn a scanned page into its
// recognized page, through one of the scanreco variants or from the result files the Zuvudur and
// ScanCtrl libraries leave in the temporary folder. GUI-free: the window hands in its state and a
// host for the two things only it can do, then shows the page that comes back.
namespace capture {

// What the review window keeps beside its controls that the adapters read and write.
struct ReviewPageState {
    QString windowName;      // "frm_scan" + NNNN ("frm_scan" until the scan path names it)
    QString scanImageFile;   // ScanImageFile
    int recoRunDone = 0;     // RecoRunDone
    int imageShowCount = 0;  // ImageShowCount
    int pageRecognized = 0;  // PageRecognized
    QString pageMessage;     // the page's message stored by a run (shown on activation)
    RecognizedPage page;
};

// The window's side of a recognition.
class RecognitionHost {
public:
    virtual ~RecognitionHost() = default;
    // OCRImage.Image := path, then TImgEdit.DisplayImage. May throw; the adapter then ends
    // without setting its flags.
    virtual void displayImage(const QString& path) = 0;
    // The main window's per-page message table (SheetMessages) at the page's image number.
    virtual void storeSheetMessage(int imageNo, const QString& text) = 0;
};

struct RecognitionContext {
    QString appPath;   // program folder, trailing '/'
    QString tempPath;  // the run's temporary folder, trailing '/'
    QString scanType;  // ScanType of the login context
    int adfMode = 1;   // the main window's AdfMode
    QDate today;
    devices::ScanRecoLibraries* libraries = nullptr;  // nullptr: the program run's

    // AppPath, TempPath and ScanType of DataModule1, today from Clock.
    static RecognitionContext fromDataModule(int adfMode);
};

enum class RecoResult {
    Done,     // the window shows the page (a stored page message included)
    Aborted,  // the operator has been told; the window ends its step with a silent abort
};

// Show-and-recognize wrappers: only while the image has not been shown, show it and run the
// variant once (ZJMain, dll1, other). Aborted leaves RecoRunDone and ImageShowCount unchanged.
RecoResult RecoScan(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context);
RecoResult RecoScanDll1(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context);
RecoResult RecoScanOther(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context);

// One run of the ZJMain or dll1 variant over ScanImageFile (BitBtn1Click, RecoImageDll1).
RecoResult RecoImage(ReviewPageState& state, const RecognitionContext& context, RecognitionHost& host,
                     devices::RecoVariant variant);
// One run of the other variant over the page copied to AppPath + "temScan.bmp".
RecoResult RecoTemScan(ReviewPageState& state, const RecognitionContext& context, RecognitionHost& host);

// Readers of the result files: layout A (Zuvudur, with its doubt file) and layout B (ScanCtrl).
// False when nothing was filled.
bool FzReco(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context);
bool FzReco1(ReviewPageState& state, RecognitionHost& host, const RecognitionContext& context);

// --- the rules the adapters share -----------------------------------------------------------------

// The four cipher lines of a cipher text by its length: up to 84 characters four lines of 21, up
// to 108 four of 27, longer four of 28.
std::array<QString, 4> cutCipher(const QString& cipher);
// The image number in the last four characters of a review window's name.
std::optional<int> pageNumberOf(const QString& windowName);
// Fills the page from a record as every one-page run does (cipher, code, number, date by the year
// rule, ids, amount and tax).
void fillFromRecord(RecognizedPage& page, const TFpPageRecord& record, const QDate& today);
// A text field of a record: up to its first zero byte or its full width, GBK.
QString recordText(const char* field, size_t width);
// The page message of a FpScanNewPage result; empty when the page was recognized.
QString recognitionFailureText(int32_t result);

}  // namespace capture
