#pragma once

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The scanner type codes the settings can hold ("0" to "25") and everything the program does
// differently for each of them. A rule that depends on the configured scanner asks this table; no
// other code compares type codes.
namespace scannertypes {

// How a scanner type acquires its sheets.
enum class ScanPath {
    None,          // a code no path serves: a run scans nothing
    MScan,         // "0": MScan.dll, one sheet per press
    MScanV3,       // "1" to "4": MScanV3.dll, single sheet or feeder
    Zuvudur,       // "5", "6", "8": Qvscan.dll
    TwainFeeder,   // "7", "12", "17", "18": TWAIN, feeder group
    TwainPicture,  // "9": TWAIN with Qvscan.dll picture recognition
    ScanCtrl,      // "10": ScanCtrl.dll loop
    TwainFlatbed,  // "11", "13" to "16", "19": TWAIN, flatbed group
    TwainByMode,   // "20" to "23": flatbed or feeder group by the scan mode
    AW500,         // "24": HongGuang scanreco.dll
    Epson,         // "25": EPTwain.dll
};

// The runner a scanner type goes through: one per library or acquisition, shared by its types.
enum class Family {
    None,      // a code no runner serves
    MScan,     // MScan.dll
    MScanV3,   // MScanV3.dll
    Zuvudur,   // Qvscan.dll
    ScanCtrl,  // ScanCtrl.dll
    Twain,     // the TWAIN acquisition
    AW500,     // HongGuang scanreco.dll
    Epson,     // EPTwain.dll with EPTax1.dll
};

// When a page gets its review window.
enum class WindowRule {
    TenWindows,  // at most ten open; later pages wait for a close
    TenPerRun,   // at most ten windows per run; the rest never open by themselves
    EveryPage,   // every page opens at once
};

// Which recognition fills a review window.
enum class Recognizer {
    RecoScan,
    RecoScanDll1,
    RecoScanOther,
    FzReco,
    FzReco1,
};

// Whether a press of the scan button takes sheets through the document feeder.
enum class Feeder {
    Never,             // one sheet per press, whatever the scan mode says
    InContinuousMode,  // the feeder when the scan mode is continuous, else one sheet
    Always,            // until the feeder is empty
};

// What status panel 5 shows while the sheets go through.
enum class Progress {
    None,              // nothing at all
    EachSheet,         // "正在扫描第n张..." before each sheet
    EachSheetAndNext,  // the same, and the next sheet's number as soon as a sheet is in
};

// The page image of a numbered page in the temporary folder T.
enum class PageImage {
    QvBmp,                // T + "qv" + NNNN + ".bmp"
    ScanTif,              // T + "scan" + NNNN + ".tif"
    ScanBmp,              // T + "scan" + NNNN + ".bmp"
    ScanBmpOrQvBmp,       // "scan" .bmp in single-sheet mode, "qv" .bmp through the feeder
    QvScanTempFolderTif,  // T + "qvScanTempFile/qv" + NNNN + ".tif"
    NamedByLibrary,       // the library names its pages itself
};

// The files of numbered pages removed at exit (the folder qvScanTempFile goes whole anyway).
enum class ExitFiles {
    QvBmp,                // T + "qv" + NNNN + ".bmp"
    ScanFiles,            // the "scan" .bmp, .tif, .txt and _BL.txt, and AppPath + "imagescan" + NNNN + ".tif"
    QvScanTempFolderBmp,  // T + "qvScanTempFile/qv" + NNNN + ".bmp"
};

// How a stored invoice's page image is archived in the image folder.
enum class ArchiveKind {
    CopyTif,  // copied unchanged as .tif
    MonoBmp,  // written anew as a black-and-white .bmp
    CopyBmp,  // copied unchanged as .bmp
};

// Where the "other" recognizer takes the page it hands to the library.
enum class OtherRecognizerPage {
    None,            // nothing is handed over: the operator is told the transfer failed
    RotatedFScan,    // AppPath + "FScan.bmp", turned by 270 degrees
    PageImageOfRun,  // the page image as the run named it
};

// The group a TWAIN page is handled in.
enum class TwainGroup {
    Flatbed,  // "scan" + NNNN + ".bmp", 8-bit grey, under the ten-window rule
    Feeder,   // "qv" + NNNN + ".bmp", 8-bit grey, under the ten-window rule
    Picture,  // saved as delivered and recognized by Qvscan, ten windows per acquisition
};

// What a TWAIN type does in one scan mode.
struct TwainMode {
    TwainGroup group = TwainGroup::Picture;
    bool blackWhite = false;  // ICAP_PIXELTYPE 0; else 1 (grey)
    // The acquire frame in inches (left, top, right, bottom) for a bordered and a borderless invoice.
    QRectF frameBordered;
    QRectF frameBorderless;
    bool rotate = false;  // the saved page is turned by -90 degrees before recognition
    bool invert = false;  // the saved page is inverted before recognition
};

// The message for a connected model the type does not take.
struct ModelMessage {
    QString caption;
    QString text;
};

struct ScannerType {
    int code = -1;
    // The settings list's row for it; empty for a code that has no row.
    QString model;
    ScanPath path = ScanPath::None;
    Family family = Family::None;
    Feeder feeder = Feeder::Never;
    Progress progress = Progress::EachSheet;
    // The end of paper is reported with the count of sheets; false: the run ends without a word.
    bool paperOutTold = true;
    // A scan call that fails releases the scanner before the run stops.
    bool endScanAfterFailedCall = false;
    WindowRule rule = WindowRule::TenWindows;
    // The recognition its review windows run; none when the library's own record fills them. The
    // connected model may choose another one (types "1" to "4").
    std::optional<Recognizer> recognizer;
    PageImage pageImage = PageImage::QvBmp;
    ExitFiles exitFiles = ExitFiles::QvBmp;
    // Closing a review window counts the close and hands on the page ten numbers further when that
    // page waits. False for the types that open every page at once: their closes are not counted,
    // yet a freed window still takes the lowest page left waiting by a run of another type.
    bool closeCountsAndHandsOn = true;
    // The name a waiting page is remembered under when its window opens: "qv" + NNNN, or NNNN alone.
    bool waitingPageBareNumber = false;
    ArchiveKind archive = ArchiveKind::CopyBmp;
    OtherRecognizerPage otherRecognizerPage = OtherRecognizerPage::None;
    // The TWAIN sources the type looks for: product names compared whole, or by their first
    // sourcePrefixLength characters when that is above 0. The Zuvudur types look for sourceNames in
    // single-sheet mode and feederSourceNames through the feeder. defaultSource: the source
    // manager's default source, no name.
    QStringList sourceNames;
    QStringList feederSourceNames;
    int sourcePrefixLength = 0;
    bool defaultSource = false;
    // The TWAIN types in single-sheet and in continuous mode.
    TwainMode twainSingle;
    TwainMode twainFeeder;
    // The MScan families: the model codes the type takes, and what the operator is told about some
    // it does not take (the others end the run without a word).
    QList<int> acceptedModels;
    QMap<int, ModelMessage> wrongModelMessages;
    // MScanV3: the threshold of the unclear-invoice preset, and whether the scan area follows the
    // scan mode and the invoice kind (else the single-sheet area whatever the mode).
    int unclearThreshold = 160;
    bool areaByScanMode = false;
    // The settings window's driver choice and pre-scan buttons.
    bool driverButtons = false;
    // The scan mode the settings window sets: when the operator picks the row, and when it loads
    // with this code stored (otherwise it shows the main window's scan mode).
    bool singleSheetWhenChosen = false;
    bool singleSheetOnLoad = false;
};

// Every known type, in code order.
const QVector<ScannerType>& all();
// The entry of a plain code ("7"; not "07" or " 7"); none for a code no path serves.
std::optional<ScannerType> find(const QString& code);
std::optional<ScannerType> find(int code);
// The entry of a code, or the traits of an unknown code: no path, and the defaults above.
const ScannerType& traitsOf(const QString& code);
const ScannerType& traitsOf(int code);

// The type's TWAIN handling in the scan mode.
const TwainMode& twainMode(const ScannerType& type, int adfMode);
// True when a TWAIN source of that product name is one the type looks for (feeder: the Zuvudur
// types' continuous-mode names).
bool sourceMatches(const ScannerType& type, bool feeder, const QString& productName);

// The MScan families: whether the type takes the connected model, and what the operator is told
// about one it does not take (none: the run ends without a word).
bool takesModel(const ScannerType& type, int modelCode);
std::optional<ModelMessage> wrongModelMessage(const ScannerType& type, int modelCode);

// True when this press of the scan button goes through the document feeder.
bool usesFeeder(const ScannerType& type, int adfMode);
// The MScan and MScanV3 types, whose scanner is released at exit.
bool isSheetScannerPath(ScanPath path);
// The family of a path.
Family familyOf(ScanPath path);

// The four-digit image number ("0007"); numbers above 9999 keep all their digits.
QString imageNumberText(int imageNo);
// The page image a path writes for that image number (tempPath ends in '/'); empty when the library
// names it.
QString pageImagePath(const QString& tempPath, const QString& scanType, int imageNo, int adfMode);
// The name a waiting page is remembered under when its window opens.
QString waitingPageName(const QString& scanType, int imageNo);

}  // namespace scannertypes
