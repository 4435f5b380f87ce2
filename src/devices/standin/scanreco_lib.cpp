// Stand-in of the recognition library scanreco: reads the page's two-dimensional code into the
// page record. Built once per variant folder (ZJMain, other, dll1); SCANRECO_VARIANT names it.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstring>

#include "export.h"
#include "gbk.h"
#include "pagecode.h"
#include "scanreco.h"
#include "sheetcode.h"

namespace {

template <size_t N>
void put(char (&field)[N], const QString& value) {
    const QByteArray bytes = gbk::encode(value);
    // A value as wide as the field is kept whole, without its terminating zero.
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), N));
}

int32_t recognize(TFpPageRecord* record) {
    std::memset(record, 0, offsetof(TFpPageRecord, imagePath));
    put(record->head, QStringLiteral("scanreco " SCANRECO_VARIANT));

    const size_t length = strnlen(record->imagePath, sizeof record->imagePath);
    if (length == 0 || length == sizeof record->imagePath) return FPRECO_FAILED;
    const QString path = gbk::decode(QByteArray(record->imagePath, qsizetype(length)));
    if (!QFile::exists(path)) return FPRECO_NO_NEW_INVOICE;

    const QImage page(path);
    if (page.isNull()) return FPRECO_UNREADABLE;
    const auto sheet = devices::parseCodeText(devices::readPageCode(page));
    if (!sheet) return FPRECO_UNREADABLE;

    put(record->code, sheet->code);
    put(record->number, sheet->number);
    put(record->date, sheet->date.size() == 8 ? sheet->date.mid(2) : sheet->date);
    put(record->buyerId, sheet->buyerId);
    put(record->sellerId, sheet->sellerId);
    put(record->amount, sheet->amount);
    put(record->tax, sheet->tax);
    put(record->cipher, sheet->cipher);
    return FPRECO_OK;
}

}  // namespace

STANDIN_EXPORT int32_t FpScannerInitialize(void) {
    return 0;
}

STANDIN_EXPORT int32_t FpScanNewPage(TFpPageRecord* record) {
    if (!record) return FPRECO_FAILED;
    try {
        return recognize(record);
    } catch (...) {
        return FPRECO_CALL_FAILED;
    }
}
