// Stand-in of the AW500's recognition library (the program's folder HongGuang): each call takes one
// sheet from the program folder's page source, leaves its image at FpImage/temp1.tif below the
// library's folder and reads the sheet's two-dimensional code into the head record.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <memory>

#include "export.h"
#include "hongguang.h"
#include "inifile.h"
#include "mscan.h"
#include "pagecode.h"
#include "pagesource.h"
#include "recordfields.h"
#include "sheetcode.h"

namespace {

standin::KeptSource source;

QString ownFolder() {
    return standin::libraryFolder(reinterpret_cast<const void*>(&ownFolder));
}

int32_t scanPage(TFpHeadRecord* head) {
    if (!source) return HGSCAN_NO_SCANNER;
    // A sheet that brings no page leaves no image behind, not the one of the sheet before it.
    const QString imagePath = ownFolder() + QString::fromLatin1(hongGuangPageImage);
    QFile::remove(imagePath);
    QImage page;
    const int scanned = source->scan(standin::PageRequest{}, page);
    if (scanned == MSCAN_END_OF_PAPER) return HGSCAN_NO_NEW_INVOICE;
    if (scanned != MSCAN_OK) return source->jammed() ? HGSCAN_PAPER_JAM : HGSCAN_FAILED;
    QDir().mkpath(QFileInfo(imagePath).absolutePath());
    if (!page.convertToFormat(QImage::Format_Grayscale8).save(imagePath, "TIFF")) return HGSCAN_FAILED;

    const auto sheet = devices::parseCodeText(devices::readPageCode(page));
    if (!sheet) return HGSCAN_UNREADABLE;
    standin::putGbk(head->head, QStringLiteral("HongGuang stand-in"));
    standin::putGbk(head->code, sheet->code);
    standin::putGbk(head->number, sheet->number);
    standin::putGbk(head->printCode, sheet->printCode.isEmpty() ? sheet->code : sheet->printCode);
    standin::putGbk(head->printNumber, sheet->printNumber.isEmpty() ? sheet->number : sheet->printNumber);
    standin::putGbk(head->date, standin::shortDate(sheet->date));
    standin::putGbk(head->buyerId, sheet->buyerId);
    standin::putGbk(head->sellerId, sheet->sellerId);
    standin::putGbk(head->amount, sheet->amount);
    standin::putGbk(head->tax, sheet->tax);
    standin::putGbk(head->cipher, sheet->cipher);
    standin::putGbk(head->machineNo, sheet->machineNo);
    return HGSCAN_OK;
}

}  // namespace

// The program folder's syscfg.ini can make the call fail, as a library whose own files are
// damaged does: [HongGuang] VersionCall=fail.
STANDIN_EXPORT int32_t FpGetVersion(uint32_t access, int32_t what) {
    try {
        const IniFile config(standin::programFolderOf(ownFolder()) + QStringLiteral("syscfg.ini"));
        if (config.readString(QStringLiteral("HongGuang"), QStringLiteral("VersionCall")).trimmed().toLower() ==
            QLatin1String("fail"))
            return FP_VERSION_CALL_FAILED;
        return access == FP_ACCESS_VALUE && what == FP_VERSION_ARGUMENT ? FP_LIBRARY_VERSION : 0;
    } catch (...) {
        return FP_VERSION_CALL_FAILED;
    }
}

STANDIN_EXPORT int32_t FpScannerInitialize(void) {
    try {
        if (!source) source = standin::makePageSource(standin::programFolderOf(ownFolder()));
        if (source && source->open() != 0) source.reset();
        // Not ready: the page call answers as an unconnected scanner.
        return source ? HGINIT_READY : HGINIT_NO_SCANNER;
    } catch (...) {
        return HGINIT_NO_SCANNER;
    }
}

STANDIN_EXPORT int32_t FpScanNewPage(TFpHeadRecord* head, TFpTextRecord* text, int32_t* kind, int32_t) {
    if (!head || !text || !kind) return HGSCAN_FAILED;
    try {
        // Our sheets carry printed ciphers only: never a barcode invoice.
        *kind = 0;
        return scanPage(head);
    } catch (...) {
        return HGSCAN_FAILED;
    }
}

STANDIN_EXPORT int32_t FpScannerTerminate(int32_t) {
    try {
        // The stack stays where it is: the next press takes the next sheet.
        if (source) source->close();
    } catch (...) {
    }
    return 0;
}
