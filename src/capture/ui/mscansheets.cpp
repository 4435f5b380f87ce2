/*
 * Drives sheet scans through either the MScan or the MScanV3 device, chosen per scan type by
 * isMScanV3. begin must run first. It loads the libraries when this object owns them, initialises
 * the device, checks the returned model code against the type, and remembers type, feeder mode and
 * model for scan and end. scan refills the device's parameter block from settingsOf, runs the scan
 * and maps the result to a Sheet, telling the operator about every stop except the end of the
 * paper. end closes the session on the device of the remembered type.
 */
#include "mscansheets.h"

#include "Unit_mdi.h"
#include "datamodule.h"
#include "messageservice.h"
#include "mscanrules.h"
#include "scannerlibrary.h"
#include "scannertypes.h"

namespace {

// Combines the scan type's fixed traits with the login context's scan settings; without
// DataModule1 those settings stay as the struct initialises them.
devices::ScanSettings settingsOf(const QString& scanType, int adfMode, int modelCode) {
    const scannertypes::ScannerType& type = scannertypes::traitsOf(scanType);
    devices::ScanSettings s;
    s.unclearThreshold = type.unclearThreshold;
    s.areaByScanMode = type.areaByScanMode;
    s.adfMode = adfMode;
    s.modelCode = modelCode;
    if (DataModule1) {
        s.scanPara = DataModule1->ScanPara;
        s.brightness = DataModule1->ScanBrightness;
        s.contrast = DataModule1->ScanContrast;
        s.threshold = DataModule1->ScanThreshold;
        s.bian = DataModule1->Bian;
    }
    return s;
}

// The MScan family's types are MScan's; the other types this scanner serves are MScanV3's.
bool isMScanV3(const QString& scanType) {
    return scannertypes::traitsOf(scanType).family != scannertypes::Family::MScan;
}

ScanWindowHandle mainWindowHandle() {
    return frm_mdi ? static_cast<ScanWindowHandle>(frm_mdi->winId()) : 0;
}

}  // namespace

// Only this constructor sets m_ownLibraries, so only it lets loadLibraries create devices. With
// injected devices, a null one stays null and begin reports an initialisation failure for its
// types.
MScanSheetScanner::MScanSheetScanner() : m_ownLibraries(true) {}

MScanSheetScanner::MScanSheetScanner(std::shared_ptr<devices::MScanDevice> mscan,
                                     std::shared_ptr<devices::MScanV3Device> mscanV3)
    : m_mscan(std::move(mscan)), m_mscanV3(std::move(mscanV3)) {}

MScanSheetScanner::~MScanSheetScanner() = default;

void MScanSheetScanner::loadLibraries() {
    if (!m_ownLibraries || !DataModule1) return;
    // A library that is missing answers like a scanner that is not connected.
    if (!m_mscan) {
        auto library = std::make_shared<devices::MScanLibrary>();
        library->load(devices::mscanLibraryPath(DataModule1->AppPath));
        m_mscan = library;
    }
    if (!m_mscanV3) {
        auto library = std::make_shared<devices::MScanV3Library>();
        library->load(devices::mscanV3LibraryPath(DataModule1->AppPath));
        m_mscanV3 = library;
    }
}

bool MScanSheetScanner::begin(const QString& scanType, int adfMode) {
    loadLibraries();
    m_scanType = scanType;
    m_adfMode = adfMode;
    const bool v3 = isMScanV3(scanType);
    if ((v3 && !m_mscanV3) || (!v3 && !m_mscan)) {
        const devices::ScanMessage m = devices::initFailureMessage(!v3);
        msg::bare(m.caption, m.text);
        return false;
    }
    try {
        m_modelCode = v3 ? m_mscanV3->InitializeScanner() : m_mscan->InitializeScanner();
    } catch (...) {
        m_modelCode = -1;
    }
    if (m_modelCode < 0) {
        const devices::ScanMessage m = devices::initFailureMessage(!v3);
        msg::bare(m.caption, m.text);
        return false;
    }
    const scannertypes::ScannerType& type = scannertypes::traitsOf(scanType);
    if (!scannertypes::takesModel(type, m_modelCode)) {
        // A wrong model always ends begin, but a message shows only when wrongModelMessage gives
        // one.
        if (const auto m = scannertypes::wrongModelMessage(type, m_modelCode)) msg::bare(m->caption, m->text);
        return false;
    }
    // Filling the V3 block with an empty path checks the settings before any sheet is fed.
    if (v3 && !devices::fillMScanV3Params(m_v3Block, settingsOf(scanType, adfMode, m_modelCode), QString())) {
        msg::bare(QStringLiteral("图像扫描"), QStringLiteral("参数错误!"));
        return false;
    }
    return true;
}

scanloop::SheetScanner::Sheet MScanSheetScanner::scan(const QString& imagePath, bool feeder) {
    const devices::ScanSettings settings = settingsOf(m_scanType, m_adfMode, m_modelCode);
    const bool v3 = isMScanV3(m_scanType);
    // The loop repeats only for an unknown result from the feeder, so it makes at most
    // kUnknownResultRetries calls; every other outcome returns.
    for (int attempt = 0;; ++attempt) {
        int32_t result = 0;
        if (!v3) {
            // The block is refilled on every attempt with this sheet's image path.
            if (!devices::fillMScanParams(m_mscanBlock, settings, imagePath)) {
                msg::plain(QStringLiteral("号码错误!"));
                return Sheet::Stopped;
            }
        } else if (!devices::fillMScanV3Params(m_v3Block, settings, imagePath)) {
            msg::plain(QStringLiteral("号码错误!"));
            return Sheet::Stopped;
        }
        try {
            if (!v3)
                result = m_mscan->MScan(m_mscanBlock);
            else
                result = feeder ? m_mscanV3->ADFScan(mainWindowHandle(), &m_v3Block, MSCANV3_ADF_MODE)
                                : m_mscanV3->MScan(mainWindowHandle(), &m_v3Block);
        } catch (...) {
            // A scan call that fails is a fault of the device, not an empty feeder: "共扫描n张" would
            // tell the operator the stack went through when it did not.
            if (scannertypes::traitsOf(m_scanType).endScanAfterFailedCall) {
                // Errors from this EndScan are dropped so that the failure message below still
                // shows.
                try {
                    m_mscanV3->EndScan();
                } catch (...) {
                }
            }
            msg::bare(QStringLiteral("发票扫描"), devices::scanResultText(!v3, MSCAN_SCAN_FAILED));
            return Sheet::Stopped;
        }
        switch (devices::classifyScanResult(result)) {
            case devices::ScanResultKind::Scanned:
                return Sheet::Scanned;
            case devices::ScanResultKind::EndOfPaper:
                return Sheet::EndOfPaper;
            case devices::ScanResultKind::DeviceError:
                msg::bare(QStringLiteral("发票扫描"), devices::scanResultText(!v3, result));
                return Sheet::Stopped;
            case devices::ScanResultKind::Unknown:
                // Outside the feeder an unknown answer ends the sheet quietly; the feeder asks again
                // a few times before it gives up.
                if (!feeder) return Sheet::Stopped;
                if (attempt + 1 >= devices::kUnknownResultRetries) {
                    msg::bare(QStringLiteral("发票扫描"), QStringLiteral("执行扫描失败"));
                    return Sheet::Stopped;
                }
                break;
        }
    }
}

scanrun::Recognizer MScanSheetScanner::recognizer() const {
    // The recognizer follows the model code found by begin.
    return devices::recognizedWithDll1(m_modelCode) ? scanrun::Recognizer::RecoScanDll1 : scanrun::Recognizer::RecoScan;
}

void MScanSheetScanner::end() {
    // Only the device of the remembered type is ended, and nothing happens when that device is
    // absent.
    if (!isMScanV3(m_scanType)) {
        if (m_mscan) m_mscan->EndScan();
    } else if (m_mscanV3) {
        m_mscanV3->EndScan();
    }
}
