// Stand-in of the Zuvudur library Qvscan (scanner types "5", "6", "8", and the picture recognition
// of "9"): scans a sheet from the configured page source into a TIF image and recognizes its code
// into the result and doubt files. The program folder also gets the sheet as FScan.bmp, the page
// the "other" recognizer of type "5" reads.
#include <QDir>
#include <QImage>
#include <memory>

#include "export.h"
#include "mscan.h"
#include "pagesource.h"
#include "resultfiles.h"
#include "vendorcalls.h"

namespace {

standin::KeptSource source;
bool feederMode = false;

QString doubtPathOf(const QString& textPath) {
    QString base = textPath;
    if (base.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) base.chop(4);
    return base + QStringLiteral("_BL.txt");
}

int32_t recognizeInto(const QImage& page, const QString& tifPath, const QString& textPath) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    if (!grey.save(tifPath, "TIFF")) return -7;
    const auto record = standin::recognizePage(grey);
    if (!standin::writeLayoutA(record, textPath, doubtPathOf(textPath))) return -7;
    return record ? FZ_OK : FZ_UNREADABLE;
}

}  // namespace

STANDIN_EXPORT int32_t FzScannerInit(ScanWindowHandle, int32_t, int32_t feeder, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, int32_t);

STANDIN_EXPORT int32_t FzScannerInit(ScanWindowHandle, int32_t, int32_t feeder, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, int32_t) {
    try {
        feederMode = feeder == 1;
        if (!source)
            source = standin::makePageSource(standin::libraryFolder(reinterpret_cast<const void*>(&FzScannerInit)));
        if (source && source->open() != 0) source.reset();
        return source ? FZ_OK : FZ_NOT_CONNECTED;
    } catch (...) {
        return FZ_NOT_CONNECTED;
    }
}

STANDIN_EXPORT int32_t FzScanAndRecog(const char* tifPath, const char* textPath) {
    try {
        if (!source) return FZ_NOT_CONNECTED;
        standin::PageRequest request;
        request.feeder = feederMode;
        QImage page;
        const int scanned = source->scan(request, page);
        if (scanned == MSCAN_END_OF_PAPER) return FZ_NO_PAPER;
        if (scanned != MSCAN_OK) return FZ_SCAN_FAILED;
        const QString folder = standin::libraryFolder(reinterpret_cast<const void*>(&FzScanAndRecog));
        page.convertToFormat(QImage::Format_Grayscale8).save(folder + QStringLiteral("FScan.bmp"), "BMP");
        return recognizeInto(page, standin::fromGbkPath(tifPath), standin::fromGbkPath(textPath));
    } catch (...) {
        return FZ_SCAN_FAILED;
    }
}

STANDIN_EXPORT int32_t FzTerminate(void) {
    try {
        if (source) source->close();
        source.reset();
    } catch (...) {
    }
    return 0;
}

// The library's own choice of scanner: the stand-in takes its source from syscfg.ini, so there is
// nothing to choose here.
STANDIN_EXPORT int32_t FzSelectSource(ScanWindowHandle) {
    return 0;
}

STANDIN_EXPORT int32_t FzPictureRecog(const char* bmpPath, const char* tifPath, const char* textPath) {
    try {
        const QImage page(standin::fromGbkPath(bmpPath));
        if (page.isNull()) return -8;
        return recognizeInto(page, standin::fromGbkPath(tifPath), standin::fromGbkPath(textPath));
    } catch (...) {
        return -8;
    }
}
