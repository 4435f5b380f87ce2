#pragma once

#include <QMap>
#include <QString>
#include <optional>

// What the two-dimensional code of a page says about its invoice.
//
// Two kinds of code are read:
//  - the QR code printed on VAT invoices: "01,<kind>,<code>,<number>,<amount>,<date yyyymmdd>,
//    <check>,..." (comma-separated), which gives code, number, amount and date only;
//  - the code of our prepared sheets: a line "FPCJ1", then "key=value" lines (UTF-8) with every
//    field of a recognized page, its cipher text and its doubt marks ("doubt.<key>=...").
namespace devices {

struct SheetRecord {
    QString code;         // fpdm
    QString number;       // fphm
    QString printCode;    // print_fpdm
    QString printNumber;  // print_fphm
    QString date;         // kprq, yyyymmdd
    QString buyerId;      // nsdjh
    QString sellerId;     // xfdjh
    QString amount;       // je
    QString tax;          // se
    QString cipher;       // mw, the whole cipher text
    QString machineNo;    // MacNo
    // Doubt marks by the keys above: one character per character of the field, "0" doubtful.
    QMap<QString, QString> doubt;
    // True when the record came from a prepared sheet (all fields); false for an invoice's QR code.
    bool complete = false;

    bool operator==(const SheetRecord&) const = default;
};

// The code text of a prepared sheet.
QString encodeSheetText(const SheetRecord& record);
// The record a code text stands for; none when it is neither of the two kinds.
std::optional<SheetRecord> parseCodeText(const QString& text);
// The records of a file of prepared-sheet texts separated by blank lines ('#' lines are comments).
QList<SheetRecord> parseSheetList(const QString& text);

}  // namespace devices
