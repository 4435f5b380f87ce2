#include "entryform.h"

#include "money.h"

namespace capture {

namespace {

// The checks have refused any text that is not an amount before the store is asked; one that slips
// through is stored as 0.
double amountOf(const QString& text) {
    return money::toYuan(money::parseFen(text).value_or(0));
}

}  // namespace

StoreRequest storeRequestOf(const EntryForm& form, const QDate& today) {
    const invoicecheck::InvoiceFields& f = form.fields;
    StoreRequest r;
    r.origin = form.origin;
    r.periodIndex = form.periodIndex;
    r.periodItem = form.periodItem;
    r.scanImageFile = form.scanImageFile;
    InvoiceEntry& e = r.invoice;
    e.code = f.code;
    e.number = f.number;
    e.buyerId = f.buyerId;
    e.sellerId = f.sellerId;
    // The date is read as its check has read it: a year of one or two digits is in this century.
    // The correction window's picker gives the date itself.
    e.issueDate = f.pickerDate.isValid()
                      ? f.pickerDate
                      : (form.origin == StoreOrigin::Review ? invoicecheck::reviewDate(f.year, f.month, f.day, today)
                                                            : invoicecheck::parseSlashDate(f.dateText, today, false))
                            .value_or(QDate());
    e.barcodeMode = f.barcodeMode;
    if (e.barcodeMode) {
        e.cipher = f.barcodeCipher.trimmed();
        e.sellerName = form.sellerName.trimmed();
        e.buyerName = f.buyerName.trimmed();
        e.goods = form.goods;
    } else {
        e.cipher = f.cipher[0] + f.cipher[1] + f.cipher[2] + f.cipher[3];
    }
    e.amount = amountOf(f.amount);
    e.tax = amountOf(f.tax);
    e.rate = money::rateOfItem(f.rateText);
    e.machineNumber = form.machineNumber;
    return r;
}

}  // namespace capture
