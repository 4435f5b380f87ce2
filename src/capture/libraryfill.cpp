/*
 * Turns the records the AW500 and Epson recognition libraries fill into a RecognizedPage, plus the
 * flags a review window acts on. Text fields are read only up to their width, as GBK through
 * recordText or as little-endian UTF-16 through utf16Text. Each fill branches on the barcode kind.
 * A barcode invoice gets buyer and seller names, its cipher whole and its goods lines; a printed
 * one gets its cipher cut into four lines. Both then take the head fields, a date rebuilt from
 * YYMMDD and, last, a tax rate matched from amount and tax.
 */
#include "libraryfill.h"

#include <cstring>

#include "gbk.h"
#include "money.h"
#include "recognition.h"
#include "reviewrules.h"

namespace capture {

namespace {

// The date text CCYY/MM/DD from a record's YYMMDD, cut back into the three fields.
void fillDate(RecognizedPage& page, const QString& yymmdd, const QDate& today) {
    // Only the first six characters count; a shorter field leaves month or day short or empty,
    // since left and mid clip rather than fail.
    const QString date = yymmdd.left(6);
    // The first two digits of today's year supply the century before YY, so the text is CCYY/MM/DD
    // with the month at offset 5 and the day at offset 8.
    const QString text = QString::number(today.year()).left(2) + date.left(2) + QLatin1Char('/') + date.mid(2, 2) +
                         QLatin1Char('/') + date.mid(4, 2);
    // The year field is what the year rule makes of the four-digit text and today, not the text
    // itself.
    page.year = reviewrules::yearForRecognizedDate(text.left(4), today);
    page.month = text.mid(5, 2);
    page.day = text.mid(8, 2);
}

void fillNames(RecognizedPage& page, const TFpTextRecord& text, const QString& cipher) {
    // Both fills call this only for barcode kinds, before any goods lines are read.
    page.barcodeMode = true;
    page.barcodeCipher = cipher;
    page.buyerName = utf16Text(text.buyerName);
    page.sellerName = utf16Text(text.sellerName);
}

void finish(RecognizedPage& page) {
    // Runs last in both fills because the rate is matched from the amount and tax texts, which
    // must already be set.
    page.rateText = money::MatchTaxRate(page.amount, page.tax);
}

}  // namespace

QString utf16Text(const uint16_t* field, size_t width) {
    QString text;
    // A field filled to its full width needs no terminator; comparing the raw unit with zero holds
    // in either byte order.
    for (size_t i = 0; i < width && field[i] != 0; ++i) {
        // The records are little-endian whatever the machine.
        const auto* bytes = reinterpret_cast<const unsigned char*>(field + i);
        // Built from the two bytes rather than read as uint16_t, so a big-endian host gets the
        // same unit.
        const char16_t unit = char16_t(bytes[0] | (bytes[1] << 8));
        // A high surrogate pairs only with a low one inside the width; one in the last slot, or
        // followed by zero or any other unit, falls through to the replacement below.
        if (QChar::isHighSurrogate(unit) && i + 1 < width) {
            const auto* next = reinterpret_cast<const unsigned char*>(field + i + 1);
            const char16_t low = char16_t(next[0] | (next[1] << 8));
            if (QChar::isLowSurrogate(low)) {
                text += QChar(unit);
                text += QChar(low);
                // Skips the low half already appended.
                ++i;
                continue;
            }
        }
        text += QChar::isSurrogate(unit) ? QChar(QChar::ReplacementCharacter) : QChar(unit);
    }
    return text;
}

std::optional<int> goodsCount(const TFpTextRecord& text) {
    bool ok = false;
    // Surrounding spaces are dropped before parsing; an empty field or any non-digit text fails,
    // while a negative number parses and later yields no lines.
    const int n = recordText(text.goodsCount, sizeof text.goodsCount).trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

QVector<RecognizedGoodsLine> goodsLines(const TFpTextRecord& text, int count) {
    QVector<RecognizedGoodsLine> lines;
    // Capped at FP_GOODS_LINES so a large count never reads past the goods array; a count of zero
    // or below gives an empty vector.
    for (int i = 0; i < std::min(count, FP_GOODS_LINES); ++i) {
        const TFpGoodsLine& line = text.goods[i];
        lines.append({utf16Text(line.name), utf16Text(line.unit), recordText(line.quantity, sizeof line.quantity)});
    }
    return lines;
}

QString CipherToHex(const QString& text) {
    static const QString symbols = QStringLiteral("+-*/<>");
    QString out = text;
    for (QChar& c : out) {
        const qsizetype at = symbols.indexOf(c);
        // Each symbol maps by its position in symbols: '+' at 0 becomes 'A', '/' at 3 becomes 'D',
        // so "3+/" turns into "3AD".
        if (at >= 0) c = QChar(char16_t(u'A' + at));
    }
    return out;
}

void ClearFpRecords(TFpHeadRecord& head, TFpTextRecord& text) {
    // With every byte zero, every text field then reads as empty through recordText and utf16Text.
    std::memset(&head, 0, sizeof head);
    std::memset(&text, 0, sizeof text);
}

bool isBarcodeKind(int32_t kind) {
    return kind == 1 || kind == 2;
}

bool fitsGoodsGrid(const RecognizedGoodsLine& line) {
    // The grid's text fields are as wide as the goods table's columns, counted in GBK bytes; a
    // text without a GBK form cannot be kept at all.
    const auto fits = [](const QString& text, int width) {
        return gbk::canEncode(text) && gbk::byteLength(text) <= width;
    };
    // The widths are GBK bytes, so a name of 64 two-byte characters exactly fills its 128.
    return fits(line.name, 128) && fits(line.unit, 32) && fits(line.quantity, 24);
}

QString goodsUnreadableText() {
    return QStringLiteral("明细数据识别有误！请重试或者调整发票放置位置。");
}

LibraryFill fillFromAw500(const TFpHeadRecord& head, const TFpTextRecord& text, int32_t kind, const QDate& today) {
    LibraryFill fill;
    RecognizedPage& page = fill.page;
    const QString cipher = recordText(head.cipher, sizeof head.cipher);
    if (isBarcodeKind(kind)) {
        // Only the first 108 characters have their symbols turned into letters; anything past 108
        // is appended unchanged.
        fillNames(page, text, CipherToHex(cipher.left(108)) + cipher.mid(108));
        page.machineNo = recordText(head.machineNo, sizeof head.machineNo);
        const std::optional<int> count = goodsCount(text);
        if (!count) {
            // Returns at once: the page keeps only names, cipher and machine number with
            // barcodeMode set, and gets no head fields, date or rate.
            fill.conversionError = QStringLiteral("'%1' is not a valid integer value")
                                       .arg(recordText(text.goodsCount, sizeof text.goodsCount));
            return fill;
        }
        page.goods = goodsLines(text, *count);
    } else {
        page.cipherLines = cutCipher(cipher);
    }
    page.code = recordText(head.code, sizeof head.code);
    page.number = recordText(head.number, sizeof head.number);
    page.printCode = recordText(head.printCode, sizeof head.printCode);
    page.printNumber = recordText(head.printNumber, sizeof head.printNumber);
    fillDate(page, recordText(head.date, sizeof head.date), today);
    page.buyerId = recordText(head.buyerId, sizeof head.buyerId);
    page.sellerId = recordText(head.sellerId, sizeof head.sellerId);
    // Set again here, so a printed invoice also gets its machine number.
    page.machineNo = recordText(head.machineNo, sizeof head.machineNo);
    page.amount = recordText(head.amount, sizeof head.amount);
    page.tax = recordText(head.tax, sizeof head.tax);
    finish(page);
    return fill;
}

LibraryFill fillFromEpson(const THZTaxRecoRecord& record, const TFpTextRecord& text,
                          const char (&cipher)[EPSON_CIPHER_BUFFER], const QDate& today) {
    LibraryFill fill;
    RecognizedPage& page = fill.page;
    if (isBarcodeKind(record.barcodeKind)) {
        // Unlike AW500, the Epson barcode cipher comes from its own buffer and is not passed
        // through CipherToHex.
        fillNames(page, text, recordText(cipher, sizeof cipher));
        if (const std::optional<int> count = goodsCount(text)) {
            for (const RecognizedGoodsLine& line : goodsLines(text, *count)) {
                // The grid takes the rows before one it cannot hold, and no more.
                if (!fitsGoodsGrid(line)) {
                    fill.goodsAppendFailed = true;
                    break;
                }
                page.goods.append(line);
            }
        } else {
            // The fill goes on, so the page still gets its head fields, date and rate, only
            // without goods lines.
            fill.goodsUnreadable = true;
        }
    } else {
        // The same cut as every printed cipher, also for the 109 to 112 characters the field holds.
        page.cipherLines = cutCipher(recordText(record.cipher, sizeof record.cipher));
    }
    // The Epson record gives no print code, print number or machine number, so those page fields
    // stay as constructed.
    page.code = recordText(record.code, sizeof record.code);
    page.number = recordText(record.number, sizeof record.number);
    fillDate(page, recordText(record.date, sizeof record.date), today);
    page.buyerId = recordText(record.buyerId, sizeof record.buyerId);
    page.sellerId = recordText(record.sellerId, sizeof record.sellerId);
    page.amount = recordText(record.amount, sizeof record.amount);
    page.tax = recordText(record.tax, sizeof record.tax);
    finish(page);
    return fill;
}

}  // namespace capture
