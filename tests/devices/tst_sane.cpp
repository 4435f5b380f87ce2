// The TWAIN acquisition over SANE's test backend: the source list through the alias table, the
// capabilities as the device takes them, the feeder's ten pages, and the device errors that stop a
// batch part-way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "saneacquire.h"
#include "sanetestbackend.h"

using namespace devices;

namespace {

class Sane : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend.isValid());
        backend.configureDevices({});
        backend.writeSyscfg(
            "[TwainSources]\nAV160=test:0\n方正扫描仪 Z580=nosuch:0\nFB2000, FB2100=test:1\n[Twain]\nDefault=test:0\n");
    }

    AcquireSettings a4Feeder() const {
        AcquireSettings s;
        s.feeder = true;
        s.pixelType = PixelType::Grey;
        s.dpi = 300;
        s.frameInches = QRectF(0, 0, 8.27, 11.69);
        return s;
    }

    void TearDown() override { backend.configureDevices({}); }

    // The test backend stops its reader thread with an asynchronous cancel, which hangs the test
    // process when it catches that thread inside the allocator: as it starts a page or exits after
    // one. For the tests that end a batch inside a page: pages small enough for the reader to hand
    // over whole and finish at once, read back in small parts with a pause between them, so that
    // neither the device's break nor the last part of a page meets a reader still at work.
    // Configures the device before the acquisition starts.
    AcquireSettings smallFeeder(SaneAcquisition& twain) const {
        backend.configureDevices("read-limit true\nread-limit-size 1024\n");
        twain.setIdle([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        AcquireSettings s = a4Feeder();
        s.frameInches = QRectF(0, 0, 0.5, 0.5);
        return s;
    }

    SaneTestBackend backend;
};

}  // namespace

TEST_F(Sane, SourcesAreTheAliasesOfPresentDevicesThenTheOthersByTheirOwnName) {
    SaneAcquisition twain(backend.appPath());
    const QStringList names = twain.sourceNames();
    // The alias of a device that is not there is left out.
    EXPECT_EQ(names, QStringList({QStringLiteral("AV160"), QStringLiteral("FB2000, FB2100")}));
    ASSERT_TRUE(twain.selectSource(1));
    EXPECT_EQ(twain.selectedDevice(), QStringLiteral("test:1"));
    EXPECT_FALSE(twain.selectSource(2));
    twain.selectDefaultSource();
    EXPECT_EQ(twain.selectedDevice(), QStringLiteral("test:0"));
    twain.close();

    backend.writeSyscfg("[TwainSources]\nAV160=test:1\n");
    SaneAcquisition plain(backend.appPath());
    EXPECT_EQ(plain.sourceNames(), QStringList({QStringLiteral("AV160"), QStringLiteral("Noname frontend-tester")}));
}

TEST_F(Sane, TheFeederDeliversItsTenPagesWithTheSettingsClampedToTheDevice) {
    SaneAcquisition twain(backend.appPath());
    twain.selectDefaultSource();
    AcquireSettings s = a4Feeder();
    s.brightness = 0;
    s.threshold = 120;
    twain.setSettings(s);
    QList<QSize> sizes;
    const AcquireResult result = twain.acquire([&](const QImage& page) {
        sizes << page.size();
        return true;
    });
    EXPECT_EQ(result.end, AcquireResult::End::FeederEmpty);
    EXPECT_EQ(result.pages, 10);
    ASSERT_EQ(sizes.size(), 10);
    // A4 is larger than the test device's 200 mm: the frame is clamped to what it can do.
    const QStringList applied = twain.appliedOptions();
    EXPECT_TRUE(applied.contains(QStringLiteral("source=Automatic Document Feeder")))
        << applied.join(' ').toStdString();
    EXPECT_TRUE(applied.contains(QStringLiteral("mode=Gray")));
    EXPECT_TRUE(applied.contains(QStringLiteral("resolution=300")));
    EXPECT_TRUE(applied.contains(QStringLiteral("br-x=200")));
    EXPECT_TRUE(applied.contains(QStringLiteral("br-y=200")));
    // The device has no brightness or threshold: skipped, not fatal.
    EXPECT_FALSE(applied.join(' ').contains(QStringLiteral("brightness")));
    EXPECT_NEAR(sizes.first().width(), 200 / 25.4 * 300, 2);
    EXPECT_NEAR(sizes.first().height(), 200 / 25.4 * 300, 2);
    twain.close();
}

TEST_F(Sane, FlatbedBlackAndWhiteTakesOnePage) {
    SaneAcquisition twain(backend.appPath());
    twain.selectDefaultSource();
    AcquireSettings s;
    s.pixelType = PixelType::BlackWhite;
    s.dpi = 5000;  // beyond the device: clamped
    s.frameInches = QRectF(QPointF(1.5, 0.6), QPointF(5.5, 8.6));
    twain.setSettings(s);
    int pages = 0;
    const AcquireResult result = twain.acquire([&](const QImage& page) {
        ++pages;
        EXPECT_EQ(page.format(), QImage::Format_Mono);
        return true;
    });
    EXPECT_EQ(result.end, AcquireResult::End::FeederEmpty);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(twain.appliedOptions().contains(QStringLiteral("source=Flatbed")));
    EXPECT_TRUE(twain.appliedOptions().contains(QStringLiteral("resolution=1200")));
    EXPECT_TRUE(twain.appliedOptions().contains(QStringLiteral("depth=1")));
    twain.close();
}

TEST_F(Sane, ADeviceErrorAtPageFourKeepsTheThreePagesBeforeIt) {
    struct Row {
        const char* status;
        const char* text;
    };
    const Row rows[] = {
        {"SANE_STATUS_JAMMED", "扫描仪卡纸"},
        {"SANE_STATUS_COVER_OPEN", "扫描仪盖板未合上"},
        {"SANE_STATUS_IO_ERROR", "扫描仪读写错误"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        SaneAcquisition twain(backend.appPath());
        twain.selectDefaultSource();
        twain.setSettings(smallFeeder(twain));
        int pages = 0;
        const AcquireResult result = twain.acquire([&](const QImage&) {
            if (++pages == 3) {
                EXPECT_TRUE(twain.setOption("read-return-value", row.status));
            }
            return true;
        });
        EXPECT_EQ(result.end, AcquireResult::End::DeviceError);
        EXPECT_EQ(result.pages, 3);
        EXPECT_EQ(pages, 3);
        EXPECT_TRUE(result.errorText.startsWith(QString::fromUtf8(row.text))) << result.errorText.toStdString();
        EXPECT_FALSE(result.succeeded());
        twain.close();
    }
}

TEST_F(Sane, EndOfFeedReportedByReadEndsTheBatchCleanly) {
    SaneAcquisition twain(backend.appPath());
    twain.selectDefaultSource();
    twain.setSettings(smallFeeder(twain));
    int pages = 0;
    const AcquireResult result = twain.acquire([&](const QImage&) {
        if (++pages == 2) twain.setOption("read-return-value", "SANE_STATUS_NO_DOCS");
        return true;
    });
    EXPECT_EQ(result.end, AcquireResult::End::FeederEmpty);
    EXPECT_EQ(result.pages, 2);
    twain.close();
}

// Pages the program will not take end the batch as refused, with the pages before them kept. A
// page too large is refused from the device's parameters, before it starts.
TEST_F(Sane, RefusedPagesEndTheBatchWithThePagesBeforeThem) {
    {
        SaneAcquisition twain(backend.appPath());
        twain.selectDefaultSource();
        twain.setMaxPageSide(1000);
        twain.setSettings(a4Feeder());
        int pages = 0;
        const AcquireResult result = twain.acquire([&](const QImage&) { return ++pages, true; });
        EXPECT_EQ(result.end, AcquireResult::End::Refused);
        EXPECT_EQ(pages, 0);
        EXPECT_TRUE(result.errorText.contains(QStringLiteral("过大"))) << result.errorText.toStdString();
        twain.close();
    }
    {
        // A page that ends before its first byte.
        SaneAcquisition twain(backend.appPath());
        twain.selectDefaultSource();
        twain.setSettings(smallFeeder(twain));
        int pages = 0;
        const AcquireResult result = twain.acquire([&](const QImage&) {
            if (++pages == 1) twain.setOption("read-return-value", "SANE_STATUS_EOF");
            return true;
        });
        EXPECT_EQ(result.end, AcquireResult::End::Refused);
        EXPECT_EQ(result.pages, 1);
        EXPECT_EQ(result.errorText, QStringLiteral("扫描仪送来的图像为空"));
        twain.close();
    }
    {
        // A device that does not know its page's length: the page is refused once it grows too
        // long, and read to its end all the same.
        backend.configureDevices("hand-scanner true\n");
        SaneAcquisition twain(backend.appPath());
        twain.selectDefaultSource();
        AcquireSettings s = a4Feeder();
        s.dpi = 200;
        twain.setSettings(s);
        twain.setMaxPageSide(1000);
        int pages = 0;
        const AcquireResult result = twain.acquire([&](const QImage&) { return ++pages, true; });
        backend.configureDevices({});
        EXPECT_EQ(result.end, AcquireResult::End::Refused);
        EXPECT_EQ(pages, 0);
        EXPECT_EQ(result.errorText, QStringLiteral("扫描图像过大，无法处理"));
        twain.close();
    }
    {
        // The device goes on after a refused batch: the next batch takes the whole feeder.
        SaneAcquisition twain(backend.appPath());
        twain.selectDefaultSource();
        twain.setSettings(a4Feeder());
        twain.setMaxPageSide(1000);
        EXPECT_EQ(twain.acquire([](const QImage&) { return true; }).end, AcquireResult::End::Refused);
        twain.setMaxPageSide(SaneAcquisition::defaultMaxPageSide);
        const AcquireResult again = twain.acquire([](const QImage&) { return true; });
        EXPECT_EQ(again.end, AcquireResult::End::FeederEmpty);
        EXPECT_EQ(again.pages, 10);
        twain.close();
    }
}

TEST_F(Sane, AMissingDeviceOrAForeignThreadOpensNothing) {
    SaneAcquisition twain(backend.appPath());
    ASSERT_FALSE(twain.sourceNames().isEmpty());
    EXPECT_FALSE(twain.selectSource(-1));
    // A device that is not there (or went away) cannot be opened.
    backend.writeSyscfg("[Twain]\nDefault=test:7\n");
    twain.selectDefaultSource();
    EXPECT_EQ(twain.acquire([](const QImage&) { return true; }).end, AcquireResult::End::OpenFailed);
    // The session stays with the thread that opened it.
    twain.selectSource(0);
    AcquireResult elsewhere;
    std::thread other([&] { elsewhere = twain.acquire([](const QImage&) { return true; }); });
    other.join();
    EXPECT_EQ(elsewhere.end, AcquireResult::End::OpenFailed);
    // Back on its own thread the device serves again.
    const AcquireResult home = twain.acquire([](const QImage&) { return true; });
    EXPECT_EQ(home.end, AcquireResult::End::FeederEmpty);
    twain.close();
}

TEST_F(Sane, AHandlerThatThrowsLeavesTheDeviceClosedForTheNextBatch) {
    SaneAcquisition twain(backend.appPath());
    twain.selectDefaultSource();
    twain.setSettings(a4Feeder());
    EXPECT_THROW(twain.acquire([](const QImage&) -> bool { throw std::runtime_error("handler"); }), std::runtime_error);
    const AcquireResult again = twain.acquire([](const QImage&) { return true; });
    EXPECT_EQ(again.end, AcquireResult::End::FeederEmpty);
    EXPECT_EQ(again.pages, 10);
    twain.close();
}
