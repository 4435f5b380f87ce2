#pragma once

#include <QString>
#include <array>

#include "mscan.h"
#include "scanreco.h"
#include "vendorcalls.h"

// The program's binding of the scanner and recognition libraries. Each library is opened by its
// full path with its own handle and local symbols, so libraries exporting the same names (MScan
// and MScanV3, the three scanreco variants) never stand in for one another.
namespace devices {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary() { close(); }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // False when the file cannot be loaded; errorText() says why.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    // The entry of that name, or nullptr.
    void* symbol(const char* name) const;
    QString errorText() const { return m_error; }

private:
    void* m_handle = nullptr;
    QString m_error;
};

// The calls of MScan as the scan run makes them; tests of the scan run put a double in its place.
class MScanDevice {
public:
    virtual ~MScanDevice() = default;
    virtual int32_t InitializeScanner() = 0;
    virtual int32_t MScan(const TMScanParams& params) = 0;
    virtual int32_t EndScan() = 0;
};

class MScanV3Device {
public:
    virtual ~MScanV3Device() = default;
    virtual int32_t InitializeScanner() = 0;
    virtual int32_t MScan(ScanWindowHandle window, TMScanV3Params* params) = 0;
    virtual int32_t ADFScan(ScanWindowHandle window, TMScanV3Params* params, int32_t mode) = 0;
    virtual int32_t EndScan() = 0;
};

// The library files in the program folder (appPath with its trailing '/').
QString mscanLibraryPath(const QString& appPath);
QString mscanV3LibraryPath(const QString& appPath);

// MScan bound from its file. Until it is loaded the calls answer as a missing scanner would:
// InitializeScanner -1, MScan MSCAN_CONNECT_FAILED, EndScan 0.
class MScanLibrary : public MScanDevice {
public:
    bool load(const QString& path);
    bool isLoaded() const { return m_init && m_scan && m_end; }
    QString errorText() const { return m_library.errorText(); }

    int32_t InitializeScanner() override;
    int32_t MScan(const TMScanParams& params) override;
    int32_t EndScan() override;

private:
    SharedLibrary m_library;
    MScan_InitializeScanner_t m_init = nullptr;
    MScan_MScan_t m_scan = nullptr;
    MScan_EndScan_t m_end = nullptr;
};

class MScanV3Library : public MScanV3Device {
public:
    bool load(const QString& path);
    bool isLoaded() const { return m_init && m_scan && m_adf && m_end; }
    QString errorText() const { return m_library.errorText(); }

    int32_t InitializeScanner() override;
    int32_t MScan(ScanWindowHandle window, TMScanV3Params* params) override;
    int32_t ADFScan(ScanWindowHandle window, TMScanV3Params* params, int32_t mode) override;
    int32_t EndScan() override;

private:
    SharedLibrary m_library;
    MScanV3_InitializeScanner_t m_init = nullptr;
    MScanV3_MScan_t m_scan = nullptr;
    MScanV3_ADFScan_t m_adf = nullptr;
    MScanV3_EndScan_t m_end = nullptr;
};

// The calls of Qvscan (types "5", "6", "8" and the picture recognition of "9"); paths are handed
// over as GBK.
class QvscanDevice {
public:
    virtual ~QvscanDevice() = default;
    virtual int32_t FzScannerInit(ScanWindowHandle window, const std::array<int32_t, 10>& values) = 0;
    virtual int32_t FzScanAndRecog(const QString& tifPath, const QString& textPath) = 0;
    virtual int32_t FzTerminate() = 0;
    virtual int32_t FzSelectSource(ScanWindowHandle window) = 0;
    virtual int32_t FzPictureRecog(const QString& bmpPath, const QString& tifPath, const QString& textPath) = 0;
};

// The calls of ScanCtrl (type "10").
class ScanCtrlDevice {
public:
    virtual ~ScanCtrlDevice() = default;
    virtual int32_t InitScanner() = 0;
    virtual int32_t Scan(const QString& bmpPath) = 0;
    virtual int32_t Rec(const QString& bmpPath, const QString& textPath) = 0;
    virtual int32_t CheckPaper() = 0;
    // ScanCtrl has no call that ends it, and keeps its scanner between calls. Our stand-in of it has
    // one more entry, which lets go of its SANE device; nothing for a library without it.
    virtual void ReleaseScanner() {}
};

QString qvscanLibraryPath(const QString& appPath);
QString scanCtrlLibraryPath(const QString& appPath);

// Qvscan bound from its file. Until it is loaded the calls answer as a scanner that is not
// connected: FzScannerInit and FzScanAndRecog FZ_NOT_CONNECTED, the others -1.
class QvscanLibrary : public QvscanDevice {
public:
    bool load(const QString& path);
    bool isLoaded() const { return m_init && m_scan && m_end && m_select && m_picture; }
    QString errorText() const { return m_library.errorText(); }

    int32_t FzScannerInit(ScanWindowHandle window, const std::array<int32_t, 10>& values) override;
    int32_t FzScanAndRecog(const QString& tifPath, const QString& textPath) override;
    int32_t FzTerminate() override;
    int32_t FzSelectSource(ScanWindowHandle window) override;
    int32_t FzPictureRecog(const QString& bmpPath, const QString& tifPath, const QString& textPath) override;

private:
    SharedLibrary m_library;
    FzScannerInit_t m_init = nullptr;
    FzScanAndRecog_t m_scan = nullptr;
    FzTerminate_t m_end = nullptr;
    FzSelectSource_t m_select = nullptr;
    FzPictureRecog_t m_picture = nullptr;
};

// ScanCtrl bound from its file; unloaded, InitScanner answers -1 (initializing failed).
class ScanCtrlLibrary : public ScanCtrlDevice {
public:
    bool load(const QString& path);
    bool isLoaded() const { return m_init && m_scan && m_rec && m_check; }
    QString errorText() const { return m_library.errorText(); }

    int32_t InitScanner() override;
    int32_t Scan(const QString& bmpPath) override;
    int32_t Rec(const QString& bmpPath, const QString& textPath) override;
    int32_t CheckPaper() override;
    void ReleaseScanner() override;

private:
    SharedLibrary m_library;
    InitScanner_t m_init = nullptr;
    ScanCtrlScan_t m_scan = nullptr;
    ScanCtrlRec_t m_rec = nullptr;
    CheckPaper_t m_check = nullptr;
    ReleaseScanner_t m_release = nullptr;
};

// The recognition library's folders: selector 0 ZJMain, 1 other, 2 dll1.
enum class RecoVariant { ZJMain = 0, Other = 1, Dll1 = 2 };
QString recoVariantFolder(RecoVariant variant);
// appPath + folder + "/libscanreco.so"
QString scanRecoLibraryPath(const QString& appPath, RecoVariant variant);

// The loaded scanreco variants of the program run. Each variant keeps its own handle, so the
// folder asked for is the one that recognizes. A library that loads but lacks an entry is closed
// again and a later run tries anew.
class ScanRecoLibraries {
public:
    struct Entries {
        FpScannerInitialize_t FpScannerInitialize = nullptr;
        FpScanNewPage_t FpScanNewPage = nullptr;
    };

    // Loads the variant's library from the program folder once; nullptr when it cannot be loaded
    // or lacks an entry.
    const Entries* LoadScanReco(const QString& appPath, RecoVariant variant);
    bool isLoaded(RecoVariant variant) const { return m_entries[index(variant)].FpScanNewPage != nullptr; }
    void unloadAll();

    // The program run's libraries.
    static ScanRecoLibraries& instance();

private:
    static size_t index(RecoVariant variant) { return size_t(variant); }
    std::array<SharedLibrary, 3> m_libraries;
    std::array<Entries, 3> m_entries;
};

}  // namespace devices
