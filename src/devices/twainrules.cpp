/*
 * Device-independent rules for the scan paths. They pick a source from a list of product names,
 * build the ten init values and map a scan-and-recognize result to what the run does. They also
 * turn a preset and a scanner type's values into the settings of an acquisition. Each function
 * maps its arguments to a value and touches no device or shared state.
 */
#include "twainrules.h"

namespace devices {

std::optional<int> lastMatch(const QStringList& names, const std::function<bool(const QString&)>& matches) {
    std::optional<int> selected;
    // Each match overwrites the one before, so names {"A","B","A"} matched against "A" give 2; an
    // empty list gives none.
    for (int i = 0; i < names.size(); ++i)
        if (matches(names[i])) selected = i;
    return selected;
}

std::array<int32_t, 10> fzScannerInitValues(bool feeder, int bian, int brightness, int contrast) {
    // Only bian equal to 1 picks the first row of each pair; any other value takes the second.
    // Outside the feeder the brightness and contrast arguments are not used.
    if (!feeder)
        return bian == 1 ? std::array<int32_t, 10>{0, 0, 1, 300, 0, 0, 0, 35, 553, 943}
                         : std::array<int32_t, 10>{0, 0, 1, 300, 0, 0, 0, 0, 551, 866};
    return bian == 1 ? std::array<int32_t, 10>{0, 1, 1, 300, brightness, contrast, 0, 20, 553, 910}
                     : std::array<int32_t, 10>{0, 1, 1, 300, brightness, contrast, 0, 0, 551, 866};
}

FzReaction fzReaction(int32_t result, bool feeder) {
    FzReaction r;
    const QString reversed = QStringLiteral("发票放反或无效的发票格式");
    // Results 0 and 1 let a feeder loop go on. A code not listed, including any positive one above
    // 1, leaves every field at its default: the review window opens and nothing else happens.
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
            // In the feeder the run ends with the count message. A single sheet instead shows the
            // box, skips the review window and terminates the library.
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
            // In the feeder this code leaves every field at its default.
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

PresetValues presetValues(const QString& scanPara, int brightness, int threshold, int contrast) {
    // The presets "1" and "2" ignore the custom values passed in.
    if (scanPara == QLatin1String("1")) return {0, 120, 200};
    if (scanPara == QLatin1String("2")) return {0, 130, 200};
    return {brightness, threshold, contrast};
}

AcquireSettings twainSettings(bool blackWhite, const QRectF& frameInches, int adfMode, const PresetValues& preset) {
    AcquireSettings s;
    // Only adfMode 1 enables the feeder; duplex stays off and the resolution stays at 300 for
    // every type.
    s.feeder = adfMode == 1;
    s.duplex = false;
    s.dpi = 300;
    s.showSourceDialog = false;
    s.brightness = preset.brightness;
    s.threshold = preset.threshold;
    s.contrast = preset.contrast;
    s.pixelType = blackWhite ? PixelType::BlackWhite : PixelType::Grey;
    s.frameInches = frameInches;
    return s;
}

}  // namespace devices
