/*
 * Checks that sheet records survive their text and image forms. A record encoded as text parses
 * back equal. An invoice QR text parses into an incomplete record with only code, number, amount
 * and date, and other texts give no record. A record rendered into a sheet image reads back as the
 * same record, even with the page rotated. Blank or null pages give empty text, and text too long
 * for a QR code gives a null image.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTransform>

#include "pagecode.h"
#include "sheetcode.h"
#include "sheetimage.h"

using namespace devices;

namespace {

// Fills code, number, their print copies, date, both ids, amount, tax, cipher, machine number, one
// doubt entry and the complete flag, so an equality check after a round trip covers all of them.
SheetRecord sampleRecord() {
    SheetRecord r;
    r.code = QStringLiteral("1100253130");
    r.number = QStringLiteral("00012302");
    r.printCode = r.code;
    r.printNumber = r.number;
    r.date = QStringLiteral("20261106");
    r.buyerId = QStringLiteral("110101123456788");
    r.sellerId = QStringLiteral("1101057A3B5C61X");
    r.amount = QStringLiteral("5600.50");
    r.tax = QStringLiteral("728.06");
    r.cipher = QStringLiteral("13-245-47>89/7*<<4656--4292--9838/8<>988<+-/73<65+42+22/+*6++4>8+9*6*57*189>6*4279++");
    r.machineNo = QStringLiteral("499000001001");
    r.doubt.insert(QStringLiteral("kprq"), QStringLiteral("11110111"));
    r.complete = true;
    return r;
}

}  // namespace

TEST(SheetCode, PreparedRecordSurvivesItsText) {
    const SheetRecord record = sampleRecord();
    const auto back = parseCodeText(encodeSheetText(record));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, record);
}

// The comma-separated text fills only code, number, amount and date. Tax and cipher stay empty and
// complete stays false, so such a record differs from one parsed from the encoded sheet text.
TEST(SheetCode, InvoiceQrGivesCodeNumberAmountDate) {
    const auto r =
        parseCodeText(QStringLiteral("01,01,3100261140,02345678,980.00,20261110,12345678901234567890,A1B2,"));
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->complete);
    EXPECT_EQ(r->code, QStringLiteral("3100261140"));
    EXPECT_EQ(r->number, QStringLiteral("02345678"));
    EXPECT_EQ(r->amount, QStringLiteral("980.00"));
    EXPECT_EQ(r->date, QStringLiteral("20261110"));
    EXPECT_TRUE(r->tax.isEmpty());
    EXPECT_TRUE(r->cipher.isEmpty());
}

// Covers an empty text, a plain word, a text whose first field is 02 instead of 01, a text of
// empty fields, a header line with no key and value, and a link; each must give no value at all
// rather than a partial record.
TEST(SheetCode, OtherTextsAreNoRecord) {
    for (const char* text :
         {"", "hello", "02,01,1,2,3,4", "01,01,,,", "FPCJ1\nno equals sign here", "https://example.invalid/?fp=1"}) {
        EXPECT_FALSE(parseCodeText(QString::fromLatin1(text)).has_value()) << text;
    }
}

// The staged sheets are made from this file; each must be a complete record.
TEST(SheetCode, SampleListHoldsTwelveCompleteRecords) {
    // The path comes from the SAMPLE_SHEETS macro. An unreadable file fails the test instead of
    // skipping it.
    QFile file(QStringLiteral(SAMPLE_SHEETS));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<SheetRecord> records = parseSheetList(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(records.size(), 12);
    for (const SheetRecord& r : records) {
        EXPECT_EQ(r.code.size(), 10) << r.code.toStdString();
        EXPECT_EQ(r.number.size(), 8) << r.number.toStdString();
        EXPECT_EQ(r.buyerId, QStringLiteral("110101123456788"));
        EXPECT_FALSE(r.tax.isEmpty());
    }
}

TEST(PageCode, RenderedSheetReadsBackIntoTheSameRecord) {
    const SheetRecord record = sampleRecord();
    const QImage page = renderSheet(record);
    EXPECT_EQ(page.size(), QSize(kSheetWidth, kSheetHeight));
    const auto back = parseCodeText(readPageCode(page));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, record);

    // A sheet fed the other way round still reads.
    const auto turned = parseCodeText(readPageCode(page.transformed(QTransform().rotate(270))));
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(*turned, record);
}

TEST(PageCode, BlankOrNullPageHasNoCode) {
    EXPECT_TRUE(readPageCode(blankSheet()).isEmpty());
    EXPECT_TRUE(readPageCode(QImage()).isEmpty());
}

// Eight thousand digits are more than the 7089 digits a QR code can hold, so renderQrCode returns
// a null image rather than a cut-down code.
TEST(PageCode, TextTooLongForAQrCodeGivesNoImage) {
    EXPECT_TRUE(renderQrCode(QString(8000, QLatin1Char('9')), 2).isNull());
}
