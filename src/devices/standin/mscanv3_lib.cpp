// Stand-in of the MScanV3 library (scanner types "1" to "4"): single sheets and the document
// feeder, each sheet into the block's BMP path.
#include <memory>

#include "export.h"
#include "mscan.h"
#include "pagesource.h"

namespace {

// Kept from InitializeScanner to EndScan; while it is null, both scan calls answer
// MSCAN_CONNECT_FAILED.
standin::KeptSource source;

// MScan and ADFScan differ only in feeder. The params check comes first, so a null block fails
// with MSCAN_SCAN_FAILED even when nothing is connected.
int32_t scanOne(const TMScanV3Params* params, bool feeder) {
    if (!params) return MSCAN_SCAN_FAILED;
    if (!source) return MSCAN_CONNECT_FAILED;
    standin::PageRequest request;
    request.dpi = params->resolution > 0 ? params->resolution : 300;
    // Zero or inverted bounds give an empty rect, which a SANE source reads as the whole page.
    request.area = QRect(params->areaLeft, params->areaTop, params->areaRight - params->areaLeft,
                         params->areaBottom - params->areaTop);
    request.feeder = feeder;
    QImage page;
    const int result = source->scan(request, page);
    if (result != MSCAN_OK) return result;
    return standin::writePage(page, params->imagePath, sizeof params->imagePath) ? MSCAN_OK : MSCAN_SAVE_FAILED;
}

}  // namespace

STANDIN_EXPORT int32_t InitializeScanner(void);

STANDIN_EXPORT int32_t InitializeScanner(void) {
    // Resolved from this library's own address, so the syscfg.ini beside it is read; 216 is
    // answered when [MScanV3] has no Model.
    return standin::initializeScanner(source, reinterpret_cast<const void*>(&InitializeScanner),
                                      QStringLiteral("MScanV3"), 216);
}

STANDIN_EXPORT int32_t MScan(ScanWindowHandle, TMScanV3Params* params) {
    try {
        // The block's feeder field is read only once params is known to be non-null.
        return scanOne(params, params && params->feeder != 0);
    } catch (...) {
        return MSCAN_SCAN_FAILED;
    }
}

STANDIN_EXPORT int32_t ADFScan(ScanWindowHandle, TMScanV3Params* params, int32_t) {
    try {
        return scanOne(params, true);
    } catch (...) {
        return MSCAN_SCAN_FAILED;
    }
}

STANDIN_EXPORT int32_t EndScan(void) {
    try {
        if (source) source->close();
        // The next InitializeScanner then builds a new source from syscfg.ini, and a folder of
        // sheets starts again at its first file.
        source.reset();
    } catch (...) {
    }
    return 0;
}
