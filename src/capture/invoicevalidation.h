#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <utility>

#include "silentabort.h"

class Connection;

// The one rule set every window runs over an invoice before it writes it. Each window runs it with
// its own profile (order of the rules, texts, captions, icons and focus targets); the operator is
// told through the message service and the window learns what to focus, select or scroll from the
// returned outcome. Nothing here writes to a database; only the review window's date failure
// appends a line to error.txt.
namespace invoicecheck {

enum class Profile {
    Review,      // Tfrm_scan
    Manual,      // Tfrm_sdlr
    Correction,  // Tfrm_edit
    Import,      // Tfrm_DataIn
};

// The entry fields a rule can point at; each window maps them to its own controls.
enum class Field {
    None,         // no focus change
    Code,         // edit_fpdm / Edit_fpdm / dbe_fpdm / DBfpdm1
    Number,       // edit_fphm / Edit_fphm / dbe_fphm / DBfphm1
    PrintCode,    // Edit_print_fpdm
    PrintNumber,  // Edit_print_fphm
    Date,         // edit_kprq (manual entry, import) / DTP1 (correction)
    Year,         // edit_year (review)
    BuyerId,      // edit_nsdjh
    BuyerName,    // tedBuyerName
    SellerId,     // edit_xfdjh / Edit_xfdjh / dbe_xfdjh / DBxfdjh1
    Cipher1,      // edit_mw1 / Edit_mw1 ... Cipher4
    Cipher2,
    Cipher3,
    Cipher4,
    BarcodeCipher,  // memBarCodeCryptograph
    Amount,         // edit_je / Edit_je / dbe_famt / DBje1
    Tax,            // edit_se / Edit_se / dbe_samt / DBse1
    Rate,           // cbo_sl / dbe_sl
};

// The texts of the window's controls, read at the moment of the check and passed untrimmed.
// Fields a window does not have stay empty.
struct InvoiceFields {
    QString code;
    QString number;
    QString printCode;    // manual entry
    QString printNumber;  // manual entry
    // Manual entry: the masked "yyyy/mm/dd" text; import: the date field's text.
    QString dateText;
    // Correction: the date picker's date; invalid when it cannot be read.
    QDate pickerDate;
    // Correction: the picker shows no date, as for a stored row that has none; the date is then
    // neither checked nor written.
    bool pickerEmpty = false;
    // Review: the three date fields.
    QString year;
    QString month;
    QString day;
    QString buyerId;    // review; the manual entry stores it unchecked
    QString buyerName;  // review, barcode mode
    QString sellerId;
    std::array<QString, 4> cipher;  // lines 1 to 4
    QString barcodeCipher;          // review, barcode mode
    bool barcodeMode = false;       // review: BarcodeMode set
    QString amount;
    QString tax;
    // The rate in percent as text: the rate list's text, or (import) the stored integer rate
    // written out; an empty text stands for a stored rate that is missing.
    QString rateText;
};

// What the check needs to know besides the fields.
struct CheckContext {
    QString curNsdjh;       // the enterprise's own tax id
    QString curQymc;        // the enterprise's own name
    QString regionCode;     // "2" compares the printed code and number (manual entry)
    QString programFolder;  // where error.txt lives (AppPath)
    QDate today;
    // Correction: the result set holds no row; the check stops at once without a message.
    bool resultSetEmpty = false;
};

// The login context of DataModule1 and today's date from Clock.
CheckContext currentContext();

// Character values (charinfo) and position weights (jiaquan) of the organisation code.
class CheckDigitTables {
public:
    virtual ~CheckDigitTables() = default;
    // The stored `name` text of the character's charinfo row (matched without regard to case);
    // none when there is no row.
    virtual std::optional<QString> charValueText(QChar c) const = 0;
    // The stored `name` text of the jiaquan row of position 1 to 8; none when there is no row.
    virtual std::optional<QString> weightText(int position) const = 0;
};

// Reads charinfo and jiaquan of a region database with bound queries.
class SqlCheckDigitTables : public CheckDigitTables {
public:
    explicit SqlCheckDigitTables(Connection& regionDb) : m_db(regionDb) {}
    std::optional<QString> charValueText(QChar c) const override;
    std::optional<QString> weightText(int position) const override;

private:
    Connection& m_db;
};

// The tables of the signed-in enterprise's region database (DataModule1->ADOConnection3).
const CheckDigitTables& dataModuleTables();

// A character range of a field to select and colour green (0, 128, 0).
struct Highlight {
    Field field = Field::None;
    int start = 0;  // 0-based character position in the field's text
    int length = 0;
};

// The result of a check. When not passed, the operator has been told (or answered No) and the
// window puts the focus on `focus`, selects and colours `highlight`, puts the caret at `caret`
// when it is not negative, and scrolls its image to the issue date when asked; then it ends the
// action with a silent abort. The operator's input is never changed.
struct CheckOutcome {
    bool passed = true;
    Field focus = Field::None;
    Highlight highlight;
    int caret = -1;                  // caret position in the focused field, -1: leave it
    bool scrollImageToDate = false;  // review: jump to the issue-date area as a click on the year does

    static CheckOutcome pass() { return {}; }
};

// CheckData: the whole rule set of the profile, in its order. sellerIdFailCount is the window's
// count of check-character refusals (0 when the window is created, never reset while it lives).
CheckOutcome checkData(Profile profile, const InvoiceFields& fields, const CheckContext& context,
                       const CheckDigitTables& tables, int& sellerIdFailCount);

// checkxfdjh: the seller id's length set (correction and import) and check character, with the
// profile's messages. The first mismatch in a window is refused, every later one asks Yes/No.
CheckOutcome checkSellerId(Profile profile, const QString& sellerId, const CheckDigitTables& tables,
                           int& sellerIdFailCount);

// The seller id's organisation-code check character, without talking to the operator.
struct SellerIdVerdict {
    enum class Kind {
        Match,
        Mismatch,
        TooShort,        // fewer than 15 characters: no organisation code to check
        MissingChar,     // `character` has no charinfo row
        BadCharValue,    // `character`'s charinfo value `valueText` is not an integer
        MissingWeight,   // position `position` has no jiaquan row
        BadWeightValue,  // position `position`'s jiaquan value `valueText` is not an integer
    };
    Kind kind = Kind::Match;
    QChar character;
    int position = 0;
    QString valueText;
};
SellerIdVerdict sellerIdCheckCharacter(const QString& sellerId, const CheckDigitTables& tables);

// A date text as the checks read it: "yyyy/mm/dd" with '/' as the separator, blanks allowed around
// the numbers, a year of one or two digits taken in the current century; with allowTime optionally
// followed by a time "hh:nn[:ss]". None when the text is not such a date.
std::optional<QDate> parseSlashDate(const QString& text, const QDate& today, bool allowTime);
// The review window's date as its year, month and day fields give it, read at their designed widths
// by the same rule. None when they make no date.
std::optional<QDate> reviewDate(const QString& year, const QString& month, const QString& day, const QDate& today);

// The cipher symbol's 4-bit value (digits their own, + 10, - 11, * 12, / 13, < 14, > 15); -1 for a
// character outside the cipher alphabet.
int cipherSymbolValue(QChar c);
// The cipher text's built-in checksum: read two symbols a byte (first symbol high), the sum modulo
// 256 of all bytes but the last equals the last. An odd final symbol takes no part. A text with a
// character outside the alphabet, or with fewer than one byte, does not match.
bool cipherChecksumMatches(const QString& joinedCipher);

// error.txt of the review window's date failures.
// Creates an empty error.txt in the program folder when there is none; failures are ignored.
void ensureDateErrorLog(const QString& programFolder);
// Appends "today year/month/day" when error.txt exists, else creates it empty; failures ignored.
void logDateError(const QString& programFolder, const QDate& today, const QString& year, const QString& month,
                  const QString& day);

// For the windows' CheckData: when the outcome did not pass, lets the window show it (focus,
// selection, caret, image) and ends the action silently.
template <typename ApplyToWindow>
void stopUnlessPassed(const CheckOutcome& outcome, ApplyToWindow&& applyToWindow) {
    if (outcome.passed) return;
    std::forward<ApplyToWindow>(applyToWindow)(outcome);
    abortSilently();
}

}  // namespace invoicecheck
