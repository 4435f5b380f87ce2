#pragma once

#include <QString>
#include <array>

#include "mscan.h"
#include "scanreco.h"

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
