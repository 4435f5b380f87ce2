#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

#include "epson.h"
#include "hongguang.h"
#include "recognizedpage.h"

// The review window's values from the records the AW500 and Epson libraries fill themselves: the
// field readers (every read stops at the field's width), the barcode's goods lines, the cipher
// lines and the date by the year rule. GUI-free.
namespace capture {

// A UTF-16 (little-endian) field up to its first zero character or its full width; broken
// surrogate pairs become U+FFFD.
QString utf16Text(const uint16_t* field, size_t width);
template <size_t N>
QString utf16Text(const uint16_t (&field)[N]) {
    return utf16Text(field, N);
}

// The goods count of a goods record as a whole number; none when it is not one.
std::optional<int> goodsCount(const TFpTextRecord& text);
// The goods lines 1 to count (at most eight; none for a count below one).
QVector<RecognizedGoodsLine> goodsLines(const TFpTextRecord& text, int count);

// Whether the goods grid can hold the line: its name, unit and quantity within their fields' widths.
bool fitsGoodsGrid(const RecognizedGoodsLine& line);

// The barcode cipher's symbols as letters: + A, - B, * C, / D, < E, > F; everything else as it is.
QString CipherToHex(const QString& text);

// Every byte of both records zero, the eight goods lines included.
void ClearFpRecords(TFpHeadRecord& head, TFpTextRecord& text);

// True for the barcode kinds of a barcode invoice.
bool isBarcodeKind(int32_t kind);

// What a library record gives its review window.
struct LibraryFill {
    RecognizedPage page;
    // AW500: the goods count is not a whole number. The page holds what was filled before the
    // goods lines; the run ends with this text as its error.
    QString conversionError;
    // Epson: the goods count is not a whole number; the page has no goods lines and the operator
    // is told so.
    bool goodsUnreadable = false;
    // Epson: a goods line the grid cannot hold; the page has the lines before it, and the operator
    // is told so.
    bool goodsAppendFailed = false;
};

LibraryFill fillFromAw500(const TFpHeadRecord& head, const TFpTextRecord& text, int32_t kind, const QDate& today);
LibraryFill fillFromEpson(const THZTaxRecoRecord& record, const TFpTextRecord& text,
                          const char (&cipher)[EPSON_CIPHER_BUFFER], const QDate& today);

// The operator's word for an Epson goods count that is not a number.
QString goodsUnreadableText();

}  // namespace capture
