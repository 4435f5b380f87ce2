#include "twainrules.h"

#include <QHash>

namespace devices {

std::optional<int> lastMatch(const QStringList& names, const std::function<bool(const QString&)>& matches) {
    std::optional<int> selected;
    for (int i = 0; i < names.size(); ++i)
        if (matches(names[i])) selected = i;
    return selected;
}

const QStringList& zuvudurSourceNames(bool feeder) {
    static const QStringList single = {QStringLiteral("方正扫描仪 Z510"), QStringLiteral("方正扫描仪 Z500 税务专用"),
                                       QStringLiteral("方正扫描仪Z500 (税务专用)"),
                                       QStringLiteral("方正扫描仪 Z510 税务专用")};
    static const QStringList adf = {QStringLiteral("方正扫描仪 Z580"), QStringLiteral("方正扫描仪 Z580 税务专用")};
    return feeder ? adf : single;
}

std::array<int32_t, 10> fzScannerInitValues(bool feeder, int bian, int brightness, int contrast) {
    if (!feeder)
        return bian == 1 ? std::array<int32_t, 10>{0, 0, 1, 300, 0, 0, 0, 35, 553, 943}
                         : std::array<int32_t, 10>{0, 0, 1, 300, 0, 0, 0, 0, 551, 866};
    return bian == 1 ? std::array<int32_t, 10>{0, 1, 1, 300, brightness, contrast, 0, 20, 553, 910}
                     : std::array<int32_t, 10>{0, 1, 1, 300, brightness, contrast, 0, 0, 551, 866};
}

FzReaction fzReaction(int32_t result, bool feeder) {
    FzReaction r;
    const QString reversed = QStringLiteral("发票放反或无效的发票格式");
    switch (result) {
        case 0:
        case 1:
            r.loopGoesOn = true;
            break;
        case -1:
            r.pageMessage = reversed;
            r.paperOut = true;
            r.loopGoesOn = true;
            break;
        case -2:
            r.abortFlag = true;
            r.paperOut = true;
            r.countMessage = feeder;
            break;
        case -3:
            r.pageMessage = QStringLiteral("复印、污染或其他联发票");
            r.paperOut = true;
            r.loopGoesOn = true;
            break;
        case -4:
            r.pageMessage = QStringLiteral("扫描仪初始化失败");
            r.paperOut = true;
            break;
        case -5:
            r.pageMessage = reversed;
            r.abortFlag = true;
            r.paperOut = true;
            if (feeder) {
                r.countMessage = true;
            } else {
                r.messageBox = reversed;
                r.window = false;
                r.terminateAndStop = true;
            }
            break;
        case -6:
            r.pageMessage = QStringLiteral("复印或污染的发票");
            r.abortFlag = true;
            r.paperOut = true;
            r.countMessage = feeder;
            break;
        case -7:
            r.pageMessage = QStringLiteral("保存数据到文本文件失败");
            r.paperOut = true;
            break;
        case -8:
            r.messageBox = QStringLiteral("获取图像文件失败");
            r.paperOut = true;
            break;
        case -9:
            if (!feeder) {
                r.messageBox = QStringLiteral("执行扫描失败");
                r.window = false;
                r.silentStop = true;
            }
            break;
        case -12:
            r.messageBox = QStringLiteral("FzScan连接失败");
            r.paperOut = true;
            break;
        default:
            break;
    }
    // Outside the feeder there is no loop to go on with.
    if (!feeder) r.loopGoesOn = false;
    return r;
}

TwainGroup twainGroup(int scanType, int adfMode) {
    switch (scanType) {
        case 11:
        case 13:
        case 14:
        case 15:
        case 16:
        case 19:
            return TwainGroup::Flatbed;
        case 7:
        case 12:
        case 17:
        case 18:
            return TwainGroup::Feeder;
        case 20:
        case 21:
        case 22:
        case 23:
            return adfMode == 1 ? TwainGroup::Feeder : TwainGroup::Flatbed;
        default:
            return TwainGroup::Picture;
    }
}

bool usesDefaultSource(int scanType) {
    return scanType == 7 || scanType == 9;
}

bool twainSourceMatches(int scanType, int adfMode, const QString& productName) {
    // Names by type; the types of the flatbed column look only in single-sheet mode for 20 to 23,
    // and the same name serves both columns there.
    static const QHash<int, QStringList> exact = {
        {11, {QStringLiteral("D800")}},
        {12, {QStringLiteral("AV160")}},
        {13, {QStringLiteral("Avision FB1600/32")}},
        {14, {QStringLiteral("FB2100"), QStringLiteral("FB2000, FB2100")}},
        {15, {QStringLiteral("Avision FB1800A")}},
        {16, {QStringLiteral("Avision FB1800B")}},
        {17, {QStringLiteral("AV120")}},
        {18, {QStringLiteral("AV180")}},
        {19, {QStringLiteral("SinoData Sn3000ma Source")}},
        {20, {QStringLiteral("AM3000/MF3000 Series Scanner")}},
        {22, {QStringLiteral("AV710")}},
    };
    static const QHash<int, QString> prefix = {
        {21, QStringLiteral("AV690U")},
        {23, QStringLiteral("Avision Scanner/32")},
    };
    if (scanType < 11 || scanType > 23) return false;
    Q_UNUSED(adfMode);
    if (const auto p = prefix.constFind(scanType); p != prefix.constEnd())
        return productName.left(int(p->size())) == *p;
    return exact.value(scanType).contains(productName);
}

PresetValues presetValues(const QString& scanPara, int brightness, int threshold, int contrast) {
    if (scanPara == QLatin1String("1")) return {0, 120, 200};
    if (scanPara == QLatin1String("2")) return {0, 130, 200};
    return {brightness, threshold, contrast};
}

AcquireSettings twainSettings(int scanType, int adfMode, int bian, const PresetValues& preset) {
    AcquireSettings s;
    s.feeder = adfMode == 1;
    s.duplex = false;
    s.dpi = 300;
    s.showSourceDialog = false;
    s.brightness = preset.brightness;
    s.threshold = preset.threshold;
    s.contrast = preset.contrast;
    const bool bordered = bian == 1;
    const auto frame = [](double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); };
    if (usesDefaultSource(scanType)) {
        s.pixelType = PixelType::BlackWhite;
        s.frameInches = scanType == 9 ? (bordered ? frame(1.5, 0.3, 6.9, 9.0) : frame(1.5, 0.1, 6.9, 8.7))
                                      : (bordered ? frame(1.5, 0.6, 5.5, 8.6) : frame(1.5, 0, 5.5, 8.0));
        return s;
    }
    s.pixelType = scanType == 23 ? PixelType::BlackWhite : PixelType::Grey;
    if (twainGroup(scanType, adfMode) == TwainGroup::Feeder)
        s.frameInches = bordered ? frame(1.5, 0, 6.9, 9.2) : frame(1.5, 0, 6.9, 8.7);
    else if (scanType == 19)
        s.frameInches = bordered ? frame(1.5, 0.6, 5.5, 8.6) : frame(1.5, 0, 5.5, 8.0);
    else
        s.frameInches = bordered ? frame(0, 0, 9.2, 5.4) : frame(0, 0, 8.7, 5.4);
    return s;
}

PagePreparation pagePreparation(int scanType, int adfMode) {
    PagePreparation p;
    switch (twainGroup(scanType, adfMode)) {
        case TwainGroup::Flatbed:
            p.rotate = scanType == 19;
            p.invert = scanType == 23;
            break;
        case TwainGroup::Feeder:
            // Type "7" is turned like the rest of its group: its recognizer reads the page upright.
            p.rotate = true;
            p.invert = scanType == 23;
            break;
        case TwainGroup::Picture:
            p.grey = false;
            break;
    }
    return p;
}

}  // namespace devices
