// Stand-in of EPTax1 (the program's folder Epson): reads one page image's two-dimensional code into
// the recognition record.
#include <QImage>

#include "epson.h"
#include "export.h"
#include "gbk.h"
#include "pagecode.h"
#include "recordfields.h"
#include "sheetcode.h"

namespace {

int32_t recognize(THZTaxRecoRecord* record) {
    const size_t length = strnlen(record->imagePath, sizeof record->imagePath);
    if (length == 0 || length == sizeof record->imagePath) return 1;
    const QImage page(gbk::decode(QByteArray(record->imagePath, qsizetype(length))));
    if (page.isNull()) return 1;
    const auto sheet = devices::parseCodeText(devices::readPageCode(page));
    if (!sheet) return 1;
    standin::putGbk(record->cipher, sheet->cipher);
    standin::putGbk(record->code, sheet->code);
    standin::putGbk(record->number, sheet->number);
    standin::putGbk(record->date, standin::shortDate(sheet->date));
    standin::putGbk(record->buyerId, sheet->buyerId);
    standin::putGbk(record->sellerId, sheet->sellerId);
    standin::putGbk(record->amount, sheet->amount);
    standin::putGbk(record->tax, sheet->tax);
    // Our sheets carry printed ciphers only: never a barcode invoice.
    record->barcodeKind = 0;
    return 0;
}

}  // namespace

STANDIN_EXPORT int32_t HZTaxReco(THZTaxRecoRecord* record, TFpTextRecord* text, char* cipher) {
    if (!record || !text || !cipher) return 1;
    try {
        return recognize(record);
    } catch (...) {
        return 1;
    }
}
