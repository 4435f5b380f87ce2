// A ScanCtrl run through the program folder's stand-in over a SANE device that an error ends after
// its first page, so the library still holds the device; then what comes after it, and main returns:
//   heldscanner <program folder> <after>
// after: "exit"    the program's exit step, then another user of SANE takes the device
//        "prescan" the settings window's pre-scan takes the device, as the program claims it
//        "ended"   another user of libsane ends its session under the held device
// Exits with 0 when everything after the run reached the device, 4 when something did not, 2 on
// bad arguments or a run that did not go as planned; a crash at exit is a signal.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <stdexcept>

#include "messageservice.h"
#include "saneacquire.h"
#include "scanloop.h"
#include "scanpaths.h"
#include "scanrun.h"

namespace {

// Every message is a failure of what the helper does; they are counted, never shown.
class CountedMessages : public MessageService {
public:
    int count = 0;
    MsgAnswer message(const QString&, const QString&, MsgIcon, MsgButtons, MsgAnswer answer) override {
        ++count;
        return answer;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override { return {}; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// The main window of a run that an error breaks off before its second sheet.
class BrokenHost : public scanloop::ScanHost {
public:
    explicit BrokenHost(scanrun::ScanRunState& state) : m_state(state) {}
    int pages = 0;
    int preScan = 0;

    int nextImageNo() const override { return m_next; }
    void setNextImageNo(int imageNo) override { m_next = imageNo; }
    void setImageFile(const QString&) override {}
    void openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill&) override {
        ++pages;
        m_state.pageOpened(imageNo, imagePath, scanrun::Recognizer::FzReco1);
    }
    void showProgress(const QString& text) override {
        if (text == QStringLiteral("正在扫描第2张...")) throw std::runtime_error("the main window is gone");
    }
    void setToolPanelEnabled(bool) override {}
    void notifyActiveWindow() override {}
    void raiseActiveWindow() override {}
    void serveEvents() override {}
    int preScanFlag() const override { return preScan; }

private:
    scanrun::ScanRunState& m_state;
    int m_next = 1;
};

// A user of SANE of its own: true when it read a page from the default source.
bool anotherUserReadsAPage(const QString& programFolder) {
    devices::SaneAcquisition sane(programFolder);
    sane.selectDefaultSource();
    const devices::AcquireResult result = sane.acquire([](const QImage&) { return true; });
    sane.close();
    return result.succeeded() && result.pages > 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return 2;
    const QString programFolder = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
    const QString after = args.at(2);
    CountedMessages messages;
    MessageService::install(&messages);

    scanrun::ScanRunState state;
    BrokenHost host(state);
    scanloop::RunSettings settings;
    settings.scanType = QStringLiteral("10");
    settings.appPath = programFolder;
    settings.tempPath = programFolder;
    try {
        scanloop::run(host, state, nullptr, settings);
        return 2;
    } catch (const std::runtime_error&) {
    }
    if (host.pages != 1 || messages.count != 0) return 2;

    bool reached = true;
    if (after == QLatin1String("exit")) {
        scanloop::endScan(settings.scanType);
        reached = anotherUserReadsAPage(programFolder);
    } else if (after == QLatin1String("prescan")) {
        host.preScan = 1;
        scanpaths::preScan(host, state, settings);
        reached = messages.count == 0;
    } else if (after == QLatin1String("ended")) {
        devices::SaneAcquisition other(programFolder);
        other.sourceNames();
        other.close();
    } else {
        return 2;
    }
    MessageService::install(nullptr);
    return reached ? 0 : 4;
}
