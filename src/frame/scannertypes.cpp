#include "scannertypes.h"

namespace scannertypes {

namespace {

// The traits a family shares; each row below changes what its models do differently.
ScannerType family(int code, const char* model, ScanPath path) {
    ScannerType t;
    t.code = code;
    t.model = QString::fromUtf8(model);
    t.path = path;
    t.family = familyOf(path);
    switch (path) {
        case ScanPath::None:
            break;
        case ScanPath::MScan:
        case ScanPath::MScanV3:
            t.recognizer = Recognizer::RecoScan;
            break;
        case ScanPath::Zuvudur:
            t.feeder = Feeder::InContinuousMode;
            t.rule = WindowRule::EveryPage;
            t.recognizer = Recognizer::FzReco;
            t.pageImage = PageImage::ScanTif;
            t.exitFiles = ExitFiles::ScanFiles;
            break;
        case ScanPath::TwainFeeder:
        case ScanPath::TwainFlatbed:
        case ScanPath::TwainByMode:
            t.feeder = Feeder::InContinuousMode;
            t.recognizer = Recognizer::RecoScanOther;
            t.pageImage = path == ScanPath::TwainFeeder    ? PageImage::QvBmp
                          : path == ScanPath::TwainFlatbed ? PageImage::ScanBmp
                                                           : PageImage::ScanBmpOrQvBmp;
            t.otherRecognizerPage = OtherRecognizerPage::PageImageOfRun;
            break;
        case ScanPath::TwainPicture:
            t.feeder = Feeder::InContinuousMode;
            t.rule = WindowRule::TenPerRun;
            t.recognizer = Recognizer::FzReco;
            t.pageImage = PageImage::ScanBmp;
            t.exitFiles = ExitFiles::ScanFiles;
            t.waitingPageBareNumber = true;
            break;
        case ScanPath::ScanCtrl:
            t.feeder = Feeder::Always;
            t.rule = WindowRule::EveryPage;
            t.recognizer = Recognizer::FzReco1;
            t.pageImage = PageImage::ScanBmp;
            break;
        case ScanPath::AW500:
            t.rule = WindowRule::EveryPage;
            t.pageImage = PageImage::QvScanTempFolderTif;
            t.archive = ArchiveKind::CopyTif;
            break;
        case ScanPath::Epson:
            t.feeder = Feeder::InContinuousMode;
            t.rule = WindowRule::EveryPage;
            t.pageImage = PageImage::NamedByLibrary;
            t.exitFiles = ExitFiles::QvScanTempFolderBmp;
            t.closeOpensWaitingPage = false;
            break;
    }
    return t;
}

template <typename Change>
ScannerType with(ScannerType t, Change change) {
    change(t);
    return t;
}

QVector<ScannerType> buildTable() {
    // The single-sheet scan modes of the settings window: on a pick and on loading.
    auto singleWhenChosen = [](ScannerType& t) { t.singleSheetWhenChosen = true; };
    auto singleOnLoad = [](ScannerType& t) { t.singleSheetOnLoad = true; };
    auto singleBoth = [](ScannerType& t) { t.singleSheetWhenChosen = t.singleSheetOnLoad = true; };
    // Black-and-white archive copies for the TWAIN models "11" to "20".
    auto mono = [](ScannerType& t) { t.archive = ArchiveKind::MonoBmp; };

    return {
        // MScan shows no progress and ends its single sheet without a word.
        with(family(0, "泓岱I型", ScanPath::MScan),
             [&](ScannerType& t) {
                 t.progress = Progress::None;
                 t.paperOutTold = false;
                 singleBoth(t);
             }),
        with(family(1, "泓岱IA型", ScanPath::MScanV3),
             [&](ScannerType& t) {
                 t.progress = Progress::EachSheetAndNext;
                 t.endScanAfterFailedCall = true;
                 singleBoth(t);
             }),
        with(family(2, "泓岱II型", ScanPath::MScanV3),
             [&](ScannerType& t) {
                 t.feeder = Feeder::InContinuousMode;
                 t.progress = Progress::EachSheetAndNext;
                 t.endScanAfterFailedCall = true;
                 singleWhenChosen(t);
             }),
        with(family(3, "泓岱IIA型", ScanPath::MScanV3), [](ScannerType& t) { t.feeder = Feeder::InContinuousMode; }),
        with(family(4, "泓岱III型", ScanPath::MScanV3), [](ScannerType& t) { t.feeder = Feeder::InContinuousMode; }),
        // The Zuvudur models of the settings list keep their pages and choose their driver.
        with(family(5, "泓岱IB型(Z580,Z510,Z500)", ScanPath::Zuvudur),
             [&](ScannerType& t) {
                 t.feeder = Feeder::Never;
                 t.recognizer = Recognizer::RecoScanOther;
                 t.closeOpensWaitingPage = false;
                 t.archive = ArchiveKind::CopyTif;
                 t.otherRecognizerPage = OtherRecognizerPage::RotatedFScan;
                 t.driverButtons = true;
                 singleOnLoad(t);
             }),
        with(family(6, "泓岱IIB型(方正Z580)", ScanPath::Zuvudur),
             [](ScannerType& t) {
                 t.closeOpensWaitingPage = false;
                 t.archive = ArchiveKind::CopyTif;
                 t.driverButtons = true;
             }),
        family(7, "虹光AV100", ScanPath::TwainFeeder),
        family(8, "", ScanPath::Zuvudur),
        family(9, "", ScanPath::TwainPicture),
        family(10, "", ScanPath::ScanCtrl),
        with(family(11, "虹光D800", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
             }),
        with(family(12, "", ScanPath::TwainFeeder),
             [&](ScannerType& t) {
                 mono(t);
                 singleWhenChosen(t);
             }),
        with(family(13, "虹光FB1600", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
             }),
        with(family(14, "虹光FB2100", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
             }),
        with(family(15, "虹光FB1800A", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
             }),
        with(family(16, "虹光FB1800B", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
             }),
        with(family(17, "虹光AV120", ScanPath::TwainFeeder), mono),
        with(family(18, "虹光AV180", ScanPath::TwainFeeder), mono),
        with(family(19, "", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleOnLoad(t);
             }),
        with(family(20, "虹光AM3200", ScanPath::TwainByMode), mono),
        family(21, "虹光AV690", ScanPath::TwainByMode),
        family(22, "虹光AV710", ScanPath::TwainByMode),
        // "虹光AV830" stores 23 rather than the 22 of "虹光AV710", so a reload shows the model chosen.
        family(23, "虹光AV830", ScanPath::TwainByMode),
        with(family(24, "虹光AW500", ScanPath::AW500), singleOnLoad),
        family(25, "爱普生GT1500", ScanPath::Epson),
    };
}

const ScannerType& unknownType() {
    static const ScannerType unknown;
    return unknown;
}

std::optional<int> plainCode(const QString& code) {
    bool ok = false;
    const int n = code.toInt(&ok);
    // Only the plain codes of the settings ("7", not "07" or " 7").
    if (!ok || code != QString::number(n)) return std::nullopt;
    return n;
}

}  // namespace

const QVector<ScannerType>& all() {
    static const QVector<ScannerType> table = buildTable();
    return table;
}

std::optional<ScannerType> find(int code) {
    for (const ScannerType& t : all())
        if (t.code == code) return t;
    return std::nullopt;
}

std::optional<ScannerType> find(const QString& code) {
    const std::optional<int> n = plainCode(code);
    return n ? find(*n) : std::nullopt;
}

const ScannerType& traitsOf(int code) {
    for (const ScannerType& t : all())
        if (t.code == code) return t;
    return unknownType();
}

const ScannerType& traitsOf(const QString& code) {
    const std::optional<int> n = plainCode(code);
    return n ? traitsOf(*n) : unknownType();
}

bool usesFeeder(const ScannerType& type, int adfMode) {
    return type.feeder == Feeder::Always || (type.feeder == Feeder::InContinuousMode && adfMode == 1);
}

bool isSheetScannerPath(ScanPath path) {
    return path == ScanPath::MScan || path == ScanPath::MScanV3;
}

Family familyOf(ScanPath path) {
    switch (path) {
        case ScanPath::None:
            return Family::None;
        case ScanPath::MScan:
            return Family::MScan;
        case ScanPath::MScanV3:
            return Family::MScanV3;
        case ScanPath::Zuvudur:
            return Family::Zuvudur;
        case ScanPath::ScanCtrl:
            return Family::ScanCtrl;
        case ScanPath::TwainFeeder:
        case ScanPath::TwainPicture:
        case ScanPath::TwainFlatbed:
        case ScanPath::TwainByMode:
            return Family::Twain;
        case ScanPath::AW500:
            return Family::AW500;
        case ScanPath::Epson:
            return Family::Epson;
    }
    return Family::None;
}

QString imageNumberText(int imageNo) {
    return QStringLiteral("%1").arg(imageNo, 4, 10, QLatin1Char('0'));
}

QString pageImagePath(const QString& tempPath, const QString& scanType, int imageNo, int adfMode) {
    const QString nnnn = imageNumberText(imageNo);
    const QString qvBmp = tempPath + QStringLiteral("qv") + nnnn + QStringLiteral(".bmp");
    const QString scanBmp = tempPath + QStringLiteral("scan") + nnnn + QStringLiteral(".bmp");
    switch (traitsOf(scanType).pageImage) {
        case PageImage::QvBmp:
            return qvBmp;
        case PageImage::ScanTif:
            return tempPath + QStringLiteral("scan") + nnnn + QStringLiteral(".tif");
        case PageImage::ScanBmp:
            return scanBmp;
        case PageImage::ScanBmpOrQvBmp:
            return adfMode == 1 ? qvBmp : scanBmp;
        case PageImage::QvScanTempFolderTif:
            return tempPath + QStringLiteral("qvScanTempFile/qv") + nnnn + QStringLiteral(".tif");
        case PageImage::NamedByLibrary:
            return QString();
    }
    return qvBmp;
}

QString waitingPageName(const QString& scanType, int imageNo) {
    const QString nnnn = imageNumberText(imageNo);
    return traitsOf(scanType).waitingPageBareNumber ? nnnn : QStringLiteral("qv") + nnnn;
}

}  // namespace scannertypes
