/*
 * Tests the pure rules behind the MScan and MScanV3 scan calls: filling the two parameter blocks
 * from ScanSettings and a page path, naming page images, and turning result codes and model codes
 * into kinds and texts. ScanSettings come from the scanner type's row of scannertypes plus fixed
 * test values, so each expected number traces to the type, preset, model, adfMode and bian under
 * test. The block tests check raw bytes at fixed offsets as well as named fields, so a change in
 * field order or size fails here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gbk.h"
#include "mscanrules.h"
#include "scannertypes.h"

using namespace devices;

namespace {

// Copies four bytes through memcpy, so any offset works whatever its alignment; the value is read
// in host byte order.
int32_t wordAt(const void* block, size_t offset) {
    int32_t value;
    std::memcpy(&value, static_cast<const char*>(block) + offset, 4);
    return value;
}

int16_t halfAt(const void* block, size_t offset) {
    int16_t value;
    std::memcpy(&value, static_cast<const char*>(block) + offset, 2);
    return value;
}

// Reads up to the first NUL, so each text field must be terminated inside the block; otherwise the
// read runs on into the 0xAB filler.
QByteArray textAt(const void* block, size_t offset) {
    return QByteArray(static_cast<const char*>(block) + offset);
}

// The settings of a scanner type's run: what differs by type comes from its row of the table.
ScanSettings settings(const QString& type, const QString& preset, int model = 216) {
    // Only the unclear threshold and area table come from the type's row. The other values are
    // fixed here so expected numbers can be traced: preset 3 yields exactly -7, 33 and 99 in both
    // block kinds.
    const scannertypes::ScannerType& row = scannertypes::traitsOf(type);
    ScanSettings s;
    s.unclearThreshold = row.unclearThreshold;
    s.areaByScanMode = row.areaByScanMode;
    s.scanPara = preset;
    s.brightness = -7;
    s.contrast = 33;
    s.threshold = 99;
    s.modelCode = model;
    return s;
}

}  // namespace

// The block is read by the library byte for byte: check the bytes, not only the fields.
TEST(MScanParams, BlockBytesFollowTheLayout) {
    TMScanParams block;
    // Filling with 0xAB makes any byte the fill leaves unwritten show up, such as the zero words
    // expected at offsets 20, 22 and 288.
    std::memset(&block, 0xAB, sizeof block);
    // The non-ASCII directory checks that the path is written GBK-encoded, not as Latin-1 or
    // UTF-8.
    const QString path = QStringLiteral("/tmp/临时/qv0007.bmp");
    ASSERT_TRUE(fillMScanParams(block, settings("0", "3"), path));
    EXPECT_EQ(wordAt(&block, 0), 2);
    EXPECT_EQ(wordAt(&block, 4), 300);
    EXPECT_EQ(wordAt(&block, 8), -7);
    EXPECT_EQ(wordAt(&block, 12), 33);
    EXPECT_EQ(wordAt(&block, 16), 99);
    EXPECT_EQ(halfAt(&block, 20), 0);
    EXPECT_EQ(halfAt(&block, 22), 0);
    EXPECT_EQ(halfAt(&block, 24), 2550);
    EXPECT_EQ(halfAt(&block, 26), 1600);
    EXPECT_EQ(textAt(&block, 28), gbk::encode(path));
    // Offset 288 is 28 + 260, so the path field holds 260 bytes. The refusal test shows 259 ASCII
    // characters fit and 260 do not, leaving room for the terminating NUL.
    EXPECT_EQ(wordAt(&block, 288), 0);
}

TEST(MScanParams, PresetsSetBrightnessContrastThreshold) {
    struct Case {
        const char* preset;
        int brightness, contrast, threshold;
    };
    // Before each fill the block holds brightness 5 and contrast 6 from an earlier fill.
    const Case cases[] = {
        {"1", 0, 0, 150},  {"2", 0, 0, 175},
        {"3", -7, 33, 99}, {"4", 5, 6, 150},  // an unknown preset keeps the earlier brightness and contrast
        {"", 5, 6, 150},
    };
    // Presets 1 and 2 reset brightness and contrast to 0. An unknown or empty preset leaves 5 and
    // 6 in place but still sets threshold 150, the same as preset 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        TMScanParams block{};
        block.brightness = 5;
        block.contrast = 6;
        ASSERT_TRUE(
            fillMScanParams(block, settings("0", QString::fromLatin1(c.preset)), QStringLiteral("/t/qv0001.bmp")));
        EXPECT_EQ(block.brightness, c.brightness);
        EXPECT_EQ(block.contrast, c.contrast);
        EXPECT_EQ(block.threshold, c.threshold);
    }
}

TEST(MScanParams, PathThatDoesNotFitIsRefused) {
    TMScanParams block{};
    // Each 'a' encodes to one byte, so the limit is in encoded bytes. The V3 path field allows 263
    // characters plus a NUL, 264 bytes.
    EXPECT_FALSE(fillMScanParams(block, settings("0", "1"), QString(260, QLatin1Char('a'))));
    EXPECT_TRUE(fillMScanParams(block, settings("0", "1"), QString(259, QLatin1Char('a'))));
    TMScanV3Params v3{};
    EXPECT_FALSE(fillMScanV3Params(v3, settings("2", "1"), QString(264, QLatin1Char('a'))));
    EXPECT_TRUE(fillMScanV3Params(v3, settings("2", "1"), QString(263, QLatin1Char('a'))));
    // A character GBK cannot write would reach the library as something else.
    EXPECT_FALSE(fillMScanV3Params(v3, settings("2", "1"), QStringLiteral("/tmp/\U0001F600/qv0001.bmp")));
}

TEST(MScanV3Params, BlockBytesFollowTheLayout) {
    TMScanV3Params block;
    std::memset(&block, 0xAB, sizeof block);
    // Type 2 with adfMode 1 and bian 1 matches the first type 2 row of the area table: top 158,
    // bottom 2750 and feeder 1.
    ScanSettings s = settings("2", "1", 267583251);
    s.adfMode = 1;
    s.bian = 1;
    ASSERT_TRUE(fillMScanV3Params(block, s, QStringLiteral("/tmp/qv0012.bmp")));
    EXPECT_EQ(wordAt(&block, 0), 292);
    EXPECT_EQ(wordAt(&block, 4), 0);
    EXPECT_EQ(wordAt(&block, 8), 2);
    EXPECT_EQ(wordAt(&block, 12), 300);
    EXPECT_EQ(wordAt(&block, 16), -20);
    EXPECT_EQ(wordAt(&block, 20), 0);
    EXPECT_EQ(wordAt(&block, 24), 128);
    EXPECT_EQ(halfAt(&block, 28), 0);
    EXPECT_EQ(halfAt(&block, 30), 158);
    EXPECT_EQ(halfAt(&block, 32), 1650);
    EXPECT_EQ(halfAt(&block, 34), 2750);
    EXPECT_EQ(wordAt(&block, 36), 0);
    EXPECT_EQ(wordAt(&block, 40), 1);
    // This text does not come from the settings. It starts at 44 and the path at 124, so it has 80
    // bytes.
    EXPECT_EQ(textAt(&block, 44), gbk::encode(QStringLiteral("正在扫描...")));
    EXPECT_EQ(textAt(&block, 124), QByteArray("/tmp/qv0012.bmp"));
}

TEST(MScanV3Params, PresetTable) {
    struct Case {
        const char* type;
        const char* preset;
        int model;
        int brightness, contrast, threshold;
    };
    // The same type and preset give different results by model. For type 2 preset 1, model 40
    // gives 0/0/110, 267583249 gives -20/0/128 and 216 gives 0/0/128. Unknown preset 9 with model
    // 40 falls back to preset 1's 0/0/110.
    const Case cases[] = {
        {"3", "1", 267583240, -20, 50, 128}, {"2", "1", 40, 0, 0, 110},          {"4", "1", 50, 0, 0, 110},
        {"1", "1", 267583241, 20, 70, 128},  {"2", "1", 267583249, -20, 0, 128}, {"4", "1", 267583250, -20, 0, 128},
        {"2", "1", 216, 0, 0, 128},          {"2", "2", 267583240, 0, 0, 160},   {"3", "2", 7, 0, 0, 160},
        {"4", "2", 50, 0, 0, 140},           {"4", "3", 50, -7, 33, 99},         {"2", "9", 40, 0, 0, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 preset %2 model %3").arg(c.type, c.preset).arg(c.model).toStdString());
        TMScanV3Params block;
        ASSERT_TRUE(fillMScanV3Params(block,
                                      settings(QString::fromLatin1(c.type), QString::fromLatin1(c.preset), c.model),
                                      QStringLiteral("/t/qv0001.bmp")));
        EXPECT_EQ(block.brightness, c.brightness);
        EXPECT_EQ(block.contrast, c.contrast);
        EXPECT_EQ(block.threshold, c.threshold);
    }
}

TEST(MScanV3Params, AreaTable) {
    struct Case {
        const char* type;
        int adf, bian, model;
        int left, top, right, bottom, feeder;
    };
    // Without the feeder (adf 0), feeder stays 0. With it, bian 1 gives top 158 and bottom 2750,
    // while bian 0 gives 5 and 2600. Types 3 and 4 use left 458 and right 2050 where type 2 uses 0
    // and 1650. Type 3 without the feeder gets type 1's area.
    const Case cases[] = {
        {"1", 1, 1, 267583241, 0, 0, 2550, 1600, 0},  // type 1 is single-sheet whatever the mode
        {"2", 1, 1, 267583251, 0, 158, 1650, 2750, 1}, {"2", 1, 0, 267583251, 0, 5, 1650, 2600, 1},
        {"3", 1, 1, 7, 458, 158, 2050, 2750, 1},       {"4", 1, 0, 50, 458, 5, 2050, 2600, 1},
        {"2", 0, 1, 267583249, 0, 5, 1650, 2750, 0},   {"2", 0, 0, 267583251, 0, 5, 1650, 2750, 0},
        {"3", 0, 1, 7, 0, 5, 2550, 1600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 adf %2 bian %3 model %4")
                         .arg(c.type)
                         .arg(c.adf)
                         .arg(c.bian)
                         .arg(c.model)
                         .toStdString());
        // The preset stays at 1 because only area and feeder are checked here.
        ScanSettings s = settings(QString::fromLatin1(c.type), "1", c.model);
        s.adfMode = c.adf;
        s.bian = c.bian;
        TMScanV3Params block;
        ASSERT_TRUE(fillMScanV3Params(block, s, QStringLiteral("/t/qv0001.bmp")));
        EXPECT_EQ(block.areaLeft, c.left);
        EXPECT_EQ(block.areaTop, c.top);
        EXPECT_EQ(block.areaRight, c.right);
        EXPECT_EQ(block.areaBottom, c.bottom);
        EXPECT_EQ(block.feeder, c.feeder);
    }
}

TEST(MScanRules, PageImagePathHasAtLeastFourDigits) {
    // The number is zero-padded to four digits and never cut: 7 gives 0007, and 12345 keeps all
    // five digits.
    EXPECT_EQ(pageImagePath(QStringLiteral("/t/"), 7), QStringLiteral("/t/qv0007.bmp"));
    EXPECT_EQ(pageImagePath(QStringLiteral("/t/"), 1000), QStringLiteral("/t/qv1000.bmp"));
    EXPECT_EQ(pageImagePath(QStringLiteral("/t/"), 12345), QStringLiteral("/t/qv12345.bmp"));
}

TEST(MScanRules, ResultCodes) {
    struct Case {
        int code;
        ScanResultKind kind;
        const char* mscanText;
        const char* v3Text;
    };
    // The true argument picks the MScan texts and false the V3 texts. The two differ only for -61,
    // -64 and -66. Success, end of paper and unknown codes all give empty text.
    const Case cases[] = {
        {1, ScanResultKind::Scanned, "", ""},
        {-80, ScanResultKind::EndOfPaper, "", ""},
        {-61, ScanResultKind::DeviceError, "连接失败", "MScan.dll 连接失败"},
        {-62, ScanResultKind::DeviceError, "获取扫描仪信息失败", "获取扫描仪信息失败"},
        {-63, ScanResultKind::DeviceError, "初始化扫描仪失败", "初始化扫描仪失败"},
        {-64, ScanResultKind::DeviceError, "获取扫描仪信息失败", "获取扫描仪CAPBILITY失败"},
        {-66, ScanResultKind::DeviceError, "获取扫描仪信息失败", "获取扫描仪ATTRIBUTE失败"},
        {-67, ScanResultKind::DeviceError, "扫描范围太大", "扫描范围太大"},
        {-68, ScanResultKind::DeviceError, "执行扫描失败", "执行扫描失败"},
        {-69, ScanResultKind::DeviceError, "获取扫描影像数据失败", "获取扫描影像数据失败"},
        {-71, ScanResultKind::DeviceError, "保存影像文件失败", "保存影像文件失败"},
        {-72, ScanResultKind::DeviceError, "扫描不支持的影像格式", "扫描不支持的影像格式"},
        {-65, ScanResultKind::Unknown, "", ""},
        {-70, ScanResultKind::Unknown, "", ""},
        {0, ScanResultKind::Unknown, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(classifyScanResult(c.code), c.kind);
        EXPECT_EQ(scanResultText(true, c.code), QString::fromUtf8(c.mscanText));
        EXPECT_EQ(scanResultText(false, c.code), QString::fromUtf8(c.v3Text));
    }
}

TEST(MScanRules, ModelsReadByTheDll1RecognizerAndInitFailureTexts) {
    // Each listed model is checked one by one; the other six, including the default 216, are not
    // recognized.
    for (int m : {267583241, 267583251, 267583249, 267583240, 267583248, 267583250})
        EXPECT_TRUE(recognizedWithDll1(m)) << m;
    for (int m : {193, 212, 216, 7, 50, 40}) EXPECT_FALSE(recognizedWithDll1(m)) << m;
    // The two failure texts differ by a single word, chosen by the flag.
    EXPECT_EQ(initFailureMessage(true).text, QStringLiteral("扫描仪初始化失败，请退出，请查看线路是否正常"));
    EXPECT_EQ(initFailureMessage(false).text, QStringLiteral("扫描仪初始化失败，请退出，查看线路是否正常"));
}
