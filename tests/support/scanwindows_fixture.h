#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "scanloop.h"
#include "scriptedmessageservice.h"
#include "signedin.h"
#include "testprogramfolder.h"

class TDataModule1;
class Tfrm_mdi;
class Tfrm_scan;

// A signed-in enterprise with scanner type "2" and its main window shown, for the tests of the scan
// run and the review windows. The review windows recognize nothing unless a test asks for the real
// recognizers; the run state starts empty and the installed scanner is removed afterwards.
class ScanWindowsFixture : public ::testing::Test {
public:
    struct Options {
        QString taxId = signedin::taxId;
        // The scanner of the types "0" to "4" installed before the main window shows.
        std::shared_ptr<scanloop::SheetScanner> scanner;
        bool realRecognition = false;
    };

    void SetUp() override { startScanWindows(Options{}); }
    void TearDown() override;

    // Signs in and shows the main window; call from SetUp.
    void startScanWindows(const Options& options);

    // Runs what the last action posted, deletions of closed windows included.
    static void settle();
    void pressScan();
    // The names of the review windows that are not closing, sorted.
    QStringList reviewWindows() const;
    Tfrm_scan* review(int imageNo) const;
    // Presses a button of the review window of that image number.
    void press(int imageNo, const char* button);
    // "frm_scan" + from .. to.
    static QStringList names(int from, int to);

    TestProgramFolder folder;
    ScriptedMessageService messages;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfrm_mdi> mw;
};
