/*
 * Binds the scanner and recognition libraries at run time. SharedLibrary wraps dlopen, dlsym and
 * dlclose; each library class clears its entry pointers, opens the file, looks up its entries by
 * name, and counts as loaded only when its required entries were all found. Until then every call
 * returns a fixed failure value instead of calling through a null pointer. Library paths are the
 * program folder with a file name appended. ScanRecoLibraries keeps one handle and one entry pair
 * per variant for the whole run, reached through instance(), and opens a variant again only after
 * a failed attempt or unloadAll().
 */
#include "scannerlibrary.h"

#include <dlfcn.h>

#include <QFile>

#include "gbk.h"

namespace devices {

// Any earlier handle is closed first, so a failed open leaves the object closed rather than still
// holding the previous library.
bool SharedLibrary::open(const QString& path) {
    close();
    m_error.clear();
    // The existence check gives a short "no such file" message in place of dlopen's own error
    // text.
    if (!QFile::exists(path)) {
        m_error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    // RTLD_NOW resolves every symbol at load, so a library missing a dependency fails here rather
    // than at its first call. RTLD_LOCAL keeps its symbols out of the global scope, so a later
    // library exporting the same names is not bound to these.
    m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        // dlerror can return null; the path then serves as the error text.
        m_error = why ? QString::fromLocal8Bit(why) : path;
        return false;
    }
    return true;
}

// Works when nothing is open; the handle is cleared so that the destructor or a later open does
// not close it a second time.
void SharedLibrary::close() {
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
}

void* SharedLibrary::symbol(const char* name) const {
    // nullptr both when no library is open and when the entry is absent.
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

QString mscanLibraryPath(const QString& appPath) {
    // appPath is joined as it is, so it must end in '/': "/opt/app/" gives "/opt/app/libMScan.so".
    return appPath + QStringLiteral("libMScan.so");
}
QString mscanV3LibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("libMScanV3.so");
}

bool MScanLibrary::load(const QString& path) {
    // The pointers are cleared before opening, so a failed reload leaves isLoaded() false rather
    // than pointing into the closed library. A file that opens but lacks an entry returns false
    // and stays open.
    m_init = nullptr;
    m_scan = nullptr;
    m_end = nullptr;
    if (!m_library.open(path)) return false;
    m_init = reinterpret_cast<MScan_InitializeScanner_t>(m_library.symbol("InitializeScanner"));
    m_scan = reinterpret_cast<MScan_MScan_t>(m_library.symbol("MScan"));
    m_end = reinterpret_cast<MScan_EndScan_t>(m_library.symbol("EndScan"));
    return isLoaded();
}

int32_t MScanLibrary::InitializeScanner() {
    // Each call checks isLoaded() first, so an unloaded object never calls through a null entry.
    return isLoaded() ? m_init() : -1;
}
int32_t MScanLibrary::MScan(const TMScanParams& params) {
    return isLoaded() ? m_scan(params) : MSCAN_CONNECT_FAILED;
}
int32_t MScanLibrary::EndScan() {
    return isLoaded() ? m_end() : 0;
}

// Unlike MScan, V3 also needs ADFScan; if any of the four entries is missing, it is not loaded.
bool MScanV3Library::load(const QString& path) {
    m_init = nullptr;
    m_scan = nullptr;
    m_adf = nullptr;
    m_end = nullptr;
    if (!m_library.open(path)) return false;
    m_init = reinterpret_cast<MScanV3_InitializeScanner_t>(m_library.symbol("InitializeScanner"));
    m_scan = reinterpret_cast<MScanV3_MScan_t>(m_library.symbol("MScan"));
    m_adf = reinterpret_cast<MScanV3_ADFScan_t>(m_library.symbol("ADFScan"));
    m_end = reinterpret_cast<MScanV3_EndScan_t>(m_library.symbol("EndScan"));
    return isLoaded();
}

int32_t MScanV3Library::InitializeScanner() {
    return isLoaded() ? m_init() : -1;
}
int32_t MScanV3Library::MScan(ScanWindowHandle window, TMScanV3Params* params) {
    return isLoaded() ? m_scan(window, params) : MSCAN_CONNECT_FAILED;
}
int32_t MScanV3Library::ADFScan(ScanWindowHandle window, TMScanV3Params* params, int32_t mode) {
    return isLoaded() ? m_adf(window, params, mode) : MSCAN_CONNECT_FAILED;
}
int32_t MScanV3Library::EndScan() {
    return isLoaded() ? m_end() : 0;
}

QString qvscanLibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("libQvscan.so");
}
QString scanCtrlLibraryPath(const QString& appPath) {
    return appPath + QStringLiteral("libScanCtrl.so");
}

bool QvscanLibrary::load(const QString& path) {
    m_init = nullptr;
    m_scan = nullptr;
    m_end = nullptr;
    m_select = nullptr;
    m_picture = nullptr;
    if (!m_library.open(path)) return false;
    m_init = reinterpret_cast<FzScannerInit_t>(m_library.symbol("FzScannerInit"));
    m_scan = reinterpret_cast<FzScanAndRecog_t>(m_library.symbol("FzScanAndRecog"));
    m_end = reinterpret_cast<FzTerminate_t>(m_library.symbol("FzTerminate"));
    m_select = reinterpret_cast<FzSelectSource_t>(m_library.symbol("FzSelectSource"));
    m_picture = reinterpret_cast<FzPictureRecog_t>(m_library.symbol("FzPictureRecog"));
    return isLoaded();
}

int32_t QvscanLibrary::FzScannerInit(ScanWindowHandle window, const std::array<int32_t, 10>& v) {
    if (!isLoaded()) return FZ_NOT_CONNECTED;
    // The ten values are passed positionally, in array order.
    return m_init(window, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
}
int32_t QvscanLibrary::FzScanAndRecog(const QString& tifPath, const QString& textPath) {
    if (!isLoaded()) return FZ_NOT_CONNECTED;
    // The encoded temporaries live until the end of the full expression, so their constData
    // pointers stay valid for the whole call.
    return m_scan(gbk::encode(tifPath).constData(), gbk::encode(textPath).constData());
}
int32_t QvscanLibrary::FzTerminate() {
    return isLoaded() ? m_end() : -1;
}
int32_t QvscanLibrary::FzSelectSource(ScanWindowHandle window) {
    return isLoaded() ? m_select(window) : -1;
}
int32_t QvscanLibrary::FzPictureRecog(const QString& bmpPath, const QString& tifPath, const QString& textPath) {
    if (!isLoaded()) return -1;
    return m_picture(gbk::encode(bmpPath).constData(), gbk::encode(tifPath).constData(),
                     gbk::encode(textPath).constData());
}

bool ScanCtrlLibrary::load(const QString& path) {
    m_init = nullptr;
    m_scan = nullptr;
    m_rec = nullptr;
    m_check = nullptr;
    m_release = nullptr;
    // ReleaseScanner is looked up but is not part of isLoaded(), so a library without it still
    // loads. ReleaseScanner() checks its own pointer.
    if (!m_library.open(path)) return false;
    m_init = reinterpret_cast<InitScanner_t>(m_library.symbol("InitScanner"));
    m_scan = reinterpret_cast<ScanCtrlScan_t>(m_library.symbol("Scan"));
    m_rec = reinterpret_cast<ScanCtrlRec_t>(m_library.symbol("Rec"));
    m_check = reinterpret_cast<CheckPaper_t>(m_library.symbol("CheckPaper"));
    m_release = reinterpret_cast<ReleaseScanner_t>(m_library.symbol("ReleaseScanner"));
    return isLoaded();
}

int32_t ScanCtrlLibrary::InitScanner() {
    return isLoaded() ? m_init() : SCANCTRL_FAILED;
}
int32_t ScanCtrlLibrary::Scan(const QString& bmpPath) {
    return isLoaded() ? m_scan(gbk::encode(bmpPath).constData()) : SCANCTRL_FAILED;
}
int32_t ScanCtrlLibrary::Rec(const QString& bmpPath, const QString& textPath) {
    return isLoaded() ? m_rec(gbk::encode(bmpPath).constData(), gbk::encode(textPath).constData()) : -1;
}
int32_t ScanCtrlLibrary::CheckPaper() {
    return isLoaded() ? m_check() : 0;
}
void ScanCtrlLibrary::ReleaseScanner() {
    if (isLoaded() && m_release) m_release();
}

QString recoVariantFolder(RecoVariant variant) {
    switch (variant) {
        case RecoVariant::ZJMain:
            return QStringLiteral("ZJMain");
        case RecoVariant::Other:
            return QStringLiteral("other");
        case RecoVariant::Dll1:
            return QStringLiteral("dll1");
    }
    // Reached only for a value outside the three enumerators; the path then has no variant folder.
    return {};
}

QString scanRecoLibraryPath(const QString& appPath, RecoVariant variant) {
    // appPath "/opt/app/" with RecoVariant::Other gives "/opt/app/other/libscanreco.so".
    return appPath + recoVariantFolder(variant) + QStringLiteral("/libscanreco.so");
}

const ScanRecoLibraries::Entries* ScanRecoLibraries::LoadScanReco(const QString& appPath, RecoVariant variant) {
    const size_t i = index(variant);
    // A set FpScanNewPage marks the variant as loaded, so later calls return the same Entries
    // without reopening the file.
    if (m_entries[i].FpScanNewPage) return &m_entries[i];
    // Loaded by its full path: the folder's own files are found from there, and the process's
    // current folder, which other threads may rely on, is left alone.
    if (!m_libraries[i].open(scanRecoLibraryPath(appPath, variant))) return nullptr;
    Entries entries;
    entries.FpScannerInitialize = reinterpret_cast<FpScannerInitialize_t>(m_libraries[i].symbol("FpScannerInitialize"));
    entries.FpScanNewPage = reinterpret_cast<FpScanNewPage_t>(m_libraries[i].symbol("FpScanNewPage"));
    if (!entries.FpScannerInitialize || !entries.FpScanNewPage) {
        m_libraries[i].close();
        return nullptr;
    }
    // Entries are stored only once both are found, so a partial library is never cached. Its
    // handle was closed above, and the next call tries again.
    m_entries[i] = entries;
    return &m_entries[i];
}

void ScanRecoLibraries::unloadAll() {
    for (size_t i = 0; i < m_libraries.size(); ++i) {
        // Entries are cleared along with the handles, so isLoaded() turns false and a later
        // LoadScanReco opens the file anew.
        m_entries[i] = {};
        m_libraries[i].close();
    }
}

ScanRecoLibraries& ScanRecoLibraries::instance() {
    // Constructed on the first call; at program exit its SharedLibrary destructors close any
    // libraries still open.
    static ScanRecoLibraries libraries;
    return libraries;
}

}  // namespace devices
