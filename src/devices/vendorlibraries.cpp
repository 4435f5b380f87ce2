/*
 * Binds scanner and recognizer shared libraries found under the program folder to the device
 * interfaces. Each loader builds its path and closes a library opened from another path. It then
 * opens the file once per path and looks up the entry points. Each wrapper calls the resolved
 * entry, or returns a fixed code when the entry is missing. A call made before a successful load
 * therefore returns that code instead of reaching the library.
 */
#include "vendorlibraries.h"

namespace devices {

QString hongGuangLibraryPath(const QString& appPath) {
    // appPath is joined without a separator, so it must already end in '/'.
    return appPath + QStringLiteral("HongGuang/libscanreco.so");
}
QString epsonScannerLibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("Epson/libEPTwain.so");
}
QString epsonRecognizerLibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("Epson/libEPTax1.so");
}

LoadResult HongGuangLibrary::load(const QString& appPath) {
    const QString path = hongGuangLibraryPath(appPath);
    // A program has one folder; another one (a test's) brings its own library.
    if (m_library.isOpen() && m_path != path) {
        m_version = nullptr;
        m_init = nullptr;
        m_scan = nullptr;
        m_terminate = nullptr;
        m_library.close();
    }
    // When all four entries are already resolved, a repeat call with the same folder returns at
    // once.
    if (m_version && m_init && m_scan && m_terminate) return LoadResult::Loaded;
    if (!m_library.isOpen()) {
        if (!m_library.open(path)) return LoadResult::NoLibrary;
        // The path and the page image path are recorded only after a successful open, so a failed
        // open leaves no path behind.
        m_path = path;
        m_imagePath = appPath + QStringLiteral("HongGuang/") + QString::fromLatin1(hongGuangPageImage);
    }
    m_version = reinterpret_cast<FpGetVersion_t>(m_library.symbol("FpGetVersion"));
    m_init = reinterpret_cast<HgScannerInitialize_t>(m_library.symbol("FpScannerInitialize"));
    m_terminate = reinterpret_cast<FpScannerTerminate_t>(m_library.symbol("FpScannerTerminate"));
    m_scan = reinterpret_cast<HgScanNewPage_t>(m_library.symbol("FpScanNewPage"));
    // If any entry is missing, the library stays open. The next load then retries the lookup
    // without reopening the file.
    return m_version && m_init && m_scan && m_terminate ? LoadResult::Loaded : LoadResult::EntryMissing;
}

int32_t HongGuangLibrary::FpGetVersion(uint32_t access, int32_t what) {
    // Without a resolved entry each wrapper returns a fixed answer: 0 here, the no-scanner codes
    // for initialize and scan.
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
    const QString path = epsonScannerLibraryPath(appPath);
    // The scanner library follows the same rule as load above: a different folder closes the old
    // library and clears its entry first.
    if (m_scanner.isOpen() && m_scannerPath != path) {
        m_scan = nullptr;
        m_scanner.close();
    }
    if (m_scan) return true;
    if (!m_scanner.isOpen()) {
        if (!m_scanner.open(path)) return false;
        m_scannerPath = path;
    }
    m_scan = reinterpret_cast<EpsonScan_t>(m_scanner.symbol("EpsonScan"));
    return m_scan != nullptr;
}

int32_t EpsonLibraries::EpsonScan(int32_t first, int32_t resolution, int32_t brightness, int32_t contrast,
                                  int32_t reserved5, int32_t reserved6, int32_t areaWidth, int32_t areaHeight,
                                  char* firstImagePath, int32_t rotation, int32_t reserved11, int32_t reserved12,
                                  int32_t feeder, EpsonPageCallback_t callback) {
    // Without the entry no library is called, and the no-scanner code is returned.
    if (!m_scan) return EPSON_SCAN_NO_SCANNER;
    return m_scan(first, resolution, brightness, contrast, reserved5, reserved6, areaWidth, areaHeight, firstImagePath,
                  rotation, reserved11, reserved12, feeder, callback);
}

LoadResult EpsonLibraries::loadRecognizer(const QString& appPath) {
    const QString path = epsonRecognizerLibraryPath(appPath);
    // A recognizer opened from another folder is closed and its entry cleared before the new path
    // is tried.
    if (m_recognizer.isOpen() && m_recognizerPath != path) {
        m_reco = nullptr;
        m_recognizer.close();
    }
    if (m_reco) return LoadResult::Loaded;
    if (!m_recognizer.isOpen()) {
        if (!m_recognizer.open(path)) return LoadResult::NoLibrary;
        m_recognizerPath = path;
    }
    m_reco = reinterpret_cast<HZTaxReco_t>(m_recognizer.symbol("HZTaxReco"));
    return m_reco ? LoadResult::Loaded : LoadResult::EntryMissing;
}

int32_t EpsonLibraries::HZTaxReco(THZTaxRecoRecord* record, TFpTextRecord* text, char* cipher) {
    // Without the entry the answer is 0.
    return m_reco ? m_reco(record, text, cipher) : 0;
}

}  // namespace devices
