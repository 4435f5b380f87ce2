#pragma once

#include <memory>

#include "mscan.h"
#include "scanloop.h"

namespace devices {
class MScanDevice;
class MScanV3Device;
}  // namespace devices

// The sheet scanner of the types "0" to "4" over MScan (type "0") and MScanV3 ("1" to "4"): checks
// the connected model, fills the parameter blocks from the login context and tells the operator
// about device errors. The devices are the program folder's libraries unless a test hands in its own.
class MScanSheetScanner : public scanloop::SheetScanner {
public:
    MScanSheetScanner();
    MScanSheetScanner(std::shared_ptr<devices::MScanDevice> mscan, std::shared_ptr<devices::MScanV3Device> mscanV3);
    ~MScanSheetScanner() override;

    bool begin(const QString& scanType, int adfMode) override;
    Sheet scan(const QString& imagePath, bool feeder) override;
    scanrun::Recognizer recognizer() const override;
    void end() override;

private:
    void loadLibraries();

    std::shared_ptr<devices::MScanDevice> m_mscan;
    std::shared_ptr<devices::MScanV3Device> m_mscanV3;
    bool m_ownLibraries = false;
    QString m_scanType;
    int m_adfMode = 1;
    int m_modelCode = 0;
    // MScan keeps its block for the program's life (brightness and contrast carry over).
    TMScanParams m_mscanBlock{};
    TMScanV3Params m_v3Block{};
};
