/*
 * Fills the two scanner libraries' parameter blocks from a ScanSettings and turns their result
 * codes into a kind and a message. The V1 fill sets its fields one by one on a block the caller
 * keeps. The V3 fill first zeroes the whole block, then chooses brightness, contrast and threshold
 * by preset and then by model code. It chooses the scan area by areaByScanMode, adfMode, bian and
 * model. Both fills end by writing GBK text through putBlockText, and a text that does not fit
 * makes the fill return false. classifyScanResult and scanResultText cover the same ten error
 * codes, so every DeviceError has a non-empty text.
 */
#include "mscanrules.h"

#include <cstring>

#include "gbk.h"

namespace devices {

namespace {

// Linear search of a short literal list; an empty list gives false.
bool isOneOf(int value, std::initializer_list<int> values) {
    for (int v : values) {
        if (v == value) return true;
    }
    return false;
}

const QString kHint = QStringLiteral("提示");

}  // namespace

// The number is zero-padded to at least four digits and never cut: tempPath "T/" with 7 gives
// "T/qv0007.bmp", and with 12345 gives "T/qv12345.bmp". tempPath is joined as it stands, so it
// must already end with a separator.
QString pageImagePath(const QString& tempPath, int imageNo) {
    return tempPath + QStringLiteral("qv") + QStringLiteral("%1").arg(imageNo, 4, 10, QLatin1Char('0')) +
           QStringLiteral(".bmp");
}

// Both checks run before the field is touched. The >= keeps one byte for the terminating zero, so
// a 260-byte field takes at most 259 encoded bytes. The memset then zeroes the tail, leaving no
// bytes from an earlier, longer path.
bool putBlockText(char* field, size_t capacity, const QString& text) {
    if (!gbk::canEncode(text)) return false;
    const QByteArray bytes = gbk::encode(text);
    if (size_t(bytes.size()) >= capacity) return false;
    std::memset(field, 0, capacity);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
    return true;
}

bool fillMScanParams(TMScanParams& block, const ScanSettings& settings, const QString& imagePath) {
    block.first = 2;
    block.resolution = 300;
    const QString& preset = settings.scanPara;
    if (preset == QLatin1String("1") || preset == QLatin1String("2")) {
        block.brightness = 0;
        block.contrast = 0;
    } else if (preset == QLatin1String("3")) {
        block.brightness = settings.brightness;
        block.contrast = settings.contrast;
    }
    // Preset "2" gives 175 and "3" gives the user's value. "1" and any other preset fall through
    // to 150.
    block.threshold = preset == QLatin1String("2") ? 175 : preset == QLatin1String("3") ? settings.threshold : 150;
    block.areaLeft = 0;
    block.areaTop = 0;
    block.areaRight = 2550;
    block.areaBottom = 1600;
    block.last = 0;
    // On failure imagePath keeps the previous scan's text while the numeric fields are already
    // updated.
    return putBlockText(block.imagePath, sizeof block.imagePath, imagePath);
}

bool fillMScanV3Params(TMScanV3Params& block, const ScanSettings& settings, const QString& imagePath) {
    // Zeroing first is what gives every field not set below its zero: reserved words, areaLeft,
    // feeder outside feeder mode, and brightness and contrast for presets "2" and for the model
    // branches that leave them out.
    std::memset(&block, 0, sizeof block);
    block.size = 292;
    block.second = 2;
    block.resolution = 300;

    const int model = settings.modelCode;
    const QString& preset = settings.scanPara;
    // Presets "2" and "3" take precedence over the model code; only "1" or an unknown preset
    // reaches the model table.
    if (preset == QLatin1String("2")) {
        block.threshold = settings.unclearThreshold;
    } else if (preset == QLatin1String("3")) {
        block.brightness = settings.brightness;
        block.contrast = settings.contrast;
        block.threshold = settings.threshold;
    } else if (model == 267583240) {
        block.brightness = -20;
        block.contrast = 50;
        block.threshold = 128;
    } else if (model == 40 || model == 50) {
        block.threshold = 110;
    } else if (model == 267583241) {
        block.brightness = 20;
        block.contrast = 70;
        block.threshold = 128;
    } else if (isOneOf(model, {267583248, 267583249, 267583250, 267583251})) {
        block.brightness = -20;
        block.threshold = 128;
    } else {
        block.threshold = 128;
    }

    // Worked case: areaByScanMode set, adfMode 1, model 40, bian 0 gives left 458, top 5, right
    // 2050, bottom 2600, with feeder 1. With model 267583251 and bian 1 it gives 0, 158, 1650,
    // 2750.
    if (!settings.areaByScanMode) {
        block.areaRight = 2550;
        block.areaBottom = 1600;
    } else if (settings.adfMode == 1) {
        const bool narrow = model == 267583251;
        block.areaLeft = narrow ? 0 : 458;
        block.areaTop = settings.bian == 1 ? 158 : 5;
        block.areaRight = narrow ? 1650 : 2050;
        block.areaBottom = settings.bian == 1 ? 2750 : 2600;
        block.feeder = 1;
    } else if (model == 267583251 || model == 267583249) {
        block.areaTop = 5;
        block.areaRight = 1650;
        block.areaBottom = 2750;
    } else {
        block.areaTop = 5;
        block.areaRight = 2550;
        block.areaBottom = 1600;
    }

    // The && stops early, so when the status text does not fit, the image path is not written
    // either.
    return putBlockText(block.statusText, sizeof block.statusText, QStringLiteral("正在扫描...")) &&
           putBlockText(block.imagePath, sizeof block.imagePath, imagePath);
}

bool recognizedWithDll1(int modelCode) {
    return isOneOf(modelCode, {267583241, 267583251, 267583249, 267583240, 267583248, 267583250});
}

ScanMessage initFailureMessage(bool mscan) {
    if (mscan) return {kHint, QStringLiteral("扫描仪初始化失败，请退出，请查看线路是否正常")};
    return {kHint, QStringLiteral("扫描仪初始化失败，请退出，查看线路是否正常")};
}

// The list of codes here matches the switch cases of scanResultText one for one, so a code
// classified as DeviceError always has a text.
ScanResultKind classifyScanResult(int code) {
    if (code == MSCAN_OK) return ScanResultKind::Scanned;
    if (code == MSCAN_END_OF_PAPER) return ScanResultKind::EndOfPaper;
    if (isOneOf(code, {-61, -62, -63, -64, -66, -67, -68, -69, -71, -72})) return ScanResultKind::DeviceError;
    return ScanResultKind::Unknown;
}

// Some codes have one text for both libraries. Connect, capability and attribute failures are
// worded by library. 1, -80 and any unlisted code return an empty string.
QString scanResultText(bool mscan, int code) {
    const bool v1 = mscan;
    switch (code) {
        case MSCAN_CONNECT_FAILED:
            return v1 ? QStringLiteral("连接失败") : QStringLiteral("MScan.dll 连接失败");
        case MSCAN_INFO_FAILED:
            return QStringLiteral("获取扫描仪信息失败");
        case MSCAN_INIT_FAILED:
            return QStringLiteral("初始化扫描仪失败");
        case MSCAN_CAPABILITY_FAILED:
            return v1 ? QStringLiteral("获取扫描仪信息失败") : QStringLiteral("获取扫描仪CAPBILITY失败");
        case MSCAN_ATTRIBUTE_FAILED:
            return v1 ? QStringLiteral("获取扫描仪信息失败") : QStringLiteral("获取扫描仪ATTRIBUTE失败");
        case MSCAN_AREA_TOO_LARGE:
            return QStringLiteral("扫描范围太大");
        case MSCAN_SCAN_FAILED:
            return QStringLiteral("执行扫描失败");
        case MSCAN_IMAGE_DATA_FAILED:
            return QStringLiteral("获取扫描影像数据失败");
        case MSCAN_SAVE_FAILED:
            return QStringLiteral("保存影像文件失败");
        case MSCAN_UNSUPPORTED_FORMAT:
            return QStringLiteral("扫描不支持的影像格式");
        default:
            return {};
    }
}

}  // namespace devices
