#pragma once

#include <QString>
#include <QVector>
#include <array>

// The values that fill one review window (Tfrm_scan) for a scanned page: its fields as the
// controls show them, the cipher, and per field the recognizer's doubt marks. Produced by the
// recognition adapters (recognition.h) and by the scan paths that fill a window from a library's
// record; consumed by the review window.
namespace capture {

// One text per field: one character per character of the field, "0" marking a doubtful one.
struct DoubtMarks {
    QString code;
    QString number;
    QString printCode;
    QString printNumber;
    QString date;  // six positions of a YYMMDD date (year's last two digits, month, day)
    QString buyerId;
    QString sellerId;
    QString amount;
    QString tax;
    QString machineNo;
    std::array<QString, 4> cipher;

    bool operator==(const DoubtMarks&) const = default;
};

// One goods line of a barcode invoice (the grid's GoodsName, GoodsUnit and GoodsNum).
struct RecognizedGoodsLine {
    QString name;
    QString unit;
    QString quantity;

    bool operator==(const RecognizedGoodsLine&) const = default;
};

struct RecognizedPage {
    QString code;                        // edit_fpdm
    QString number;                      // edit_fphm
    QString printCode;                   // edit_print_fpdm
    QString printNumber;                 // edit_print_fphm
    QString year;                        // edit_year
    QString month;                       // edit_month
    QString day;                         // edit_day
    QString buyerId;                     // edit_nsdjh
    QString sellerId;                    // edit_xfdjh
    QString amount;                      // edit_je
    QString tax;                         // edit_se
    QString machineNo;                   // edt_MacNo
    std::array<QString, 4> cipherLines;  // edit_mw1 to edit_mw4
    // Barcode invoices: the scan path filled the barcode cipher, the names and the goods lines
    // (BarcodeMode of the window).
    bool barcodeMode = false;
    QString barcodeCipher;               // memBarCodeCryptograph
    QString buyerName;                   // tedBuyerName
    QString sellerName;                  // tedSellerName
    QVector<RecognizedGoodsLine> goods;  // cdsGoodsData, in grid order
    // The item of cbo_sl to select ("17", "13", ...); empty: leave the selection as it is.
    QString rateText;
    // The whole cipher text a one-page recognition returned (CipherText).
    QString cipherText;
    DoubtMarks doubt;

    bool operator==(const RecognizedPage&) const = default;
};

}  // namespace capture
