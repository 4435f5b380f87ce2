/*
 * Keeps the fixed table of scanner types, one row for each settings code from 0 to 25, and the
 * lookups that tell the scanning code how a type feeds, recognizes, names its page images and
 * picks its TWAIN source. Each row starts from family(), which sets what a ScanPath's models
 * share, and with() then applies that row's own changes. all() builds the table once on first use.
 * find() copies a row or gives nothing, while traitsOf() returns a reference that falls back to a
 * default-constructed type. Text codes count only in their plain decimal form.
 */
#include "scannertypes.h"

#include <algorithm>

namespace scannertypes {

namespace {

// Built from the top-left and bottom-right corners rather than a size: inches(1.5, 0, 6.9, 9.2) is
// 5.4 wide and 9.2 tall.
QRectF inches(double left, double top, double right, double bottom) {
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The TWAIN page groups with their frames; a row changes what its model does differently.
TwainMode flatbedMode() {
    // Wider than tall at 9.2 by 5.4, with the borderless frame ending 0.5 sooner on the right;
    // rotation is left at its default.
    return TwainMode{.group = TwainGroup::Flatbed,
                     .frameBordered = inches(0, 0, 9.2, 5.4),
                     .frameBorderless = inches(0, 0, 8.7, 5.4)};
}
// Taller than wide, starting 1.5 in, and turned; the borderless frame ends 0.5 sooner at the
// bottom.
TwainMode feederMode() {
    return TwainMode{.group = TwainGroup::Feeder,
                     .frameBordered = inches(1.5, 0, 6.9, 9.2),
                     .frameBorderless = inches(1.5, 0, 6.9, 8.7),
                     .rotate = true};
}

// Literals are read as UTF-8, so the Chinese source names keep their characters.
QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* name : list) out << QString::fromUtf8(name);
    return out;
}

// The traits a family shares; each row below changes what its models do differently.
ScannerType family(int code, const char* model, ScanPath path) {
    // Fields no case below sets keep ScannerType's defaults; family is derived from path, so the
    // two cannot disagree.
    ScannerType t;
    t.code = code;
    t.model = QString::fromUtf8(model);
    t.path = path;
    t.family = familyOf(path);
    switch (path) {
        // No traits beyond code, model and path.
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
            // Zuvudur rows get two lists: sourceMatches uses feederSourceNames when the feeder is
            // in use and sourceNames otherwise.
            t.sourceNames = names({"方正扫描仪 Z510", "方正扫描仪 Z500 税务专用", "方正扫描仪Z500 (税务专用)",
                                   "方正扫描仪 Z510 税务专用"});
            t.feederSourceNames = names({"方正扫描仪 Z580", "方正扫描仪 Z580 税务专用"});
            break;
        case ScanPath::TwainFeeder:
        case ScanPath::TwainFlatbed:
        case ScanPath::TwainByMode:
            t.feeder = Feeder::InContinuousMode;
            t.recognizer = Recognizer::RecoScanOther;
            // The page file follows the path: TwainFeeder names its page qv....bmp and
            // TwainFlatbed scan....bmp. TwainByMode uses either one, chosen by adfMode in
            // pageImagePath.
            t.pageImage = path == ScanPath::TwainFeeder    ? PageImage::QvBmp
                          : path == ScanPath::TwainFlatbed ? PageImage::ScanBmp
                                                           : PageImage::ScanBmpOrQvBmp;
            t.otherRecognizerPage = OtherRecognizerPage::PageImageOfRun;
            // TwainFeeder uses the feeder group in both modes and TwainFlatbed the flatbed group
            // in both; TwainByMode uses flatbed for single sheets and feeder with the feeder.
            t.twainSingle = path == ScanPath::TwainFeeder ? feederMode() : flatbedMode();
            t.twainFeeder = path == ScanPath::TwainFlatbed ? flatbedMode() : feederMode();
            break;
        case ScanPath::TwainPicture:
            t.feeder = Feeder::InContinuousMode;
            t.rule = WindowRule::TenPerRun;
            t.recognizer = Recognizer::FzReco;
            t.pageImage = PageImage::ScanBmp;
            t.exitFiles = ExitFiles::ScanFiles;
            t.waitingPageBareNumber = true;
            t.defaultSource = true;
            // One picture-group mode, black and white, serves single sheets and the feeder alike.
            t.twainSingle = t.twainFeeder = TwainMode{.group = TwainGroup::Picture,
                                                      .blackWhite = true,
                                                      .frameBordered = inches(1.5, 0.3, 6.9, 9.0),
                                                      .frameBorderless = inches(1.5, 0.1, 6.9, 8.7)};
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
            t.closeCountsAndHandsOn = false;
            break;
    }
    return t;
}

// Takes the row by value, applies one change and returns it, so each row stays a single expression
// inside the braced list.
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
    // The TWAIN product names a model's source goes by.
    auto source = [](std::initializer_list<const char*> list, int prefixLength = 0) {
        // The names are turned into a QStringList when source() is called, so the returned change
        // owns them; a prefix length of 0 means whole names must match.
        return [list = names(list), prefixLength](ScannerType& t) {
            t.sourceNames = list;
            t.sourcePrefixLength = prefixLength;
        };
    };
    // The models a type of the MScan families takes.
    auto models = [](std::initializer_list<int> codes) {
        // Copies the codes into a list for the same reason as source().
        return [codes = QList<int>(codes)](ScannerType& t) { t.acceptedModels = codes; };
    };
    // Shared hint messages; a row maps each model code it rejects to one of them.
    const QString hint = QStringLiteral("提示");
    const ModelMessage modelI{hint, QStringLiteral("扫描仪型号不对，此型号为I型")};
    const ModelMessage modelII{hint, QStringLiteral("扫描仪型号不对，此型号为II型")};
    const ModelMessage modelIII{hint, QStringLiteral("扫描仪型号不对，此型号为III型")};
    const ModelMessage modelIIA{hint, QStringLiteral("扫描仪型号不对，此型号为II A型")};
    // Two rows of the same TWAIN page group in both modes, with their own frame and turns.
    auto bothModes = [](TwainMode mode) { return [mode](ScannerType& t) { t.twainSingle = t.twainFeeder = mode; }; };

    // Lookups search this list by code and take the first match, so each code appears once. Rows 8
    // to 10 keep only their family traits and an empty model name.
    return {
        // MScan shows no progress and ends its single sheet without a word.
        with(family(0, "泓岱I型", ScanPath::MScan),
             [&](ScannerType& t) {
                 // Row 0 alone shows no progress and leaves paper-out untold.
                 t.progress = Progress::None;
                 t.paperOutTold = false;
                 singleBoth(t);
                 // Each builder returns a change that is applied to t at once.
                 models({193})(t);
                 // A rejected model 216 gives the modelII message; 193 gives none because it is
                 // accepted, and neither does any code not listed.
                 t.wrongModelMessages = {{234, modelIII}, {216, modelII}, {7, modelIIA}};
             }),
        with(family(1, "泓岱IA型", ScanPath::MScanV3),
             [&](ScannerType& t) {
                 t.progress = Progress::EachSheetAndNext;
                 t.endScanAfterFailedCall = true;
                 singleBoth(t);
                 models({212, 24698, 267583241})(t);
                 // Model 7 keeps the IIA text but under its own caption instead of the hint.
                 t.wrongModelMessages = {
                     {234, modelIII}, {193, modelI}, {7, {QStringLiteral("泓岱系统"), modelIIA.text}}};
             }),
        with(family(2, "泓岱II型", ScanPath::MScanV3),
             [&](ScannerType& t) {
                 t.feeder = Feeder::InContinuousMode;
                 t.progress = Progress::EachSheetAndNext;
                 t.endScanAfterFailedCall = true;
                 t.areaByScanMode = true;
                 singleWhenChosen(t);
                 // Model 40 is accepted here and by row 4 alike.
                 models({216, 14, 40, 59, 267583251, 267583249})(t);
                 t.wrongModelMessages = {
                     {234, modelIII}, {193, modelI}, {7, {hint, QStringLiteral("扫描仪型号不对，此型号为IIA型")}}};
             }),
        with(family(3, "泓岱IIA型", ScanPath::MScanV3),
             [&](ScannerType& t) {
                 t.feeder = Feeder::InContinuousMode;
                 t.areaByScanMode = true;
                 models({7, 60, 24699, 267583240, 267583248})(t);
                 t.wrongModelMessages = {{234, modelIII}, {193, modelI}, {216, modelII}};
             }),
        with(family(4, "泓岱III型", ScanPath::MScanV3),
             [&](ScannerType& t) {
                 t.feeder = Feeder::InContinuousMode;
                 t.areaByScanMode = true;
                 // Only row 4 sets an unclear threshold; the others keep the default.
                 t.unclearThreshold = 140;
                 models({50, 40, 234, 61, 267583250})(t);
                 t.wrongModelMessages = {{193, modelI}, {216, modelII}};
             }),
        // The Zuvudur models of the settings list keep their pages and choose their driver.
        with(family(5, "泓岱IB型(Z580,Z510,Z500)", ScanPath::Zuvudur),
             [&](ScannerType& t) {
                 // Overrides the family's feeder, so usesFeeder is false for this row even with
                 // adfMode 1; it also replaces the recognizer that family() set.
                 t.feeder = Feeder::Never;
                 t.recognizer = Recognizer::RecoScanOther;
                 t.closeCountsAndHandsOn = false;
                 t.archive = ArchiveKind::CopyTif;
                 t.otherRecognizerPage = OtherRecognizerPage::RotatedFScan;
                 t.driverButtons = true;
                 singleOnLoad(t);
             }),
        with(family(6, "泓岱IIB型(方正Z580)", ScanPath::Zuvudur),
             [](ScannerType& t) {
                 // Unlike row 5, this row keeps the family's feeder and recognizer.
                 t.closeCountsAndHandsOn = false;
                 t.archive = ArchiveKind::CopyTif;
                 t.driverButtons = true;
             }),
        // The default source; its pages are turned like the rest of the feeder group.
        with(family(7, "虹光AV100", ScanPath::TwainFeeder),
             [&](ScannerType& t) {
                 t.defaultSource = true;
                 // Same page group as the family's feeder mode, but black and white and with a
                 // smaller frame, in both modes.
                 bothModes(TwainMode{.group = TwainGroup::Feeder,
                                     .blackWhite = true,
                                     .frameBordered = inches(1.5, 0.6, 5.5, 8.6),
                                     .frameBorderless = inches(1.5, 0, 5.5, 8.0),
                                     .rotate = true})(t);
             }),
        family(8, "", ScanPath::Zuvudur),
        family(9, "", ScanPath::TwainPicture),
        family(10, "", ScanPath::ScanCtrl),
        with(family(11, "虹光D800", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 // Rows 11 to 20 all take black-and-white archive copies; they differ in
                 // single-sheet flags and source names.
                 mono(t);
                 singleBoth(t);
                 source({"D800"})(t);
             }),
        with(family(12, "", ScanPath::TwainFeeder),
             [&](ScannerType& t) {
                 mono(t);
                 singleWhenChosen(t);
                 source({"AV160"})(t);
             }),
        with(family(13, "虹光FB1600", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
                 source({"Avision FB1600/32"})(t);
             }),
        with(family(14, "虹光FB2100", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
                 // Either name matches, each compared whole.
                 source({"FB2100", "FB2000, FB2100"})(t);
             }),
        with(family(15, "虹光FB1800A", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
                 source({"Avision FB1800A"})(t);
             }),
        with(family(16, "虹光FB1800B", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 mono(t);
                 singleBoth(t);
                 source({"Avision FB1800B"})(t);
             }),
        with(family(17, "虹光AV120", ScanPath::TwainFeeder),
             [&](ScannerType& t) {
                 mono(t);
                 source({"AV120"})(t);
             }),
        with(family(18, "虹光AV180", ScanPath::TwainFeeder),
             [&](ScannerType& t) {
                 mono(t);
                 source({"AV180"})(t);
             }),
        // A flatbed with the frame of the sheet-fed models, whose pages lie turned.
        with(family(19, "", ScanPath::TwainFlatbed),
             [&](ScannerType& t) {
                 // A flatbed row whose own mode, for both single-sheet and feeder use, replaces
                 // the family's flatbed frames with turned ones.
                 mono(t);
                 singleOnLoad(t);
                 source({"SinoData Sn3000ma Source"})(t);
                 bothModes(TwainMode{.group = TwainGroup::Flatbed,
                                     .frameBordered = inches(1.5, 0.6, 5.5, 8.6),
                                     .frameBorderless = inches(1.5, 0, 5.5, 8.0),
                                     .rotate = true})(t);
             }),
        with(family(20, "虹光AM3200", ScanPath::TwainByMode),
             [&](ScannerType& t) {
                 mono(t);
                 source({"AM3000/MF3000 Series Scanner"})(t);
             }),
        with(family(21, "虹光AV690", ScanPath::TwainByMode), source({"AV690U"}, 6)),
        with(family(22, "虹光AV710", ScanPath::TwainByMode), source({"AV710"})),
        // "虹光AV830" stores 23 rather than the 22 of "虹光AV710", so a reload shows the model chosen.
        // Its pages come black and white and are inverted before recognition.
        with(family(23, "虹光AV830", ScanPath::TwainByMode),
             [&](ScannerType& t) {
                 // Only the first 18 characters are compared, which is the whole listed name, so
                 // any product name starting with it matches and a shorter one never does.
                 source({"Avision Scanner/32"}, 18)(t);
                 // Set on both modes after family() filled them, so single sheets and the feeder
                 // behave alike.
                 for (TwainMode* mode : {&t.twainSingle, &t.twainFeeder}) {
                     mode->blackWhite = true;
                     mode->invert = true;
                 }
             }),
        with(family(24, "虹光AW500", ScanPath::AW500), singleOnLoad),
        family(25, "爱普生GT1500", ScanPath::Epson),
    };
}

const ScannerType& unknownType() {
    // Default-constructed once and kept, so the reference traitsOf returns for an unknown code
    // stays valid.
    static const ScannerType unknown;
    return unknown;
}

std::optional<int> plainCode(const QString& code) {
    // "07" parses to 7 but prints back as "7", so it is rejected; "-1" passes as -1 and then
    // matches no row.
    bool ok = false;
    const int n = code.toInt(&ok);
    // Only the plain codes of the settings ("7", not "07" or " 7").
    if (!ok || code != QString::number(n)) return std::nullopt;
    return n;
}

}  // namespace

const QVector<ScannerType>& all() {
    // A function-local static is initialized once, even when first reached from several threads.
    static const QVector<ScannerType> table = buildTable();
    return table;
}

// Linear search over 26 rows; the row is copied out.
std::optional<ScannerType> find(int code) {
    for (const ScannerType& t : all())
        if (t.code == code) return t;
    return std::nullopt;
}

std::optional<ScannerType> find(const QString& code) {
    const std::optional<int> n = plainCode(code);
    return n ? find(*n) : std::nullopt;
}

// Never fails: an unknown code gets the shared default type.
const ScannerType& traitsOf(int code) {
    for (const ScannerType& t : all())
        if (t.code == code) return t;
    return unknownType();
}

const ScannerType& traitsOf(const QString& code) {
    const std::optional<int> n = plainCode(code);
    return n ? traitsOf(*n) : unknownType();
}

const TwainMode& twainMode(const ScannerType& type, int adfMode) {
    // Only adfMode 1 means the feeder; 0 or any other value selects the single-sheet mode.
    return adfMode == 1 ? type.twainFeeder : type.twainSingle;
}

bool sourceMatches(const ScannerType& type, bool feeder, const QString& productName) {
    // The feeder list is used only when the feeder is asked for and the row has one; otherwise
    // sourceNames serves both.
    const QStringList& wanted = feeder && !type.feederSourceNames.isEmpty() ? type.feederSourceNames : type.sourceNames;
    // With a prefix length n, a product name matches when its first n characters equal the first n
    // of any wanted name; row 21 uses 6.
    if (type.sourcePrefixLength > 0)
        return std::any_of(wanted.begin(), wanted.end(), [&](const QString& name) {
            return productName.left(type.sourcePrefixLength) == name.left(type.sourcePrefixLength);
        });
    // Otherwise the whole name must equal one entry, case included.
    return wanted.contains(productName);
}

bool takesModel(const ScannerType& type, int modelCode) {
    return type.acceptedModels.contains(modelCode);
}

std::optional<ModelMessage> wrongModelMessage(const ScannerType& type, int modelCode) {
    // An accepted model gets no message even when it is also listed.
    if (takesModel(type, modelCode)) return std::nullopt;
    const auto it = type.wrongModelMessages.constFind(modelCode);
    if (it == type.wrongModelMessages.constEnd()) return std::nullopt;
    return *it;
}

bool usesFeeder(const ScannerType& type, int adfMode) {
    // Always uses the feeder whatever adfMode is, and InContinuousMode only when adfMode is 1;
    // every other value gives false.
    return type.feeder == Feeder::Always || (type.feeder == Feeder::InContinuousMode && adfMode == 1);
}

bool isSheetScannerPath(ScanPath path) {
    // True for both MScan paths and no other.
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
    // Reached only for a value outside the enumerators.
    return Family::None;
}

QString imageNumberText(int imageNo) {
    // Zero-padded to four digits: 7 gives "0007", while 12345 stays "12345" and is not cut.
    return QStringLiteral("%1").arg(imageNo, 4, 10, QLatin1Char('0'));
}

// tempPath is joined without a separator, so it must end with one; for code "7" and image 3 this
// gives tempPath + "qv0003.bmp".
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
            // For code "20", for instance: qv0003.bmp with adfMode 1, scan0003.bmp otherwise.
            return adfMode == 1 ? qvBmp : scanBmp;
        case PageImage::QvScanTempFolderTif:
            return tempPath + QStringLiteral("qvScanTempFile/qv") + nnnn + QStringLiteral(".tif");
        case PageImage::NamedByLibrary:
            // Empty: for this kind no path is derived here.
            return QString();
    }
    // Reached only for a value outside the enumerators.
    return qvBmp;
}

QString waitingPageName(const QString& scanType, int imageNo) {
    const QString nnnn = imageNumberText(imageNo);
    // Only the TwainPicture case sets the bare number, so code "9" with image 3 waits as "0003".
    return traitsOf(scanType).waitingPageBareNumber ? nnnn : QStringLiteral("qv") + nnnn;
}

}  // namespace scannertypes
