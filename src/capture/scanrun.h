#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

// The frame every scan run shares: which path serves a scanner type code, how pages are named,
// the per-page messages and flags the review windows read, and the rule that keeps at most ten
// review windows open while later pages wait their turn. Nothing here touches widgets or devices.
namespace scanrun {

// How a scanner type acquires its sheets.
enum class ScanPath {
    MScan,         // "0": MScan.dll, one sheet per press
    MScanV3,       // "1" to "4": MScanV3.dll, single sheet or feeder
    Zuvudur,       // "5", "6", "8": Qvscan.dll
    TwainFeeder,   // "7", "12", "17", "18": TWAIN, feeder group
    TwainPicture,  // "9": TWAIN with Qvscan.dll picture recognition
    ScanCtrl,      // "10": ScanCtrl.dll loop
    TwainFlatbed,  // "11", "13" to "16", "19": TWAIN, flatbed group
    TwainByMode,   // "20" to "23": flatbed or feeder group by AdfMode
    AW500,         // "24": HongGuang scanreco.dll
    Epson,         // "25": EPTwain.dll
};

// When a page gets its review window.
enum class WindowRule {
    TenWindows,  // at most ten open; later pages wait for a close
    TenPerRun,   // at most ten windows per run; the rest never open by themselves
    EveryPage,   // every page opens at once
};

// Which recognition a window opened later for a waiting page runs.
enum class Recognizer {
    RecoScan,
    RecoScanDll1,
    RecoScanOther,
    FzReco,
    FzReco1,
};

struct ScannerType {
    QString code;
    ScanPath path;
    WindowRule rule;
};

// The entry of a scanner type code; none for a code that no path serves (such a run scans nothing).
std::optional<ScannerType> scannerType(const QString& code);

// True for the paths this program drives today (the MScan and MScanV3 families); the others are
// known to the table but report that they are not available yet.
bool pathAvailable(ScanPath path);

// The four-digit image number ("0007"); numbers above 9999 keep all their digits.
QString imageNumberText(int imageNo);
// The image number at the end of a review window's name ("frm_scan0013" -> 13, "frm_scan10000" ->
// 10000); none when the last four characters are not a number (a window still named "frm_scan").
std::optional<int> imageNumberOfName(const QString& windowName);
// "frm_scan" + the four-digit number.
QString reviewWindowName(int imageNo);

// The page image a path writes for that image number (tempPath ends in '/').
QString pageImagePath(const QString& tempPath, const QString& scanType, int imageNo, int adfMode);

// The scan-run state that lives as long as the program: per-page messages, the flags the review
// windows read on activation, and the state of every numbered page under the ten-window rule.
class ScanRunState {
public:
    enum class PageState {
        Open,     // its review window exists
        Waiting,  // numbered, image in the temporary folder, no window yet
        Done,     // its window closed (stored or left), or it could not be opened
    };
    struct Page {
        PageState state = PageState::Waiting;
        QString imagePath;
        Recognizer recognizer = Recognizer::RecoScan;
    };

    static constexpr int maxOpenWindows = 10;

    // A device or recognition message per image number, shown when that page's window is
    // activated; kept for any image number.
    QString sheetMessage(int imageNo) const { return m_sheetMessages.value(imageNo); }
    void setSheetMessage(int imageNo, const QString& text);
    void clearSheetMessage(int imageNo) { m_sheetMessages.remove(imageNo); }

    int PaperOutFlag = 0;
    int ScanAbortFlag = 0;
    QString PendingImageNo;

    // Ten-window rule. A new page may open its window now when fewer than ten pages are open and
    // no earlier page waits (pages open in their order).
    bool mayOpenNow() const;
    void pageOpened(int imageNo, const QString& imagePath, Recognizer recognizer);
    void pageWaits(int imageNo, const QString& imagePath, Recognizer recognizer);
    // The window of a page could not be created: nothing will open it again.
    void pageFailed(int imageNo);
    // A review window closed. Its page is done; returns the waiting page to open in its place: the
    // page ten numbers on when it waits, else the lowest waiting page; none when nothing waits or
    // ten windows are still open.
    std::optional<int> pageClosed(int imageNo);
    std::optional<Page> page(int imageNo) const;
    int openCount() const { return m_openCount; }
    int waitingCount() const { return m_waitingCount; }

    // Back to the state of the program's start.
    void reset();

private:
    void setState(int imageNo, PageState state);

    QHash<int, QString> m_sheetMessages;
    QMap<int, Page> m_pages;
    int m_openCount = 0;
    int m_waitingCount = 0;
};

// The program's one scan-run state.
ScanRunState& scanRunState();

}  // namespace scanrun
