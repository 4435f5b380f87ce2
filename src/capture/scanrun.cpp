#include "scanrun.h"

namespace scanrun {

std::optional<ScannerType> scannerType(const QString& code) {
    bool ok = false;
    const int n = code.toInt(&ok);
    // Only the plain codes of the settings ("7", not "07" or " 7").
    if (!ok || code != QString::number(n)) return std::nullopt;
    switch (n) {
        case 0:
            return ScannerType{code, ScanPath::MScan, WindowRule::TenWindows};
        case 1:
        case 2:
        case 3:
        case 4:
            return ScannerType{code, ScanPath::MScanV3, WindowRule::TenWindows};
        case 5:
        case 6:
        case 8:
            return ScannerType{code, ScanPath::Zuvudur, WindowRule::EveryPage};
        case 7:
        case 12:
        case 17:
        case 18:
            return ScannerType{code, ScanPath::TwainFeeder, WindowRule::TenWindows};
        case 9:
            return ScannerType{code, ScanPath::TwainPicture, WindowRule::TenPerRun};
        case 10:
            return ScannerType{code, ScanPath::ScanCtrl, WindowRule::EveryPage};
        case 11:
        case 13:
        case 14:
        case 15:
        case 16:
        case 19:
            return ScannerType{code, ScanPath::TwainFlatbed, WindowRule::TenWindows};
        case 20:
        case 21:
        case 22:
        case 23:
            return ScannerType{code, ScanPath::TwainByMode, WindowRule::TenWindows};
        case 24:
            return ScannerType{code, ScanPath::AW500, WindowRule::EveryPage};
        case 25:
            return ScannerType{code, ScanPath::Epson, WindowRule::EveryPage};
        default:
            return std::nullopt;
    }
}

bool pathAvailable(ScanPath path) {
    return path == ScanPath::MScan || path == ScanPath::MScanV3;
}

QString imageNumberText(int imageNo) {
    return QStringLiteral("%1").arg(imageNo, 4, 10, QLatin1Char('0'));
}

std::optional<int> imageNumberOfName(const QString& windowName) {
    // All the digits at the end: past 9999 a page's name carries five and more, and its last four
    // alone would name another page.
    qsizetype start = windowName.size();
    while (start > 0 && windowName.at(start - 1) >= QLatin1Char('0') && windowName.at(start - 1) <= QLatin1Char('9'))
        --start;
    const qsizetype digits = windowName.size() - start;
    if (digits < 4 || digits > 9) return std::nullopt;
    return windowName.mid(start).toInt();
}

QString reviewWindowName(int imageNo) {
    return QStringLiteral("frm_scan") + imageNumberText(imageNo);
}

QString pageImagePath(const QString& tempPath, const QString& scanType, int imageNo, int adfMode) {
    const QString nnnn = imageNumberText(imageNo);
    const QString qvBmp = tempPath + QStringLiteral("qv") + nnnn + QStringLiteral(".bmp");
    const QString scanBmp = tempPath + QStringLiteral("scan") + nnnn + QStringLiteral(".bmp");
    const std::optional<ScannerType> type = scannerType(scanType);
    if (!type) return qvBmp;
    switch (type->path) {
        case ScanPath::MScan:
        case ScanPath::MScanV3:
        case ScanPath::TwainFeeder:
            return qvBmp;
        case ScanPath::Zuvudur:
            return tempPath + QStringLiteral("scan") + nnnn + QStringLiteral(".tif");
        case ScanPath::TwainPicture:
        case ScanPath::ScanCtrl:
        case ScanPath::TwainFlatbed:
            return scanBmp;
        case ScanPath::TwainByMode:
            return adfMode == 1 ? qvBmp : scanBmp;
        case ScanPath::AW500:
            return tempPath + QStringLiteral("qvScanTempFile/qv") + nnnn + QStringLiteral(".tif");
        case ScanPath::Epson:
            // The Epson library names its pages itself.
            return QString();
    }
    return qvBmp;
}

void ScanRunState::setSheetMessage(int imageNo, const QString& text) {
    if (text.isEmpty())
        m_sheetMessages.remove(imageNo);
    else
        m_sheetMessages.insert(imageNo, text);
}

bool ScanRunState::mayOpenNow() const {
    return m_openCount < maxOpenWindows && m_waitingCount == 0;
}

void ScanRunState::setState(int imageNo, PageState state) {
    auto it = m_pages.find(imageNo);
    if (it == m_pages.end()) it = m_pages.insert(imageNo, Page{PageState::Done, QString(), Recognizer::RecoScan});
    const PageState before = it->state;
    if (before == PageState::Open) --m_openCount;
    if (before == PageState::Waiting) --m_waitingCount;
    it->state = state;
    if (state == PageState::Open) ++m_openCount;
    if (state == PageState::Waiting) ++m_waitingCount;
}

void ScanRunState::pageOpened(int imageNo, const QString& imagePath, Recognizer recognizer) {
    setState(imageNo, PageState::Open);
    m_pages[imageNo].imagePath = imagePath;
    m_pages[imageNo].recognizer = recognizer;
}

void ScanRunState::pageWaits(int imageNo, const QString& imagePath, Recognizer recognizer) {
    setState(imageNo, PageState::Waiting);
    m_pages[imageNo].imagePath = imagePath;
    m_pages[imageNo].recognizer = recognizer;
}

void ScanRunState::pageFailed(int imageNo) {
    setState(imageNo, PageState::Done);
}

std::optional<int> ScanRunState::pageClosed(int imageNo) {
    if (m_pages.contains(imageNo)) setState(imageNo, PageState::Done);
    if (m_waitingCount == 0 || m_openCount >= maxOpenWindows) return std::nullopt;
    const auto tenOn = m_pages.constFind(imageNo + 10);
    if (tenOn != m_pages.constEnd() && tenOn->state == PageState::Waiting) return imageNo + 10;
    for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it) {
        if (it->state == PageState::Waiting) return it.key();
    }
    return std::nullopt;
}

std::optional<ScanRunState::Page> ScanRunState::page(int imageNo) const {
    const auto it = m_pages.constFind(imageNo);
    if (it == m_pages.constEnd()) return std::nullopt;
    return *it;
}

void ScanRunState::reset() {
    *this = ScanRunState();
}

ScanRunState& scanRunState() {
    static ScanRunState state;
    return state;
}

}  // namespace scanrun
