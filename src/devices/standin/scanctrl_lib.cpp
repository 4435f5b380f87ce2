// Stand-in of ScanCtrl (scanner type "10"): sheets from the configured page source into BMP files,
// recognized into one result file. The feeder is asked for the first sheet when the scanner is
// initialized and for each next one when the program asks whether paper is left; that sheet is the
// one the next Scan delivers. A jam therefore shows as a scanner that failed to initialize, or as
// no paper left after the sheets before it.
#include <QImage>
#include <memory>
#include <optional>

#include "export.h"
#include "mscan.h"
#include "pagesource.h"
#include "resultfiles.h"
#include "vendorcalls.h"

namespace {

standin::KeptSource source;
std::optional<QImage> nextSheet;

// The source is let go once the feeder is empty or a sheet fails (the run ends there too), so a SANE
// device is free for the rest of the program until the next InitScanner; a run that ends otherwise
// leaves it to ReleaseScanner.
void release() {
    if (source) source->close();
    source.reset();
}

int scanInto(QImage& page) {
    standin::PageRequest request;
    request.feeder = true;
    const int result = source ? source->scan(request, page) : MSCAN_CONNECT_FAILED;
    if (result != MSCAN_OK) release();
    return result;
}

}  // namespace

STANDIN_EXPORT int32_t InitScanner(void);

STANDIN_EXPORT int32_t InitScanner(void) {
    try {
        nextSheet.reset();
        if (!source)
            source = standin::makePageSource(standin::libraryFolder(reinterpret_cast<const void*>(&InitScanner)));
        if (source && source->open() != 0) source.reset();
        if (!source) return SCANCTRL_FAILED;
        // The first sheet is fed now: a scanner that jams or fails on it is not ready, which the
        // program tells the operator, where a failed Scan would end the run without a word. An
        // empty feeder is ready; its Scan finds no paper.
        QImage page;
        const int first = scanInto(page);
        if (first == MSCAN_OK) nextSheet = page;
        return first == MSCAN_OK || first == MSCAN_END_OF_PAPER ? SCANCTRL_OK : SCANCTRL_FAILED;
    } catch (...) {
        return SCANCTRL_FAILED;
    }
}

STANDIN_EXPORT int32_t Scan(const char* bmpPath) {
    try {
        QImage page;
        if (nextSheet) {
            page = *nextSheet;
            nextSheet.reset();
        } else {
            const int scanned = scanInto(page);
            if (scanned == MSCAN_END_OF_PAPER || scanned == MSCAN_CONNECT_FAILED) return SCANCTRL_NO_PAPER;
            if (scanned != MSCAN_OK) return SCANCTRL_FAILED;
        }
        if (page.convertToFormat(QImage::Format_Grayscale8).save(standin::fromGbkPath(bmpPath), "BMP"))
            return SCANCTRL_OK;
        release();
        return SCANCTRL_FAILED;
    } catch (...) {
        release();
        return SCANCTRL_FAILED;
    }
}

STANDIN_EXPORT int32_t Rec(const char* bmpPath, const char* textPath) {
    try {
        const QImage page(standin::fromGbkPath(bmpPath));
        return standin::writeLayoutB(standin::recognizePage(page), standin::fromGbkPath(textPath)) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

STANDIN_EXPORT int32_t CheckPaper(void) {
    try {
        if (nextSheet) return 1;
        QImage page;
        if (scanInto(page) != MSCAN_OK) return 0;
        nextSheet = page;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Not a call of ScanCtrl, which has none that ends it: the stand-in's own, for the program to let
// go of the SANE device before another user of SANE takes the session or the program ends.
STANDIN_EXPORT int32_t ReleaseScanner(void) {
    try {
        nextSheet.reset();
        release();
    } catch (...) {
    }
    return 0;
}
