/*
 * Keeps the bookkeeping of a scan run. Review window names are built from image numbers and parsed
 * back into them. Each numbered page moves between open, waiting and done only through setState,
 * which alone keeps the open count and the ordered waiting set in step. Callers report that a page
 * opened, waits or failed, and when a window closes, pageClosed picks the waiting page that takes
 * its place. The whole state is one function-local static instance, and reset replaces it with a
 * fresh one.
 */
#include "scanrun.h"

namespace scanrun {

std::optional<int> imageNumberOfName(const QString& windowName) {
    // All the digits at the end: past 9999 a page's name carries five and more, and its last four
    // alone would name another page.
    qsizetype start = windowName.size();
    // Walks back over the trailing digits. For "frm_scan0013" the walk stops after the "n", which
    // leaves four digits.
    while (start > 0 && windowName.at(start - 1) >= QLatin1Char('0') && windowName.at(start - 1) <= QLatin1Char('9'))
        --start;
    const qsizetype digits = windowName.size() - start;
    // A bare "frm_scan" (no digits) or a run of more than nine digits gives none; nine digits
    // always fit in an int, so toInt cannot overflow.
    if (digits < 4 || digits > 9) return std::nullopt;
    return windowName.mid(start).toInt();
}

QString reviewWindowName(int imageNo) {
    return QStringLiteral("frm_scan") + imageNumberText(imageNo);
}

void ScanRunState::setSheetMessage(int imageNo, const QString& text) {
    // An empty text removes the entry, so a cleared message reads the same as the empty default of
    // sheetMessage.
    if (text.isEmpty())
        m_sheetMessages.remove(imageNo);
    else
        m_sheetMessages.insert(imageNo, text);
}

bool ScanRunState::mayOpenNow() const {
    return m_openCount < maxOpenWindows && m_waiting.empty();
}

void ScanRunState::setState(int imageNo, PageState state) {
    auto it = m_pages.find(imageNo);
    // A page seen for the first time starts as Done, so the transition below neither lowers the
    // open count nor touches the waiting set for it.
    if (it == m_pages.end()) it = m_pages.insert(imageNo, Page{PageState::Done, QString(), Recognizer::RecoScan});
    const PageState before = it->state;
    // The counter and the set change only on a transition: leaving Open or Waiting takes back that
    // state's share before the new state adds its own, so setting the same state twice counts it
    // once.
    if (before == PageState::Open) --m_openCount;
    if (before == PageState::Waiting) m_waiting.erase(imageNo);
    it->state = state;
    if (state == PageState::Open) ++m_openCount;
    if (state == PageState::Waiting) m_waiting.insert(imageNo);
}

void ScanRunState::pageOpened(int imageNo, const QString& imagePath, Recognizer recognizer) {
    setState(imageNo, PageState::Open);
    m_pages[imageNo].imagePath = imagePath;
    m_pages[imageNo].recognizer = recognizer;
    m_pages[imageNo].recognizePictureFirst = false;
}

void ScanRunState::pageWaits(int imageNo, const QString& imagePath, Recognizer recognizer, bool recognizePictureFirst) {
    setState(imageNo, PageState::Waiting);
    m_pages[imageNo].imagePath = imagePath;
    m_pages[imageNo].recognizer = recognizer;
    m_pages[imageNo].recognizePictureFirst = recognizePictureFirst;
}

void ScanRunState::pageFailed(int imageNo) {
    setState(imageNo, PageState::Done);
}

std::optional<int> ScanRunState::pageClosed(int imageNo) {
    // An unknown number is not inserted here, so closing a window with no tracked page leaves the
    // counts as they were.
    if (m_pages.contains(imageNo)) setState(imageNo, PageState::Done);
    if (m_waiting.empty() || m_openCount >= maxOpenWindows) return std::nullopt;
    const auto tenOn = m_pages.constFind(imageNo + 10);
    // Example: when page 3 closes while pages 5 and 13 wait, page 13 opens, not the lower page 5.
    if (tenOn != m_pages.constEnd() && tenOn->state == PageState::Waiting) return imageNo + 10;
    return firstWaitingPage();
}

std::optional<int> ScanRunState::firstWaitingPage() const {
    if (m_waiting.empty() || m_openCount >= maxOpenWindows) return std::nullopt;
    // std::set keeps its numbers in ascending order, so begin is the lowest waiting page.
    return *m_waiting.begin();
}

std::optional<ScanRunState::Page> ScanRunState::page(int imageNo) const {
    const auto it = m_pages.constFind(imageNo);
    if (it == m_pages.constEnd()) return std::nullopt;
    return *it;
}

// Assigning a default-built state clears the messages, the flags, the pages, the waiting set and
// the open count together.
void ScanRunState::reset() {
    *this = ScanRunState();
}

ScanRunState& scanRunState() {
    static ScanRunState state;
    return state;
}

}  // namespace scanrun
