#include "vendorlibraries.h"

namespace devices {

QString hongGuangLibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("HongGuang/libscanreco.so");
}
QString epsonScannerLibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("Epson/libEPTwain.so");
}
QString epsonRecognizerLibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("Epson/libEPTax1.so");
}

LoadResult HongGuangLibrary::load(const QString& appPath) {
    if (m_version && m_init && m_scan && m_terminate) return LoadResult::Loaded;
    if (!m_library.isOpen()) {
        const QString path = hongGuangLibraryPath(appPath);
        if (!m_library.open(path)) return LoadResult::NoLibrary;
        m_imagePath = appPath + QStringLiteral("HongGuang/") + QString::fromLatin1(hongGuangPageImage);
    }
    m_version = reinterpret_cast<FpGetVersion_t>(m_library.symbol("FpGetVersion"));
    m_init = reinterpret_cast<HgScannerInitialize_t>(m_library.symbol("FpScannerInitialize"));
    m_terminate = reinterpret_cast<FpScannerTerminate_t>(m_library.symbol("FpScannerTerminate"));
    m_scan = reinterpret_cast<HgScanNewPage_t>(m_library.symbol("FpScanNewPage"));
    return m_version && m_init && m_scan && m_terminate ? LoadResult::Loaded : LoadResult::EntryMissing;
}

int32_t HongGuangLibrary::FpGetVersion(uint32_t access, int32_t what) {
    return m_version ? m_version(access, what) : 0;
}
int32_t HongGuangLibrary::FpScannerInitialize() {
    return m_init ? m_init() : HGINIT_NO_SCANNER;
}
int32_t HongGuangLibrary::FpScanNewPage(TFpHeadRecord* head, TFpTextRecord* text, int32_t* kind, int32_t reserved) {
    return m_scan ? m_scan(head, text, kind, reserved) : HGSCAN_NO_SCANNER;
}
int32_t HongGuangLibrary::FpScannerTerminate(int32_t reserved) {
    return m_terminate ? m_terminate(reserved) : 0;
}

bool EpsonLibraries::loadScanner(const QString& appPath) {
    if (m_scan) return true;
    if (!m_scanner.isOpen() && !m_scanner.open(epsonScannerLibraryPath(appPath))) return false;
    m_scan = reinterpret_cast<EpsonScan_t>(m_scanner.symbol("EpsonScan"));
    return m_scan != nullptr;
}

int32_t EpsonLibraries::EpsonScan(int32_t first, int32_t resolution, int32_t brightness, int32_t contrast,
                                  int32_t reserved5, int32_t reserved6, int32_t areaWidth, int32_t areaHeight,
                                  char* firstImagePath, int32_t rotation, int32_t reserved11, int32_t reserved12,
                                  int32_t feeder, EpsonPageCallback_t callback) {
    if (!m_scan) return EPSON_SCAN_NO_SCANNER;
    return m_scan(first, resolution, brightness, contrast, reserved5, reserved6, areaWidth, areaHeight, firstImagePath,
                  rotation, reserved11, reserved12, feeder, callback);
}

LoadResult EpsonLibraries::loadRecognizer(const QString& appPath) {
    if (m_reco) return LoadResult::Loaded;
    if (!m_recognizer.isOpen() && !m_recognizer.open(epsonRecognizerLibraryPath(appPath))) return LoadResult::NoLibrary;
    m_reco = reinterpret_cast<HZTaxReco_t>(m_recognizer.symbol("HZTaxReco"));
    return m_reco ? LoadResult::Loaded : LoadResult::EntryMissing;
}

int32_t EpsonLibraries::HZTaxReco(THZTaxRecoRecord* record, TFpTextRecord* text, char* cipher) {
    return m_reco ? m_reco(record, text, cipher) : 0;
}

}  // namespace devices
