// Stand-in of the MScan library (scanner type "0"): one sheet per call into the block's BMP path.
#include <memory>

#include "export.h"
#include "mscan.h"
#include "pagesource.h"

namespace {
// Kept from InitializeScanner to EndScan; while it is null, every MScan answers
// MSCAN_CONNECT_FAILED.
standin::KeptSource source;
}

STANDIN_EXPORT int32_t InitializeScanner(void);

STANDIN_EXPORT int32_t InitializeScanner(void) {
    // This exported function's address lies in this library, so the source and model come from the
    // syscfg.ini beside it; 193 is answered when [MScan] has no Model.
    return standin::initializeScanner(source, reinterpret_cast<const void*>(&InitializeScanner),
                                      QStringLiteral("MScan"), 193);
}

STANDIN_EXPORT int32_t MScan(TMScanParams params) {
    try {
        if (!source) return MSCAN_CONNECT_FAILED;
        standin::PageRequest request;
        request.dpi = params.resolution > 0 ? params.resolution : 300;
        // Zero or inverted bounds, such as all four zero, give an empty rect, which a SANE source
        // reads as the whole page.
        request.area = QRect(params.areaLeft, params.areaTop, params.areaRight - params.areaLeft,
                             params.areaBottom - params.areaTop);
        QImage page;
        const int result = source->scan(request, page);
        if (result != MSCAN_OK) return result;
        return standin::writePage(page, params.imagePath, sizeof params.imagePath) ? MSCAN_OK : MSCAN_SAVE_FAILED;
    } catch (...) {
        return MSCAN_SCAN_FAILED;
    }
}

STANDIN_EXPORT int32_t EndScan(void) {
    try {
        if (source) source->close();
        // Dropping the source makes the next InitializeScanner build a new one from syscfg.ini, so
        // a folder of sheets starts again at its first file.
        source.reset();
    } catch (...) {
    }
    return 0;
}
