// Failures of the scanner libraries as the operator meets them through the scan button: a SANE
// device that jams under the AW500 and ScanCtrl stand-ins, and an AW500 library whose version call
// fails outright.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "datamodule.h"
#include "messageservice.h"
#include "sanetestbackend.h"
#include "scanpaths.h"
#include "scanwindows_fixture.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");

class VendorFailures : public ScanWindowsFixture {
public:
    void SetUp() override {
        ASSERT_TRUE(backend.isValid());
        ASSERT_TRUE(folder.isValid());
        for (const char* file : {"HongGuang/libscanreco.so", "libScanCtrl.so"}) {
            const QString relative = QLatin1String(file);
            if (relative.contains(QLatin1Char('/'))) {
                ASSERT_TRUE(QDir(folder.path()).mkpath(relative.section(QLatin1Char('/'), 0, 0)));
            }
            QFile::remove(folder.file(relative));
            ASSERT_TRUE(QFile::copy(staged + relative, folder.file(relative))) << file;
        }
        // The stand-ins scan from SANE's test device.
        writeConfig("");
        backend.configureDevices({});
        startScanWindows(Options{});
    }

    void TearDown() override {
        // The libraries the run bound belong to this program folder.
        scanpaths::setDevices({});
        backend.configureDevices({});
        ScanWindowsFixture::TearDown();
    }

    void writeConfig(const QByteArray& more) {
        QFile config(folder.file(QStringLiteral("syscfg.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write("[Source]\nKind=sane\nDevice=test:0\n" + more);
    }

    // The test device stops its reader thread with an asynchronous cancel, which hangs the test
    // process when it catches that thread inside the allocator. A jam breaks off its first page:
    // pages small enough for the reader to hand over whole and finish at once. Pages read to their
    // end are of the device's usual size, which the reader cannot hand over before it is read.
    static constexpr const char* smallPages = "br_x 5.0\nbr_y 5.0\n";

    void jamTheDevice() const {
        backend.configureDevices(QByteArray(smallPages) + "read-status-code SANE_STATUS_JAMMED\n");
    }

    SaneTestBackend backend;
};

}  // namespace

TEST_F(VendorFailures, AnAw500JamIsShownAsAJamAndItsPageStillGetsAnEmptyWindow) {
    jamTheDevice();
    dm->ScanType = QStringLiteral("24");
    pressScan();
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().first().text, QStringLiteral("扫描仪卡纸"));
    EXPECT_EQ(messages.shown().first().caption, applicationTitle());
    EXPECT_EQ(messages.shown().first().icon, MsgIcon::None);
    // The operator decides in the page's window, whose image view says it has no image rather than
    // show an earlier sheet's.
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_TRUE(messages.shown().last().text.startsWith(QStringLiteral("无法显示图像文件")));
    EXPECT_EQ(reviewWindows(), names(1, 1));
    EXPECT_EQ(mw->NextImageNo, 2);
    Tfrm_scan* w = review(1);
    ASSERT_TRUE(w);
    EXPECT_FALSE(QFile::exists(w->ScanImageFile));
}

TEST_F(VendorFailures, AScanCtrlJamOnTheFirstSheetIsShownAsAScannerNotReady) {
    jamTheDevice();
    dm->ScanType = QStringLiteral("10");
    pressScan();
    ASSERT_EQ(messages.texts(), QStringList({QStringLiteral("初始化扫描仪失败,请检查线路是否正常")}));
    EXPECT_EQ(messages.last().caption, QStringLiteral("连接扫描仪"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(reviewWindows().isEmpty());
    EXPECT_EQ(mw->NextImageNo, 1);

    // Once the jam is cleared the same press scans the stack until the feeder is empty.
    backend.configureDevices({});
    messages.clear();
    pressScan();
    EXPECT_EQ(reviewWindows(), names(1, 10));
    EXPECT_EQ(messages.texts(), QStringList({QStringLiteral("共扫描10张")}));
}

TEST_F(VendorFailures, AnAw500VersionCallThatFailsEndsTheRunWithItsError) {
    writeConfig("[HongGuang]\nVersionCall=fail\n");
    dm->ScanType = QStringLiteral("24");
    pressScan();
    ASSERT_EQ(messages.texts(), QStringList({QStringLiteral("获取版本出错！")}));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(reviewWindows().isEmpty());
    EXPECT_EQ(mw->NextImageNo, 1);

    // A library that answers again is used again: the test device's blank page is scanned.
    writeConfig("[HongGuang]\nVersionCall=\n");
    backend.configureDevices({});
    messages.clear();
    pressScan();
    EXPECT_EQ(messages.texts(), QStringList({QStringLiteral("无法识别的发票")}));
    EXPECT_EQ(reviewWindows(), names(1, 1));
}

TEST_F(VendorFailures, AScanCtrlRunEndedByAPageThatCannotBeSavedLetsGoOfTheDevice) {
    // The second page's image cannot be written: a folder stands where it would go.
    ASSERT_TRUE(QDir().mkpath(dm->TempPath + QStringLiteral("scan0002.bmp")));
    dm->ScanType = QStringLiteral("10");
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reviewWindows(), names(1, 1));
    EXPECT_EQ(mw->NextImageNo, 2);

    // The next run, of another scanner, finds the device free: the test pattern is read and found
    // to carry no invoice.
    dm->ScanType = QStringLiteral("24");
    pressScan();
    EXPECT_EQ(messages.texts(), QStringList({QStringLiteral("无法识别的发票")}));
    EXPECT_EQ(reviewWindows(), names(1, 2));
    ASSERT_TRUE(review(2));
    EXPECT_FALSE(QImage(review(2)->ScanImageFile).isNull());
}

// A ScanCtrl run that an error broke off leaves the library holding the SANE device. The program's
// exit step and any other family's claim make it let go; and a program that ends while a library
// still holds a device whose session another user of libsane ended exits without touching it.
TEST(ScanCtrlHeldDevice, IsLetGoWhenClaimedOrAtExitAndNeverTouchedAfterMainReturns) {
    const SaneTestBackend backend;
    ASSERT_TRUE(backend.isValid());
    backend.configureDevices({});
    const QString library = backend.appPath() + QStringLiteral("libScanCtrl.so");
    ASSERT_TRUE(QFile::copy(staged + QStringLiteral("libScanCtrl.so"), library));
    backend.writeSyscfg("[Source]\nKind=sane\nDevice=test:0\n[Twain]\nDefault=test:0\n");
    for (const char* after : {"exit", "prescan", "ended"}) {
        SCOPED_TRACE(after);
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(QStringLiteral(HELD_SCANNER), {backend.appPath(), QLatin1String(after)});
        ASSERT_TRUE(helper.waitForFinished(300000));
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), 0);
    }
}
