#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "indexkey.h"
#include "scannertypes.h"

class Connection;
class DataSet;
class TDataModule1;

// Storing one invoice: the tax-period question, the clock check against the batch's last stored
// invoice, the duplicate check, the next index key, the row (and a barcode invoice's goods lines)
// written in one transaction, the archived page image, the main window's counters and SPECIAL.txt.
// The review window and the manual entry window both store through here after their own
// validation; each refusal or question goes through the message service and ends the action with
// a silent abort, leaving the database as it was.
namespace capture {

enum class StoreOrigin {
    Review,  // a scanned page's review window
    Manual,  // the manual entry window
};

struct GoodsLine {
    QString name;
    QString unit;
    QString quantity;
};

// The invoice as the window's fields give it, already validated and converted.
struct InvoiceEntry {
    QString code;       // fpdm, as typed
    QString number;     // fphm, as typed
    QString buyerId;    // nsdjh
    QString sellerId;   // xfdjh
    QDate issueDate;    // kprq
    QString cipher;     // mw: the four lines joined, or the barcode cipher trimmed
    double amount = 0;  // jhjje
    double tax = 0;     // jhjse
    int rate = 0;       // sl, in percent
    // Review window only.
    QString machineNumber;  // macno; mytx follows from it
    bool barcodeMode = false;
    QString sellerName;  // barcode mode, trimmed
    QString buyerName;   // barcode mode, trimmed
    QVector<GoodsLine> goods;
};

struct StoreRequest {
    StoreOrigin origin = StoreOrigin::Manual;
    InvoiceEntry invoice;
    int periodIndex = 1;    // selected item of the tax-period list; 1 is the current month
    QString periodItem;     // that item's text
    QString scanImageFile;  // review window: the page image to archive
};

struct StoredInvoice {
    QString sy;
    QDate csrq;
    qint64 rowId = -1;
};

// What the store reads of the login context.
struct StoreSettings {
    QDate csDate;           // CsDate: its day is the copy-tax day
    QString picturePath;    // PicturePath: the folder of archived invoice images
    QString programFolder;  // AppPath: where SPECIAL.txt lives
    QString scanType;       // ScanType: how the page image is archived
};

// The most recently filed invoice of a batch.
struct LastStored {
    QString sy;  // empty when the batch has no invoice yet
    QDate rzrq;
};

// A stored invoice with the same code and number.
struct StoredDuplicate {
    qint64 rowId = -1;
    QString jg;
};

class InvoiceStore {
public:
    // invoices: the invoice result set (dd_dktemp), whose scroll coupling runs when the new row is
    // appended; goodsLines: a data set on BarCodeInvDetail (AdsBarCodeInvDetail).
    InvoiceStore(Connection& conn, DataSet& invoices, DataSet& goodsLines, StoreSettings settings);
    // The store of the signed-in enterprise, on DataModule1's connection and data sets.
    static InvoiceStore forDataModule(TDataModule1& dm);

    // Told once the invoice is committed (the main window's counters and statistics); an exception
    // it throws is shown but does not undo the store.
    using StoredListener = std::function<void(StoreOrigin origin, int periodIndex)>;
    void setStoredListener(StoredListener listener) { m_listener = std::move(listener); }

    // Stores the invoice. Refusals and No/Cancel answers have been shown and end in SilentAbort;
    // a failed write throws DbError with the text to show. Either way nothing was changed.
    StoredInvoice store(const StoreRequest& request);

    // Pieces of the store.
    LastStored lastStoredOfBatch(const indexkey::BatchRange& batch);
    std::optional<StoredDuplicate> findStored(const QString& code, const QString& number);

private:
    qint64 write(const StoreRequest& request, const QString& sy, const QDate& csrq,
                 const std::optional<StoredDuplicate>& replaced);
    void appendInvoiceRow(const StoreRequest& request, const QString& sy, const QDate& csrq);
    void appendGoodsLines(const InvoiceEntry& invoice);
    void forgetFailedWrite(bool rowPosted);

    Connection& m_conn;
    DataSet& m_invoices;
    DataSet& m_goodsLines;
    StoreSettings m_settings;
    StoredListener m_listener;
};

// The refusal of a review store for an invoice already stored with a result other than "06".
QString alreadyStoredText(const QString& jg);

// Archived page image of a scanned invoice: PicturePath + code + number + extension, by scanner type.
using scannertypes::ArchiveKind;
ArchiveKind archiveKindOf(const QString& scanType);
// The archive file's path, or empty when the folder is not set or the name would leave it.
QString archivedImagePath(const QString& pictureFolder, const QString& code, const QString& number,
                          const QString& scanType);
// Copies or converts the page image. A copy never replaces an existing file; the black-and-white
// conversion does. False when nothing was written (missing page image, existing copy, failure).
bool archivePageImage(const QString& pageImage, const QString& pictureFolder, const QString& code,
                      const QString& number, const QString& scanType);

// The black-and-white archive copy: every pixel whose red component is above 128 becomes white,
// every other black; written as a 1-bit BMP, replacing target. False when the source cannot be read
// or the target not written.
bool SaveMonoBmp(const QString& source, const QString& target);

// SPECIAL.txt of the program folder: a seller id with a letter is listed once, followed (when not
// yet listed) by the buyer id of its invoice. A missing file is created. False when it cannot be
// read or written.
bool noteSpecialTaxIds(const QString& programFolder, const QString& sellerId, const QString& buyerId);
bool containsLatinLetter(const QString& text);

}  // namespace capture
