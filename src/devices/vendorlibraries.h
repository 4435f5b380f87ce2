#pragma once

#include <QString>

#include "epson.h"
#include "hongguang.h"
#include "scannerlibrary.h"

// The program's binding of the AW500 library (HongGuang) and the two Epson libraries. The scan paths
// talk to the interfaces; tests put doubles in their place.
namespace devices {

enum class LoadResult {
    Loaded,
    NoLibrary,     // the file is missing or cannot be loaded
    EntryMissing,  // loaded, but an entry the program calls is not there
};

QString hongGuangLibraryPath(const QString& appPath);
QString epsonScannerLibraryPath(const QString& appPath);
QString epsonRecognizerLibraryPath(const QString& appPath);

class Aw500Device {
public:
    virtual ~Aw500Device() = default;
    // Loads the library from the program folder once; a loaded library stays.
    virtual LoadResult load(const QString& appPath) = 0;
    virtual int32_t FpGetVersion(uint32_t access, int32_t what) = 0;
    virtual int32_t FpScannerInitialize() = 0;
    virtual int32_t FpScanNewPage(TFpHeadRecord* head, TFpTextRecord* text, int32_t* kind, int32_t reserved) = 0;
    virtual int32_t FpScannerTerminate(int32_t reserved) = 0;
    // Where the library leaves the image of its last sheet.
    virtual QString pageImagePath() const = 0;
};

class EpsonDevice {
public:
    virtual ~EpsonDevice() = default;
    // EPTwain, loaded once; false when it or its entry is missing.
    virtual bool loadScanner(const QString& appPath) = 0;
    virtual int32_t EpsonScan(int32_t first, int32_t resolution, int32_t brightness, int32_t contrast,
                              int32_t reserved5, int32_t reserved6, int32_t areaWidth, int32_t areaHeight,
                              char* firstImagePath, int32_t rotation, int32_t reserved11, int32_t reserved12,
                              int32_t feeder, EpsonPageCallback_t callback) = 0;
    // EPTax1, loaded once and kept.
    virtual LoadResult loadRecognizer(const QString& appPath) = 0;
    virtual int32_t HZTaxReco(THZTaxRecoRecord* record, TFpTextRecord* text, char* cipher) = 0;
};

class HongGuangLibrary : public Aw500Device {
public:
    LoadResult load(const QString& appPath) override;
    int32_t FpGetVersion(uint32_t access, int32_t what) override;
    int32_t FpScannerInitialize() override;
    int32_t FpScanNewPage(TFpHeadRecord* head, TFpTextRecord* text, int32_t* kind, int32_t reserved) override;
    int32_t FpScannerTerminate(int32_t reserved) override;
    QString pageImagePath() const override { return m_imagePath; }

private:
    SharedLibrary m_library;
    FpGetVersion_t m_version = nullptr;
    HgScannerInitialize_t m_init = nullptr;
    HgScanNewPage_t m_scan = nullptr;
    FpScannerTerminate_t m_terminate = nullptr;
    QString m_path;
    QString m_imagePath;
};

class EpsonLibraries : public EpsonDevice {
public:
    bool loadScanner(const QString& appPath) override;
    int32_t EpsonScan(int32_t first, int32_t resolution, int32_t brightness, int32_t contrast, int32_t reserved5,
                      int32_t reserved6, int32_t areaWidth, int32_t areaHeight, char* firstImagePath, int32_t rotation,
                      int32_t reserved11, int32_t reserved12, int32_t feeder, EpsonPageCallback_t callback) override;
    LoadResult loadRecognizer(const QString& appPath) override;
    int32_t HZTaxReco(THZTaxRecoRecord* record, TFpTextRecord* text, char* cipher) override;

private:
    SharedLibrary m_scanner;
    QString m_scannerPath;
    EpsonScan_t m_scan = nullptr;
    SharedLibrary m_recognizer;
    QString m_recognizerPath;
    HZTaxReco_t m_reco = nullptr;
};

}  // namespace devices
