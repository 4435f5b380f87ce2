#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include "invoicestore.h"
#include "invoicevalidation.h"

// From an entry window's texts to the store request. Every window that stores an invoice (the
// review window, the manual entry window) collects its controls into an EntryForm and builds its
// request here, so that the store receives what the checks have read; the correction window reads
// its corrected values the same way.
namespace capture {

struct EntryForm {
    StoreOrigin origin = StoreOrigin::Manual;
    // The texts the checks have passed: code, number, ids, the date (the review window's three
    // fields, the manual entry's masked text), cipher lines or barcode cipher, amount, tax and the
    // rate list's item.
    invoicecheck::InvoiceFields fields;
    // Review window only.
    QString sellerName;        // barcode mode
    QVector<GoodsLine> goods;  // barcode mode
    QString machineNumber;
    QString scanImageFile;
    // The tax-period list: the selected index and its item.
    int periodIndex = 1;
    QString periodItem;
};

// The request for a form whose fields have passed the checks. today places a typed year of one or
// two digits in its century.
StoreRequest storeRequestOf(const EntryForm& form, const QDate& today);

}  // namespace capture
