// The scanner type table: for every code "0" to "25" how its run scans and opens windows, what
// happens to its pages after the run, what the settings window shows for it, and how the sheet
// loop of the types "0" to "4" talks to the operator; codes outside the table.
#include <gtest/gtest.h>

#include "scannertypes.h"

using namespace scannertypes;

namespace {

// Run folder with its trailing slash; every expected path is this text joined directly to a page
// name.
const QString t = QStringLiteral("/tmp/run/");

// One row per code, 0 to 25. The mode argument is 0 for single-sheet and 1 for continuous. Always
// uses the feeder in both modes, InContinuousMode only in mode 1, and Never in neither. Only the
// TwainByMode types, 20 to 23, change their page image with the mode: a scan name for single
// sheets and a qv name on the feeder. Type 25 has no page path at all, and like 24 it has no
// recognizer.
TEST(ScannerTypes, EveryCodeHasItsPathFeederWindowRuleRecognizerAndPageImage) {
    struct Row {
        int code;
        ScanPath path;
        Feeder feeder;
        WindowRule rule;
        std::optional<Recognizer> recognizer;
        const char* pageSingleSheet;  // page 7 in single-sheet mode
        const char* pageFeeder;       // page 7 in continuous mode
    };
    using enum ScanPath;
    using enum Feeder;
    using enum WindowRule;
    using enum Recognizer;
    // Stands for a type with no recognizer, as used by 24 and 25.
    const auto none = std::nullopt;
    const Row rows[] = {
        {0, MScan, Never, TenWindows, RecoScan, "qv0007.bmp", "qv0007.bmp"},
        {1, MScanV3, Never, TenWindows, RecoScan, "qv0007.bmp", "qv0007.bmp"},
        {2, MScanV3, InContinuousMode, TenWindows, RecoScan, "qv0007.bmp", "qv0007.bmp"},
        {3, MScanV3, InContinuousMode, TenWindows, RecoScan, "qv0007.bmp", "qv0007.bmp"},
        {4, MScanV3, InContinuousMode, TenWindows, RecoScan, "qv0007.bmp", "qv0007.bmp"},
        {5, Zuvudur, Never, EveryPage, RecoScanOther, "scan0007.tif", "scan0007.tif"},
        {6, Zuvudur, InContinuousMode, EveryPage, FzReco, "scan0007.tif", "scan0007.tif"},
        {7, TwainFeeder, InContinuousMode, TenWindows, RecoScanOther, "qv0007.bmp", "qv0007.bmp"},
        {8, Zuvudur, InContinuousMode, EveryPage, FzReco, "scan0007.tif", "scan0007.tif"},
        {9, TwainPicture, InContinuousMode, TenPerRun, FzReco, "scan0007.bmp", "scan0007.bmp"},
        {10, ScanCtrl, Always, EveryPage, FzReco1, "scan0007.bmp", "scan0007.bmp"},
        {11, TwainFlatbed, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "scan0007.bmp"},
        {12, TwainFeeder, InContinuousMode, TenWindows, RecoScanOther, "qv0007.bmp", "qv0007.bmp"},
        {13, TwainFlatbed, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "scan0007.bmp"},
        {14, TwainFlatbed, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "scan0007.bmp"},
        {15, TwainFlatbed, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "scan0007.bmp"},
        {16, TwainFlatbed, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "scan0007.bmp"},
        {17, TwainFeeder, InContinuousMode, TenWindows, RecoScanOther, "qv0007.bmp", "qv0007.bmp"},
        {18, TwainFeeder, InContinuousMode, TenWindows, RecoScanOther, "qv0007.bmp", "qv0007.bmp"},
        {19, TwainFlatbed, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "scan0007.bmp"},
        {20, TwainByMode, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "qv0007.bmp"},
        {21, TwainByMode, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "qv0007.bmp"},
        {22, TwainByMode, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "qv0007.bmp"},
        {23, TwainByMode, InContinuousMode, TenWindows, RecoScanOther, "scan0007.bmp", "qv0007.bmp"},
        {24, AW500, Never, EveryPage, none, "qvScanTempFile/qv0007.tif", "qvScanTempFile/qv0007.tif"},
        {25, Epson, InContinuousMode, EveryPage, none, nullptr, nullptr},
    };
    // Comparing the table size with all() makes a type added to the table without a row here fail
    // at once.
    ASSERT_EQ(all().size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const QString code = QString::number(row.code);
        // find gives nothing for codes outside the table, so the ASSERT stops a missing code
        // before its fields are read.
        const std::optional<ScannerType> type = find(code);
        ASSERT_TRUE(type.has_value());
        EXPECT_EQ(type->code, row.code);
        EXPECT_EQ(type->path, row.path);
        EXPECT_EQ(type->feeder, row.feeder);
        EXPECT_EQ(usesFeeder(*type, 0), row.feeder == Always);
        EXPECT_EQ(usesFeeder(*type, 1), row.feeder != Never);
        EXPECT_EQ(type->rule, row.rule);
        EXPECT_EQ(type->recognizer, row.recognizer);
        // The Epson library names its pages itself.
        const auto page = [&](const char* name) { return name ? t + QLatin1String(name) : QString(); };
        // Page 7 is padded to four digits in every name, as in qv0007.bmp.
        EXPECT_EQ(pageImagePath(t, code, 7, 0), page(row.pageSingleSheet));
        EXPECT_EQ(pageImagePath(t, code, 7, 1), page(row.pageFeeder));
    }
}

// Type 9 is the only one whose waiting page name drops the qv prefix; the rest give qv0013. Types
// 5, 6 and 25 neither count on close nor hand waiting pages on. The archive kind splits the TWAIN
// types: MonoBmp for 11 to 20 and CopyBmp for 21 to 23. All of 11 to 23 still hand the run's page
// image to the other recognizer, while 5 alone gives it RotatedFScan.
TEST(ScannerTypes, AfterTheRunClosesExitFilesArchiveAndTheOtherRecognizerFollowTheType) {
    struct Row {
        int code;
        bool closeCountsAndHandsOn;
        const char* waitingPageName;  // of page 13
        ExitFiles exitFiles;
        ArchiveKind archive;
        OtherRecognizerPage otherPage;
    };
    using enum ExitFiles;
    using enum ArchiveKind;
    using enum OtherRecognizerPage;
    const Row rows[] = {
        {0, true, "qv0013", QvBmp, CopyBmp, None},
        {1, true, "qv0013", QvBmp, CopyBmp, None},
        {2, true, "qv0013", QvBmp, CopyBmp, None},
        {3, true, "qv0013", QvBmp, CopyBmp, None},
        {4, true, "qv0013", QvBmp, CopyBmp, None},
        {5, false, "qv0013", ScanFiles, CopyTif, RotatedFScan},
        {6, false, "qv0013", ScanFiles, CopyTif, None},
        {7, true, "qv0013", QvBmp, CopyBmp, PageImageOfRun},
        {8, true, "qv0013", ScanFiles, CopyBmp, None},
        {9, true, "0013", ScanFiles, CopyBmp, None},
        {10, true, "qv0013", QvBmp, CopyBmp, None},
        {11, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {12, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {13, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {14, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {15, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {16, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {17, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {18, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {19, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {20, true, "qv0013", QvBmp, MonoBmp, PageImageOfRun},
        {21, true, "qv0013", QvBmp, CopyBmp, PageImageOfRun},
        {22, true, "qv0013", QvBmp, CopyBmp, PageImageOfRun},
        {23, true, "qv0013", QvBmp, CopyBmp, PageImageOfRun},
        {24, true, "qv0013", QvBmp, CopyTif, None},
        {25, false, "qv0013", QvScanTempFolderBmp, CopyBmp, None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const QString code = QString::number(row.code);
        // traitsOf takes the code as text here and as an int elsewhere. For codes outside the
        // table it gives default traits instead of nothing.
        const ScannerType& type = traitsOf(code);
        EXPECT_EQ(type.code, row.code);
        EXPECT_EQ(type.closeCountsAndHandsOn, row.closeCountsAndHandsOn);
        EXPECT_EQ(waitingPageName(code, 13), QLatin1String(row.waitingPageName));
        EXPECT_EQ(type.exitFiles, row.exitFiles);
        EXPECT_EQ(type.archive, row.archive);
        EXPECT_EQ(type.otherRecognizerPage, row.otherPage);
    }
}

// A null model means the type has no row in the settings list, yet such types still carry mode
// flags, as 12 and 19 do. Only 5 and 6 show the driver buttons. The two single-sheet flags are set
// apart: types 2 and 12 start single-sheet when chosen but not on load, and types 5, 19 and 24 the
// other way round.
TEST(ScannerTypes, TheSettingsWindowListsItsModelsWithTheirButtonsAndScanModes) {
    struct Row {
        int code;
        const char* model;  // nullptr: no row in the settings list
        bool driverButtons;
        bool singleSheetWhenChosen;
        bool singleSheetOnLoad;
    };
    const Row rows[] = {
        {0, "泓岱I型", false, true, true},
        {1, "泓岱IA型", false, true, true},
        {2, "泓岱II型", false, true, false},
        {3, "泓岱IIA型", false, false, false},
        {4, "泓岱III型", false, false, false},
        {5, "泓岱IB型(Z580,Z510,Z500)", true, false, true},
        {6, "泓岱IIB型(方正Z580)", true, false, false},
        {7, "虹光AV100", false, false, false},
        {8, nullptr, false, false, false},
        {9, nullptr, false, false, false},
        {10, nullptr, false, false, false},
        {11, "虹光D800", false, true, true},
        {12, nullptr, false, true, false},
        {13, "虹光FB1600", false, true, true},
        {14, "虹光FB2100", false, true, true},
        {15, "虹光FB1800A", false, true, true},
        {16, "虹光FB1800B", false, true, true},
        {17, "虹光AV120", false, false, false},
        {18, "虹光AV180", false, false, false},
        {19, nullptr, false, false, true},
        {20, "虹光AM3200", false, false, false},
        {21, "虹光AV690", false, false, false},
        {22, "虹光AV710", false, false, false},
        {23, "虹光AV830", false, false, false},
        {24, "虹光AW500", false, false, true},
        {25, "爱普生GT1500", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const ScannerType& type = traitsOf(row.code);
        EXPECT_EQ(type.model, row.model ? QString::fromUtf8(row.model) : QString());
        EXPECT_EQ(type.driverButtons, row.driverButtons);
        EXPECT_EQ(type.singleSheetWhenChosen, row.singleSheetWhenChosen);
        EXPECT_EQ(type.singleSheetOnLoad, row.singleSheetOnLoad);
    }
}

// Only the sheet scanner types 0 to 4 are checked. Type 0 shows no progress and tells nothing when
// paper runs out. Types 1 and 2 announce the next sheet and end the scan after a failed call.
// Types 3 and 4 show each sheet only. All five must be on a sheet scanner path.
TEST(ScannerTypes, OnlyMScanRunsQuietlyAndTheFirstTwoMScanV3TypesAnnounceTheNextSheet) {
    struct Row {
        int code;
        Progress progress;
        bool paperOutTold;
        bool endScanAfterFailedCall;
    };
    using enum Progress;
    const Row rows[] = {
        {0, None, false, false},     {1, EachSheetAndNext, true, true}, {2, EachSheetAndNext, true, true},
        {3, EachSheet, true, false}, {4, EachSheet, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const ScannerType& type = traitsOf(row.code);
        EXPECT_EQ(type.progress, row.progress);
        EXPECT_EQ(type.paperOutTold, row.paperOutTold);
        EXPECT_EQ(type.endScanAfterFailedCall, row.endScanAfterFailedCall);
        EXPECT_TRUE(isSheetScannerPath(type.path));
    }
}

// The code text must match a table entry exactly: a leading zero, a blank on either side, a letter
// or an empty text finds nothing. Such codes still get the defaults checked below, which match
// types 0 to 4 for closing, page names, exit files and archiving.
TEST(ScannerTypes, CodesOutsideTheTableHaveNoPathAndTheDefaultTraits) {
    for (const char* unknown : {"26", "-1", "", "07", " 7", "A", "5 "}) {
        SCOPED_TRACE(unknown);
        const QString code = QLatin1String(unknown);
        EXPECT_FALSE(find(code).has_value());
        const ScannerType& type = traitsOf(code);
        EXPECT_EQ(type.path, ScanPath::None);
        EXPECT_FALSE(isSheetScannerPath(type.path));
        // Closes still count and hand waiting pages on; pages are named and archived as "qv" .bmp.
        EXPECT_TRUE(type.closeCountsAndHandsOn);
        EXPECT_EQ(waitingPageName(code, 13), QStringLiteral("qv0013"));
        EXPECT_EQ(pageImagePath(t, code, 7, 0), t + QStringLiteral("qv0007.bmp"));
        EXPECT_EQ(type.exitFiles, ExitFiles::QvBmp);
        EXPECT_EQ(type.archive, ArchiveKind::CopyBmp);
        EXPECT_EQ(type.otherRecognizerPage, OtherRecognizerPage::None);
        EXPECT_FALSE(type.driverButtons);
        EXPECT_FALSE(type.singleSheetWhenChosen);
        EXPECT_FALSE(type.singleSheetOnLoad);
    }
    // The int overloads reject -1 the same way.
    EXPECT_FALSE(find(-1).has_value());
    EXPECT_EQ(traitsOf(-1).path, ScanPath::None);
}

// imageNumberText pads to four digits but never cuts: 12345 stays whole inside a type 2 feeder
// page name, and 10000 does in type 9's unprefixed waiting name.
TEST(ScannerTypes, ImageNumbersHaveFourDigitsAndKeepAllOfThemPastNineThousandNineHundredNinetyNine) {
    EXPECT_EQ(imageNumberText(7), QStringLiteral("0007"));
    EXPECT_EQ(imageNumberText(12345), QStringLiteral("12345"));
    EXPECT_EQ(pageImagePath(t, QStringLiteral("2"), 12345, 1), t + QStringLiteral("qv12345.bmp"));
    EXPECT_EQ(waitingPageName(QStringLiteral("9"), 10000), QStringLiteral("10000"));
}

// Each inner list holds, by index, the model numbers that types 0 to 4 take. Model 216 is in type
// 2's list, and type 0, type 3 and the non-MScan type 5 refuse it.
TEST(ScannerTypes, TheMScanTypesTakeTheirModelsAndNameSomeWrongOnes) {
    const QList<QList<int>> accepted = {
        {193},
        {212, 24698, 267583241},
        {216, 14, 40, 59, 267583251, 267583249},
        {7, 60, 24699, 267583240, 267583248},
        {50, 40, 234, 61, 267583250},
    };
    for (int code = 0; code <= 4; ++code) {
        SCOPED_TRACE(code);
        for (int model : accepted[code]) EXPECT_TRUE(takesModel(traitsOf(code), model)) << model;
    }
    EXPECT_FALSE(takesModel(traitsOf(0), 216));
    EXPECT_FALSE(takesModel(traitsOf(3), 216));
    EXPECT_FALSE(takesModel(traitsOf(5), 216));

    struct Case {
        int type;
        int model;
        const char* caption;  // nullptr: no message
        const char* text;
    };
    // No message does not always mean the model is taken. Type 1 with 216, type 2 with 100 and
    // type 4 with 7 lie outside their accepted lists yet give none. Captions and texts vary by
    // type: type 1 with model 7 gets its own caption, and type 2 spells that model's name
    // differently from types 0 and 1.
    const Case cases[] = {
        {0, 234, "提示", "扫描仪型号不对，此型号为III型"},
        {0, 216, "提示", "扫描仪型号不对，此型号为II型"},
        {0, 7, "提示", "扫描仪型号不对，此型号为II A型"},
        {0, 193, nullptr, nullptr},  // taken
        {1, 234, "提示", "扫描仪型号不对，此型号为III型"},
        {1, 193, "提示", "扫描仪型号不对，此型号为I型"},
        {1, 7, "泓岱系统", "扫描仪型号不对，此型号为II A型"},
        {1, 216, nullptr, nullptr},
        {2, 193, "提示", "扫描仪型号不对，此型号为I型"},
        {2, 7, "提示", "扫描仪型号不对，此型号为IIA型"},
        {2, 234, "提示", "扫描仪型号不对，此型号为III型"},
        {2, 100, nullptr, nullptr},
        {3, 216, "提示", "扫描仪型号不对，此型号为II型"},
        {3, 234, "提示", "扫描仪型号不对，此型号为III型"},
        {3, 193, "提示", "扫描仪型号不对，此型号为I型"},
        {4, 193, "提示", "扫描仪型号不对，此型号为I型"},
        {4, 216, "提示", "扫描仪型号不对，此型号为II型"},
        {4, 7, nullptr, nullptr},
        {4, 234, nullptr, nullptr},  // taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 model %2").arg(c.type).arg(c.model).toStdString());
        const std::optional<ModelMessage> message = wrongModelMessage(traitsOf(c.type), c.model);
        // A null caption stands for no message, and then the text is not read.
        if (!c.caption) {
            EXPECT_FALSE(message.has_value());
            continue;
        }
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(message->text, QString::fromUtf8(c.text));
    }
    // The MScanV3 types' own parameters.
    for (int code = 1; code <= 4; ++code) {
        SCOPED_TRACE(code);
        // Type 4 alone uses 140 as unclearThreshold, while types 1 to 3 use 160. The area follows
        // the scan mode for 2 to 4 but not for 1.
        EXPECT_EQ(traitsOf(code).unclearThreshold, code == 4 ? 140 : 160);
        EXPECT_EQ(traitsOf(code).areaByScanMode, code >= 2);
    }
}

}  // namespace
