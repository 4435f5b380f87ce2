// The rules of the Zuvudur and TWAIN types that need no device: the reactions to the Zuvudur
// library's results, its init values, which source each type takes and what is set before an
// acquisition, from the type's row of the scanner-type table.
#include <gtest/gtest.h>

#include "scannertypes.h"
#include "twainrules.h"

using namespace devices;

namespace {

// Tells whether a source name selects the given table type; adf 1 means the feeder and any other
// value the single-sheet side.
bool sourceOfType(int type, int adf, const QString& name) {
    return scannertypes::sourceMatches(scannertypes::traitsOf(type), adf == 1, name);
}

// Builds acquisition settings as the program does. The type's TWAIN mode for the feeder flag gives
// the black-and-white flag and two frames; bian 1 chooses the bordered frame and any other value
// the borderless one.
AcquireSettings settingsOfType(int type, int adf, int bian, const PresetValues& preset) {
    const scannertypes::TwainMode& mode = scannertypes::twainMode(scannertypes::traitsOf(type), adf);
    return twainSettings(mode.blackWhite, bian == 1 ? mode.frameBordered : mode.frameBorderless, adf, preset);
}

}  // namespace

// Each row gives one library result and the reaction the program must show in single-sheet mode
// and with the feeder. Result 7, outside the table's other values, reacts like -10 and -11.
TEST(ZuvudurResults, EachResultHasItsReactionInBothModes) {
    struct Row {
        int r;
        const char* pageMessage;
        bool abortFlag;
        const char* messageBox;  // the same in both modes unless single-sheet only
        bool paperOut;
        bool singleWindow;
        bool singleStop;  // single sheet: a silent stop after the reaction
        bool feederGoesOn;
        bool feederCount;
    };
    // Messages are compared exactly as UTF-8 text, and an empty string means no message is shown.
    const Row rows[] = {
        {0, "", false, "", false, true, false, true, false},
        {1, "", false, "", false, true, false, true, false},
        {-1, "发票放反或无效的发票格式", false, "", true, true, false, true, false},
        {-2, "", true, "", true, true, false, false, true},
        {-3, "复印、污染或其他联发票", false, "", true, true, false, true, false},
        {-4, "扫描仪初始化失败", false, "", true, true, false, false, false},
        {-5, "发票放反或无效的发票格式", true, "发票放反或无效的发票格式", true, false, true, false, true},
        {-6, "复印或污染的发票", true, "", true, true, false, false, true},
        {-7, "保存数据到文本文件失败", false, "", true, true, false, false, false},
        {-8, "", false, "获取图像文件失败", true, true, false, false, false},
        {-9, "", false, "执行扫描失败", false, false, true, false, false},
        {-10, "", false, "", false, true, false, false, false},
        {-11, "", false, "", false, true, false, false, false},
        {-12, "", false, "FzScan连接失败", true, true, false, false, false},
        {7, "", false, "", false, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.r);
        const FzReaction single = fzReaction(row.r, false);
        EXPECT_EQ(single.pageMessage, QString::fromUtf8(row.pageMessage));
        EXPECT_EQ(single.abortFlag, row.abortFlag);
        EXPECT_EQ(single.messageBox, QString::fromUtf8(row.messageBox));
        EXPECT_EQ(single.paperOut, row.paperOut);
        EXPECT_EQ(single.window, row.singleWindow);
        EXPECT_EQ(single.terminateAndStop || single.silentStop, row.singleStop);
        // Only -5 ends the library before its silent stop; -9 stops without a word more.
        EXPECT_EQ(single.terminateAndStop, row.r == -5);
        // Single-sheet mode never loops on, whatever the result.
        EXPECT_FALSE(single.loopGoesOn);

        const FzReaction feeder = fzReaction(row.r, true);
        EXPECT_EQ(feeder.pageMessage, QString::fromUtf8(row.pageMessage));
        EXPECT_EQ(feeder.abortFlag, row.abortFlag);
        // The feeder shows the boxes of -8 and -12 only; -5 and -9 end the loop with a window.
        EXPECT_EQ(feeder.messageBox, row.r == -8 || row.r == -12 ? QString::fromUtf8(row.messageBox) : QString());
        // With the feeder every result opens a window, and none stops through either stop path.
        EXPECT_TRUE(feeder.window);
        EXPECT_EQ(feeder.loopGoesOn, row.feederGoesOn);
        EXPECT_EQ(feeder.countMessage, row.feederCount);
        EXPECT_FALSE(feeder.terminateAndStop || feeder.silentStop);
    }
}

// The values depend on the mode and the invoice kind. The last two arguments reach positions 4 and
// 5 only with the feeder, as 55, 66 and -5, 7 show; without it both are 0.
TEST(ZuvudurResults, InitValuesByModeAndInvoiceKind) {
    using V = std::array<int32_t, 10>;
    EXPECT_EQ(fzScannerInitValues(false, 1, 55, 66), (V{0, 0, 1, 300, 0, 0, 0, 35, 553, 943}));
    EXPECT_EQ(fzScannerInitValues(false, 0, 55, 66), (V{0, 0, 1, 300, 0, 0, 0, 0, 551, 866}));
    EXPECT_EQ(fzScannerInitValues(true, 1, 55, 66), (V{0, 1, 1, 300, 55, 66, 0, 20, 553, 910}));
    EXPECT_EQ(fzScannerInitValues(true, 0, -5, 7), (V{0, 1, 1, 300, -5, 7, 0, 0, 551, 866}));
}

// Types 11 and 22 compare the whole name exactly and case-sensitively, so a trailing space, lower
// case or an extra digit fails, while type 14 also accepts FB2100 inside a longer name.
TEST(TwainSources, ProductNamesByTypeWithTheTwoPrefixTypes) {
    struct Row {
        int type;
        int adf;
        const char* name;
        bool matches;
    };
    const Row rows[] = {
        {11, 0, "D800", true},
        {11, 0, "D800 ", false},
        {11, 0, "d800", false},
        {14, 0, "FB2100", true},
        {14, 0, "FB2000, FB2100", true},
        {14, 0, "FB2000", false},
        {12, 1, "AV160", true},
        {20, 0, "AM3000/MF3000 Series Scanner", true},
        {20, 1, "AM3000/MF3000 Series Scanner", true},
        // Type 21 compares the first 6 characters, type 23 the first 18.
        {21, 1, "AV690U", true},
        {21, 1, "AV690U Plus 2", true},
        {21, 0, "AV690", false},
        {23, 0, "Avision Scanner/32", true},
        {23, 1, "Avision Scanner/32 (USB)", true},
        {23, 0, "Avision Scanner/3", false},
        {22, 1, "AV710", true},
        {22, 1, "AV7100", false},
        // The Zuvudur and default-source types take no name from this table.
        {7, 1, "AV160", false},
        {9, 1, "D800", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.type).arg(QString::fromUtf8(row.name)).toStdString());
        EXPECT_EQ(sourceOfType(row.type, row.adf, QString::fromUtf8(row.name)), row.matches);
    }
}

// lastMatch returns the index of the last matching name in list order, or nullopt when none
// matches, so of two matching sources the later one is kept.
TEST(TwainSources, TheLastMatchInListOrderStaysSelected) {
    const auto fb2100 = [](const QString& n) { return sourceOfType(14, 0, n); };
    EXPECT_EQ(lastMatch({QStringLiteral("FB2100"), QStringLiteral("FB2000, FB2100")}, fb2100), 1);
    EXPECT_EQ(lastMatch({QStringLiteral("FB2000, FB2100"), QStringLiteral("Other"), QStringLiteral("FB2100")}, fb2100),
              2);
    EXPECT_EQ(lastMatch({QStringLiteral("Other")}, fb2100), std::nullopt);
    // A second source of the same model: the later one.
    const auto av710 = [](const QString& n) { return sourceOfType(22, 1, n); };
    EXPECT_EQ(lastMatch({QStringLiteral("AV710"), QStringLiteral("D800"), QStringLiteral("AV710")}, av710), 2);

    // The Zuvudur types look for their single-sheet or feeder models.
    for (int type : {5, 6, 8}) {
        // Each type accepts only the full model names given here; the shorter Z580 name on the
        // single-sheet side and a Z510 on the feeder side are refused.
        EXPECT_TRUE(sourceOfType(type, 0, QStringLiteral("方正扫描仪Z500 (税务专用)"))) << type;
        EXPECT_FALSE(sourceOfType(type, 0, QStringLiteral("方正扫描仪 Z580"))) << type;
        EXPECT_TRUE(sourceOfType(type, 1, QStringLiteral("方正扫描仪 Z580 税务专用"))) << type;
        EXPECT_FALSE(sourceOfType(type, 1, QStringLiteral("方正扫描仪 Z510"))) << type;
    }
}

// Every type gets 300 dpi, no duplex, no source dialog and the preset-1 values, whatever custom
// values are passed; the frame is in inches.
TEST(TwainSettings, CapabilitiesFrameAndPresetsByType) {
    struct Row {
        int type;
        int adf;
        int bian;
        PixelType pixel;
        QRectF frame;
    };
    // Builds the rectangle from its left, top, right and bottom edges, not from a width and
    // height.
    const auto f = [](double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); };
    const Row rows[] = {
        {9, 1, 1, PixelType::BlackWhite, f(1.5, 0.3, 6.9, 9.0)},
        {9, 0, 0, PixelType::BlackWhite, f(1.5, 0.1, 6.9, 8.7)},
        {7, 1, 1, PixelType::BlackWhite, f(1.5, 0.6, 5.5, 8.6)},
        {7, 1, 0, PixelType::BlackWhite, f(1.5, 0, 5.5, 8.0)},
        {19, 0, 1, PixelType::Grey, f(1.5, 0.6, 5.5, 8.6)},
        {11, 0, 1, PixelType::Grey, f(0, 0, 9.2, 5.4)},
        {13, 1, 0, PixelType::Grey, f(0, 0, 8.7, 5.4)},
        {23, 0, 1, PixelType::BlackWhite, f(0, 0, 9.2, 5.4)},
        {23, 1, 1, PixelType::BlackWhite, f(1.5, 0, 6.9, 9.2)},
        {12, 1, 0, PixelType::Grey, f(1.5, 0, 6.9, 8.7)},
        {20, 0, 0, PixelType::Grey, f(0, 0, 8.7, 5.4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const AcquireSettings s =
            settingsOfType(row.type, row.adf, row.bian, presetValues(QStringLiteral("1"), 9, 9, 9));
        EXPECT_EQ(s.pixelType, row.pixel);
        EXPECT_EQ(s.frameInches, row.frame);
        EXPECT_EQ(s.feeder, row.adf == 1);
        EXPECT_FALSE(s.duplex);
        EXPECT_FALSE(s.showSourceDialog);
        EXPECT_EQ(s.dpi, 300);
        EXPECT_EQ(s.brightness, 0);
        EXPECT_EQ(s.threshold, 120);
        EXPECT_EQ(s.contrast, 200);
    }
    // Preset "2" raises only the threshold, to 130; preset "3" takes the three given values
    // unchanged.
    const PresetValues unclear = presetValues(QStringLiteral("2"), 9, 9, 9);
    EXPECT_EQ(unclear.threshold, 130);
    const PresetValues custom = presetValues(QStringLiteral("3"), -40, 99, 250);
    EXPECT_EQ(custom.brightness, -40);
    EXPECT_EQ(custom.threshold, 99);
    EXPECT_EQ(custom.contrast, 250);
}

// Each type and feeder flag gives a page group and whether pages are rotated or inverted; only
// type 23 inverts in these rows.
TEST(TwainPages, GroupAndTurnsByTypeAndMode) {
    using scannertypes::TwainGroup;
    struct Row {
        int type;
        int adf;
        TwainGroup group;
        bool rotate;
        bool invert;
    };
    const Row rows[] = {
        {9, 1, TwainGroup::Picture, false, false},
        {7, 1, TwainGroup::Feeder, true, false},
        {7, 0, TwainGroup::Feeder, true, false},
        {11, 1, TwainGroup::Flatbed, false, false},
        {19, 0, TwainGroup::Flatbed, true, false},
        {12, 0, TwainGroup::Feeder, true, false},
        {20, 0, TwainGroup::Flatbed, false, false},
        {20, 1, TwainGroup::Feeder, true, false},
        {23, 0, TwainGroup::Flatbed, false, true},
        {23, 1, TwainGroup::Feeder, true, true},
        // A page reaching the handler under another type is recognized as a picture.
        {5, 1, TwainGroup::Picture, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("type %1 adf %2").arg(row.type).arg(row.adf).toStdString());
        const scannertypes::TwainMode& mode = scannertypes::twainMode(scannertypes::traitsOf(row.type), row.adf);
        EXPECT_EQ(mode.group, row.group);
        EXPECT_EQ(mode.rotate, row.rotate);
        EXPECT_EQ(mode.invert, row.invert);
    }
}
