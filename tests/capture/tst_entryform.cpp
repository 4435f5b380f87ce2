// From an entry window's texts to the store request: what each window's form carries into the
// request, the two ways a form holds its date, and the amounts on their way to the floating-point
// columns.
#include <gtest/gtest.h>

#include "entryform.h"

using namespace capture;

namespace {

const QDate today(2026, 12, 12);

EntryForm reviewForm() {
    EntryForm form;
    form.origin = StoreOrigin::Review;
    invoicecheck::InvoiceFields& f = form.fields;
    f.code = QStringLiteral("1100253130");
    f.number = QStringLiteral("00012301");
    f.year = QStringLiteral("2026");
    f.month = QStringLiteral("11");
    f.day = QStringLiteral("05");
    f.buyerId = QStringLiteral("110101123456788");
    f.buyerName = QStringLiteral(" 购方 ");
    f.sellerId = QStringLiteral("110108102030454");
    f.cipher = {QString(21, QLatin1Char('1')), QString(21, QLatin1Char('2')), QString(21, QLatin1Char('3')),
                QString(21, QLatin1Char('4'))};
    f.barcodeCipher = QStringLiteral("  ") + QString(780, QLatin1Char('9')) + QStringLiteral("\n");
    f.amount = QStringLiteral("12000.00");
    f.tax = QStringLiteral("1560.00");
    f.rateText = QStringLiteral("13");
    form.sellerName = QStringLiteral(" 销方 ");
    form.goods = {{QStringLiteral("纸"), QStringLiteral("箱"), QStringLiteral("3")}};
    form.machineNumber = QStringLiteral("499098765432");
    form.scanImageFile = QStringLiteral("/tmp/run/qv0007.bmp");
    form.periodIndex = 2;
    form.periodItem = QStringLiteral("2026年11月");
    return form;
}

TEST(EntryForm, ReviewFormCarriesItsFieldsIntoTheRequest) {
    const StoreRequest r = storeRequestOf(reviewForm(), today);
    EXPECT_EQ(r.origin, StoreOrigin::Review);
    EXPECT_EQ(r.periodIndex, 2);
    EXPECT_EQ(r.periodItem, QStringLiteral("2026年11月"));
    EXPECT_EQ(r.scanImageFile, QStringLiteral("/tmp/run/qv0007.bmp"));
    const InvoiceEntry& e = r.invoice;
    EXPECT_EQ(e.code, QStringLiteral("1100253130"));
    EXPECT_EQ(e.number, QStringLiteral("00012301"));
    EXPECT_EQ(e.buyerId, QStringLiteral("110101123456788"));
    EXPECT_EQ(e.sellerId, QStringLiteral("110108102030454"));
    EXPECT_EQ(e.issueDate, QDate(2026, 11, 5));
    EXPECT_EQ(e.cipher, QString(21, QLatin1Char('1')) + QString(21, QLatin1Char('2')) + QString(21, QLatin1Char('3')) +
                            QString(21, QLatin1Char('4')));
    EXPECT_DOUBLE_EQ(e.amount, 12000.0);
    EXPECT_DOUBLE_EQ(e.tax, 1560.0);
    EXPECT_EQ(e.rate, 13);
    EXPECT_EQ(e.machineNumber, QStringLiteral("499098765432"));
    // Outside barcode mode the names and goods lines are not the invoice's.
    EXPECT_FALSE(e.barcodeMode);
    EXPECT_TRUE(e.sellerName.isEmpty());
    EXPECT_TRUE(e.buyerName.isEmpty());
    EXPECT_TRUE(e.goods.isEmpty());
}

TEST(EntryForm, BarcodeModeStoresTheTrimmedBarcodeCipherNamesAndGoods) {
    EntryForm form = reviewForm();
    form.fields.barcodeMode = true;
    const InvoiceEntry e = storeRequestOf(form, today).invoice;
    EXPECT_TRUE(e.barcodeMode);
    EXPECT_EQ(e.cipher, QString(780, QLatin1Char('9')));
    EXPECT_EQ(e.sellerName, QStringLiteral("销方"));
    EXPECT_EQ(e.buyerName, QStringLiteral("购方"));
    ASSERT_EQ(e.goods.size(), 1);
    EXPECT_EQ(e.goods[0].name, QStringLiteral("纸"));
    EXPECT_EQ(e.goods[0].quantity, QStringLiteral("3"));
}

// The review window's fields are read at their designed widths; either form's year of one or two
// digits is in the current century, as the checks read it (never the year 26 of the common era).
TEST(EntryForm, IssueDateAsEachFormHoldsIt) {
    struct Case {
        StoreOrigin origin;
        const char* year;
        const char* month;
        const char* day;
        const char* dateText;
        QDate date;
    };
    const Case cases[] = {
        {StoreOrigin::Review, "2026", "11", "05", "", QDate(2026, 11, 5)},
        {StoreOrigin::Review, "20261", "113", "054", "", QDate(2026, 11, 5)},
        {StoreOrigin::Review, "2026", "02", "30", "", QDate()},
        {StoreOrigin::Review, "26", "11", "05", "", QDate(2026, 11, 5)},
        {StoreOrigin::Review, "6", "1", "5", "", QDate(2006, 1, 5)},
        {StoreOrigin::Manual, "", "", "", "2026/11/05", QDate(2026, 11, 5)},
        {StoreOrigin::Manual, "", "", "", "26  /11/05", QDate(2026, 11, 5)},
        {StoreOrigin::Manual, "", "", "", "2026/1 /5 ", QDate(2026, 1, 5)},
        {StoreOrigin::Manual, "", "", "", "    /  /  ", QDate()},
        {StoreOrigin::Manual, "", "", "", "2026/13/01", QDate()},
        {StoreOrigin::Manual, "2026", "11", "05", "", QDate()},  // the manual form has no date fields
    };
    for (const Case& c : cases) {
        EntryForm form;
        form.origin = c.origin;
        form.fields.year = QString::fromLatin1(c.year);
        form.fields.month = QString::fromLatin1(c.month);
        form.fields.day = QString::fromLatin1(c.day);
        form.fields.dateText = QString::fromLatin1(c.dateText);
        EXPECT_EQ(storeRequestOf(form, today).invoice.issueDate, c.date)
            << c.year << "/" << c.month << "/" << c.day << " [" << c.dateText << "]";
    }
}

// Amount and tax reach the floating-point columns as the double their texts stand for.
TEST(EntryForm, AmountsAsTheirTextsStandForThem) {
    for (const char* text : {"1000", "1000.00", "-170.03", "0.07", "12.340", "+5", "99999999999999"}) {
        EntryForm form;
        form.fields.amount = QString::fromLatin1(text);
        form.fields.tax = QString::fromLatin1(text);
        const InvoiceEntry e = storeRequestOf(form, today).invoice;
        EXPECT_EQ(e.amount, QString::fromLatin1(text).toDouble()) << text;
        EXPECT_EQ(e.tax, QString::fromLatin1(text).toDouble()) << text;
    }
}

}  // namespace
