#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <optional>
#include <set>

#include "scannertypes.h"

// The frame every scan run shares: how review windows are named, the per-page messages and flags the
// review windows read, and the rule that keeps at most ten review windows open while later pages
// wait their turn. Nothing here touches widgets or devices.
namespace scanrun {

// The scanner type table's names, as the scan run and its windows use them.
using scannertypes::imageNumberText;
using scannertypes::Recognizer;
using scannertypes::WindowRule;

// The image number at the end of a review window's name ("frm_scan0013" -> 13, "frm_scan10000" ->
// 10000); none when the last four characters are not a number (a window still named "frm_scan").
std::optional<int> imageNumberOfName(const QString& windowName);
// "frm_scan" + the four-digit number.
QString reviewWindowName(int imageNo);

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
        // A picture page waits unrecognized: the picture recognition runs just before its window
        // opens, whatever scanner type is chosen by then.
        bool recognizePictureFirst = false;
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
    void pageWaits(int imageNo, const QString& imagePath, Recognizer recognizer, bool recognizePictureFirst = false);
    // The window of a page could not be created: nothing will open it again.
    void pageFailed(int imageNo);
    // A review window closed. Its page is done; returns the waiting page to open in its place: the
    // page ten numbers on when it waits, else the lowest waiting page; none when nothing waits or
    // ten windows are still open.
    std::optional<int> pageClosed(int imageNo);
    // The lowest waiting page while fewer than ten windows are open; none otherwise.
    std::optional<int> firstWaitingPage() const;
    std::optional<Page> page(int imageNo) const;
    int openCount() const { return m_openCount; }
    int waitingCount() const { return static_cast<int>(m_waiting.size()); }

    // Back to the state of the program's start.
    void reset();

private:
    void setState(int imageNo, PageState state);

    QHash<int, QString> m_sheetMessages;
    QMap<int, Page> m_pages;
    // The waiting pages' numbers in their order: the next to open is found without a walk over
    // every page the program numbered.
    std::set<int> m_waiting;
    int m_openCount = 0;
};

// The program's one scan-run state.
ScanRunState& scanRunState();

}  // namespace scanrun
