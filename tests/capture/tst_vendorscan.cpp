// The AW500 and Epson scan paths without windows: the libraries' records read from byte fixtures,
// the review window's values they give, and the two paths over doubles of the libraries and of the
// main window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "gbk.h"
#include "libraryfill.h"
#include "readall.h"
#include "scriptedmessageservice.h"
#include "silentabort.h"
#include "testprogramfolder.h"
#include "vendorscan.h"

using namespace capture;

namespace {

// A fixed day is passed wherever the code under test needs today, so the year rule for dates and
// every expected year stay the same on any run.
const QDate aDay(2026, 6, 10);

// Copies at most N bytes and adds no terminator. A value that fills its field exactly therefore
// leaves no zero before the next field, which is how these tests check that readers stop at the
// field's width. Bytes past N are dropped, and any bytes the value does not reach keep what was
// there before.
template <size_t N>
void putBytes(char (&field)[N], const QByteArray& bytes) {
    std::memcpy(field, bytes.constData(), std::min(size_t(bytes.size()), N));
}
// Cuts at the GBK byte count, not the character count, because it only encodes and then hands the
// bytes to putBytes.
template <size_t N>
void putGbk(char (&field)[N], const QString& text) {
    putBytes(field, gbk::encode(text));
}
// Writes raw UTF-16 units, so a test can plant any unit, including a lone surrogate. At most N
// units are written, with no terminator.
template <size_t N>
void putUtf16(uint16_t (&field)[N], const QVector<char16_t>& units) {
    for (size_t i = 0; i < N && i < size_t(units.size()); ++i) {
        // The low byte is written first, so the field holds little-endian UTF-16 whatever the
        // host's byte order.
        auto* bytes = reinterpret_cast<unsigned char*>(field + i);
        bytes[0] = static_cast<unsigned char>(units[qsizetype(i)] & 0xff);
        bytes[1] = static_cast<unsigned char>(units[qsizetype(i)] >> 8);
    }
}
// Turns the string into its UTF-16 code units and writes them through the unit overload.
template <size_t N>
void putUtf16(uint16_t (&field)[N], const QString& text) {
    QVector<char16_t> units;
    for (QChar c : text) units << c.unicode();
    putUtf16(field, units);
}

// Both AW500 records start from ClearFpRecords on construction, so each test changes only the
// fields it names.
struct Records {
    TFpHeadRecord head;
    TFpTextRecord text;
    Records() { ClearFpRecords(head, text); }
    // Writes the count text as given, whatever it says. Line i (from 0) gets the name 货物 followed
    // by i+1, the unit 个, and the quantity i+1. Lines stop at FP_GOODS_LINES even when more are
    // asked for.
    void goods(const char* count, int lines) {
        putGbk(text.goodsCount, QString::fromLatin1(count));
        for (int i = 0; i < lines && i < FP_GOODS_LINES; ++i) {
            putUtf16(text.goods[i].name, QStringLiteral("货物%1").arg(i + 1));
            putUtf16(text.goods[i].unit, QStringLiteral("个"));
            putGbk(text.goods[i].quantity, QString::number(i + 1));
        }
    }
};

// Appends the pattern until the length is reached, then cuts to it exactly. For example,
// ("0123456789", 84) gives eight whole runs plus "0123".
QString repeated(const char* pattern, int length) {
    QString s;
    while (s.size() < length) s += QLatin1String(pattern);
    return s.left(length);
}

}  // namespace

// One record with a field for each hazard: a field filled to its edge, a broken GBK sequence, a
// field with no terminator at all, a name filling its whole width, and a lone surrogate.
TEST(LibraryRecords, FieldsStopAtTheirWidthAndBrokenTextIsReplaced) {
    Records r;
    // The code fills its 20 bytes; the number right after it must not run into it.
    putGbk(r.head.code, QStringLiteral("11002531301100253130"));
    putGbk(r.head.number, QStringLiteral("00012301"));
    // A lead byte of a two-byte GBK character followed by no trail byte.
    putBytes(r.head.buyerId, QByteArray("11010\x81 1234", 11));
    putGbk(r.head.amount, QStringLiteral("12000.00"));
    putGbk(r.head.tax, QStringLiteral("2040.00"));
    r.head.machineNo[0] = '4';
    std::memset(r.head.machineNo, '9', sizeof r.head.machineNo);  // no terminator before the record ends
    // The names: one Chinese, one filling all 128 characters, then a lone surrogate.
    putUtf16(r.text.buyerName, QStringLiteral("北京某某有限公司"));
    // 128 units fill the seller name with no terminator, so the reader has to stop at the width
    // and not run into the next field.
    putUtf16(r.text.sellerName, repeated("甲", 128));
    QVector<char16_t> broken{u'A', 0xD800, u'B'};
    putUtf16(r.text.goods[0].name, broken);
    putGbk(r.text.goodsCount, QStringLiteral("1"));

    // The third argument is the page kind the scan call reports. In these tests, 0 gives printed
    // cipher lines and 1 gives barcode mode.
    const LibraryFill fill = fillFromAw500(r.head, r.text, 1, aDay);
    EXPECT_EQ(fill.page.code, QStringLiteral("11002531301100253130"));
    EXPECT_EQ(fill.page.number, QStringLiteral("00012301"));
    EXPECT_TRUE(fill.page.buyerId.startsWith(QStringLiteral("11010")));
    EXPECT_TRUE(fill.page.buyerId.endsWith(QStringLiteral("1234")));
    EXPECT_TRUE(fill.page.buyerId.contains(QChar(QChar::ReplacementCharacter)));
    // memset filled every byte of machineNo, and exactly 17 nines come back, so the reader stopped
    // at the field's end.
    EXPECT_EQ(fill.page.machineNo, QString(17, QLatin1Char('9')));
    EXPECT_EQ(fill.page.buyerName, QStringLiteral("北京某某有限公司"));
    EXPECT_EQ(fill.page.sellerName, repeated("甲", 128));
    ASSERT_EQ(fill.page.goods.size(), 1);
    EXPECT_EQ(fill.page.goods[0].name, QStringLiteral("A\uFFFDB"));
}

// goodsCount gives the parsed number, or nothing when the text is no number. goodsLines then keeps
// between 0 and 8 lines: 12 and 99 are cut to 8, and negative counts give none.
TEST(LibraryRecords, GoodsCountGivesAtMostEightLines) {
    const struct {
        const char* count;
        std::optional<int> read;
        int lines;
    } cases[] = {
        {"3", 3, 3},
        {"12", 12, 8},
        {"99", 99, 8},
        {"-1", -1, 0},
        {"0", 0, 0},
        {"AB", std::nullopt, 0},
        {"", std::nullopt, 0},
        // Four digits fill the field with no terminator; the goods line after it is not read into it.
        {"0002", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Records r;
        // Every line slot is filled, so any cap on the result comes from goodsLines and not from
        // empty slots.
        r.goods(c.count, FP_GOODS_LINES);
        EXPECT_EQ(goodsCount(r.text), c.read);
        // An unreadable count is passed on as 0 and so yields no lines.
        const QVector<RecognizedGoodsLine> lines = goodsLines(r.text, c.read.value_or(0));
        ASSERT_EQ(lines.size(), c.lines);
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_EQ(lines[i].name, QStringLiteral("货物%1").arg(i + 1));
            EXPECT_EQ(lines[i].unit, QStringLiteral("个"));
            EXPECT_EQ(lines[i].quantity, QString::number(i + 1));
        }
    }
}

TEST(LibraryFill, PrintedCipherIsCutByItsLength) {
    const struct {
        int length;
        int width;
    } cases[] = {{84, 21}, {100, 27}, {108, 27}, {112, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const QString cipher = repeated("0123456789+-*/<>", c.length);
        Records aw;
        putGbk(aw.head.cipher, cipher);
        THZTaxRecoRecord ep;
        // A zeroed Epson record has barcodeKind 0, so it goes down the printed-cipher path, as the
        // AW500 record does with kind 0.
        std::memset(&ep, 0, sizeof ep);
        putGbk(ep.cipher, cipher);
        TFpTextRecord text;
        std::memset(&text, 0, sizeof text);
        // The barcode buffer stays empty here, because printed mode takes its cipher from the
        // record itself.
        char barcode[EPSON_CIPHER_BUFFER] = {};
        for (const RecognizedPage& page :
             {fillFromAw500(aw.head, aw.text, 0, aDay).page, fillFromEpson(ep, text, barcode, aDay).page}) {
            EXPECT_FALSE(page.barcodeMode);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(page.cipherLines[size_t(i)], cipher.mid(i * c.width, c.width)) << "line " << i + 1;
        }
    }
}

// The six symbols + - * / < > become A to F in that order. Every other character, such as 'x',
// passes through unchanged.
TEST(LibraryFill, CipherToHexTurnsTheSymbolsIntoLetters) {
    EXPECT_EQ(CipherToHex(QStringLiteral("0+1-2*3/4<5>6")), QStringLiteral("0A1B2C3D4E5F6"));
    EXPECT_EQ(CipherToHex(QStringLiteral("7x9")), QStringLiteral("7x9"));

    // The AW500 barcode cipher: the first 108 characters as letters, the rest as read.
    Records r;
    // 5 + 103 = 108 characters, so the cut at 108 falls just before "<>+". The '+' in that tail
    // stays a '+', which shows the conversion stops at 108.
    const QString cipher = QStringLiteral("1+2-*") + QString(103, QLatin1Char('7')) + QStringLiteral("<>+");
    putGbk(r.head.cipher, cipher);
    // A count of "0" is a valid number, so no conversion error gets in the way of the cipher
    // check.
    r.goods("0", 0);
    const LibraryFill fill = fillFromAw500(r.head, r.text, 2, aDay);
    EXPECT_EQ(fill.page.barcodeCipher,
              QStringLiteral("1A2BC") + QString(103, QLatin1Char('7')) + QStringLiteral("<>+"));
}

// With kind 1, the AW500 page takes the barcode path: the cipher is converted to letters, the
// names and goods lines are filled, and the four printed lines stay empty.
TEST(LibraryFill, BarcodeInvoicesBringNamesAndGoodsLines) {
    Records aw;
    putGbk(aw.head.cipher, QStringLiteral("12+34"));
    putGbk(aw.head.machineNo, QStringLiteral("499000001000"));
    putGbk(aw.head.code, QStringLiteral("1100253130"));
    putGbk(aw.head.amount, QStringLiteral("100.00"));
    putGbk(aw.head.tax, QStringLiteral("13.00"));
    putUtf16(aw.text.buyerName, QStringLiteral("购方"));
    putUtf16(aw.text.sellerName, QStringLiteral("销方"));
    aw.goods("3", 3);
    const RecognizedPage page = fillFromAw500(aw.head, aw.text, 1, aDay).page;
    EXPECT_TRUE(page.barcodeMode);
    EXPECT_EQ(page.barcodeCipher, QStringLiteral("12A34"));
    EXPECT_EQ(page.buyerName, QStringLiteral("购方"));
    EXPECT_EQ(page.sellerName, QStringLiteral("销方"));
    EXPECT_EQ(page.machineNo, QStringLiteral("499000001000"));
    ASSERT_EQ(page.goods.size(), 3);
    EXPECT_EQ(page.goods[2], (RecognizedGoodsLine{QStringLiteral("货物3"), QStringLiteral("个"), QStringLiteral("3")}));
    EXPECT_EQ(page.code, QStringLiteral("1100253130"));
    // The rate text matches the tax over the amount: 13.00 on 100.00 gives 13.
    EXPECT_EQ(page.rateText, QStringLiteral("13"));
    for (const QString& line : page.cipherLines) EXPECT_TRUE(line.isEmpty());

    // Epson: the cipher buffer as it stands, up to its first zero byte.
    THZTaxRecoRecord ep;
    std::memset(&ep, 0, sizeof ep);
    // A barcodeKind of 2 is enough to put an Epson page in barcode mode.
    ep.barcodeKind = 2;
    putGbk(ep.code, QStringLiteral("3200261130"));
    char barcode[EPSON_CIPHER_BUFFER] = {};
    // A 780-character cipher checks that the Epson barcode buffer is read up to its first zero
    // byte. The text comes back unchanged, with no symbol-to-letter conversion, unlike the AW500.
    const QString cipher = repeated("01+-*/<>", 780);
    putGbk(barcode, cipher);
    const RecognizedPage epson = fillFromEpson(ep, aw.text, barcode, aDay).page;
    EXPECT_TRUE(epson.barcodeMode);
    EXPECT_EQ(epson.barcodeCipher, cipher);
    EXPECT_EQ(epson.goods.size(), 3);
    EXPECT_EQ(epson.code, QStringLiteral("3200261130"));
}

// One unreadable goods count, given to both fills, shows the two paths part ways.
TEST(LibraryFill, GoodsCountThatIsNoNumber) {
    Records r;
    putGbk(r.head.code, QStringLiteral("1100253130"));
    putGbk(r.head.machineNo, QStringLiteral("499000001000"));
    putUtf16(r.text.buyerName, QStringLiteral("购方"));
    r.goods("AB", 3);

    // AW500: the run ends with the conversion error; the window keeps what came before the goods.
    const LibraryFill aw = fillFromAw500(r.head, r.text, 1, aDay);
    EXPECT_FALSE(aw.conversionError.isEmpty());
    EXPECT_TRUE(aw.conversionError.contains(QLatin1String("AB")));
    EXPECT_EQ(aw.page.buyerName, QStringLiteral("购方"));
    EXPECT_EQ(aw.page.machineNo, QStringLiteral("499000001000"));
    EXPECT_TRUE(aw.page.goods.isEmpty());
    EXPECT_TRUE(aw.page.code.isEmpty());

    // Epson: no goods lines, the operator is told, and the fields are filled.
    THZTaxRecoRecord ep;
    std::memset(&ep, 0, sizeof ep);
    ep.barcodeKind = 1;
    putGbk(ep.code, QStringLiteral("1100253130"));
    char barcode[EPSON_CIPHER_BUFFER] = {};
    // The Epson fill only raises goodsUnreadable and goes on, so its code is filled while the
    // goods stay empty.
    const LibraryFill epson = fillFromEpson(ep, r.text, barcode, aDay);
    EXPECT_TRUE(epson.goodsUnreadable);
    EXPECT_TRUE(epson.page.goods.isEmpty());
    EXPECT_EQ(epson.page.code, QStringLiteral("1100253130"));
}

// The widths are GBK bytes: each 货 or 千 takes two. A name of 64 Chinese characters is 128 bytes
// and fits, and one more ASCII letter makes 129, which does not. The unit holds 32 bytes (16
// characters) and the quantity holds 24 digits.
TEST(LibraryFill, TheGoodsGridHoldsTextsUpToItsFieldsWidthsInGbkBytes) {
    const QString name64 = QString(64, QChar(u'货'));
    const QString unit = QStringLiteral("个");
    const struct {
        RecognizedGoodsLine line;
        bool fits;
    } cases[] = {
        {{name64, unit, QStringLiteral("1")}, true},
        {{name64 + QLatin1Char('x'), unit, QStringLiteral("1")}, false},
        {{QStringLiteral("货物"), QString(16, QChar(u'千')), QStringLiteral("1")}, true},
        {{QStringLiteral("货物"), QString(16, QChar(u'千')) + QLatin1Char('g'), QStringLiteral("1")}, false},
        {{QStringLiteral("货物"), unit, QString(24, QLatin1Char('9'))}, true},
        {{QStringLiteral("货物"), unit, QString(25, QLatin1Char('9'))}, false},
        // A character without a GBK form cannot be kept at all.
        {{QStringLiteral("货物") + QString::fromUcs4(U"\U0001F600"), unit, QStringLiteral("1")}, false},
        {{QString(), QString(), QString()}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.line.name + QLatin1Char('|') + c.line.unit + QLatin1Char('|') + c.line.quantity).toStdString());
        EXPECT_EQ(fitsGoodsGrid(c.line), c.fits);
    }
}

TEST(LibraryFill, AnEpsonGoodsLineTheGridCannotHoldEndsTheLinesAndTheFieldsAreStillFilled) {
    Records r;
    putGbk(r.text.goodsCount, QStringLiteral("3"));
    const QStringList names = {QStringLiteral("货物1"), QString(65, QChar(u'货')), QStringLiteral("货物3")};
    for (int i = 0; i < 3; ++i) {
        putUtf16(r.text.goods[i].name, names[i]);
        putUtf16(r.text.goods[i].unit, QStringLiteral("个"));
        putGbk(r.text.goods[i].quantity, QString::number(i + 1));
    }
    THZTaxRecoRecord ep;
    std::memset(&ep, 0, sizeof ep);
    ep.barcodeKind = 1;
    putGbk(ep.code, QStringLiteral("1100253130"));
    putGbk(ep.amount, QStringLiteral("100.00"));
    char barcode[EPSON_CIPHER_BUFFER] = {};
    const LibraryFill fill = fillFromEpson(ep, r.text, barcode, aDay);
    EXPECT_TRUE(fill.goodsAppendFailed);
    EXPECT_FALSE(fill.goodsUnreadable);
    EXPECT_EQ(fill.page.goods,
              QVector<RecognizedGoodsLine>({{QStringLiteral("货物1"), QStringLiteral("个"), QStringLiteral("1")}}));
    EXPECT_EQ(fill.page.code, QStringLiteral("1100253130"));
    EXPECT_EQ(fill.page.amount, QStringLiteral("100.00"));

    // Lines that all fit are all taken.
    putUtf16(r.text.goods[1].name, QStringLiteral("货物2") + QString(60, QChar(0)));
    const LibraryFill whole = fillFromEpson(ep, r.text, barcode, aDay);
    EXPECT_FALSE(whole.goodsAppendFailed);
    EXPECT_EQ(whole.page.goods.size(), 3);
}

// The two-digit year is read against today. Before April, last year's digits keep last year, and 1
// April itself still counts as before, as the "251230XX" row shows. From 2 April on, and for any
// other year, the current year is used. A four-character date gives an empty day.
TEST(LibraryFill, DateTakesTheYearRuleOfToday) {
    const struct {
        const char* yymmdd;
        QDate today;
        const char* year;
        const char* month;
        const char* day;
    } cases[] = {
        {"251230", QDate(2026, 3, 1), "2025", "12", "30"},    // last year, before 1 April
        {"260115", QDate(2026, 3, 1), "2026", "01", "15"},    // this year
        {"230115", QDate(2026, 3, 1), "2026", "01", "15"},    // older: the current year
        {"251230", QDate(2026, 4, 2), "2026", "12", "30"},    // after 1 April: always the current year
        {"251230XX", QDate(2026, 4, 1), "2025", "12", "30"},  // only six characters count
        {"2512", QDate(2026, 3, 1), "2025", "12", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yymmdd);
        Records aw;
        putGbk(aw.head.date, QString::fromLatin1(c.yymmdd));
        THZTaxRecoRecord ep;
        std::memset(&ep, 0, sizeof ep);
        putGbk(ep.date, QString::fromLatin1(c.yymmdd));
        char barcode[EPSON_CIPHER_BUFFER] = {};
        for (const RecognizedPage& page :
             {fillFromAw500(aw.head, aw.text, 0, c.today).page, fillFromEpson(ep, aw.text, barcode, c.today).page}) {
            EXPECT_EQ(page.year, QLatin1String(c.year));
            EXPECT_EQ(page.month, QLatin1String(c.month));
            EXPECT_EQ(page.day, QLatin1String(c.day));
        }
    }
}

// --- the two paths ---------------------------------------------------------------------------------

namespace {

// The main window as the paths see it: the windows it was asked to open, in order.
class FakeHost : public scanloop::ScanHost {
public:
    // Each requested review window is recorded with its image path, its name built from the image
    // number, and its page when the fill carries one.
    struct Window {
        QString imagePath;
        QString name;
        std::optional<RecognizedPage> page;
    };
    int next = 1;
    int sheetNo = 1;
    QString progress;
    QList<Window> windows;
    // When set, runs after each recorded page fill, so a test can make the fill throw inside the
    // scan run.
    std::function<void(const RecognizedPage&)> onFill;

    int nextImageNo() const override { return next; }
    void setNextImageNo(int imageNo) override { next = imageNo; }
    void setImageFile(const QString&) override {}
    // The window is appended before onFill runs, so a fill that throws still leaves its window
    // recorded, the way a real window would already be open.
    void openReviewWindow(int imageNo, const QString& imagePath, const scanloop::PageFill& fill) override {
        Window w;
        w.imagePath = imagePath;
        w.name = scanrun::reviewWindowName(imageNo);
        // The fill is a variant, and only a RecognizedPage alternative is kept. Any other
        // alternative leaves page empty.
        if (const auto* page = std::get_if<RecognizedPage>(&fill)) w.page = *page;
        windows.append(w);
        if (onFill && w.page) onFill(*w.page);
    }
    // Only the last progress text is kept, so tests see where the run ended.
    void showProgress(const QString& text) override { progress = text; }
    void setToolPanelEnabled(bool) override {}
    void notifyActiveWindow() override {}
    void raiseActiveWindow() override {}
    void serveEvents() override {}
    int scanSheetNo() const override { return sheetNo; }
    void setScanSheetNo(int n) override { sheetNo = n; }
    QStringList names() const {
        QStringList list;
        for (const Window& w : windows) list << w.name;
        return list;
    }
};

// The AW500 library as the run sees it: each call is logged by name in order, and each result
// comes from a field the test sets.
class FakeAw500 : public devices::Aw500Device {
public:
    devices::LoadResult loadResult = devices::LoadResult::Loaded;
    int32_t version = FP_LIBRARY_VERSION;
    int32_t initResult = 0;
    int32_t scanResult = 0;
    QString image;
    QStringList calls;

    devices::LoadResult load(const QString&) override { return loadResult; }
    // The version is returned only for the expected access value and argument. Any other pair gets
    // 0, which the run would reject as a wrong version.
    int32_t FpGetVersion(uint32_t access, int32_t what) override {
        calls << QStringLiteral("version");
        return access == FP_ACCESS_VALUE && what == FP_VERSION_ARGUMENT ? version : 0;
    }
    int32_t FpScannerInitialize() override {
        calls << QStringLiteral("init");
        return initResult;
    }
    // Every scan writes the same code, date and 84-digit cipher with kind 0, and returns
    // scanResult whatever it is. fillText then lets a test change the text record and the kind.
    int32_t FpScanNewPage(TFpHeadRecord* head, TFpTextRecord* text, int32_t* kind, int32_t) override {
        calls << QStringLiteral("scan");
        putGbk(head->code, QStringLiteral("1100253130"));
        putGbk(head->date, QStringLiteral("260315"));
        putGbk(head->cipher, repeated("0123456789", 84));
        *kind = 0;
        fillText(*text, *kind);
        return scanResult;
    }
    int32_t FpScannerTerminate(int32_t) override {
        calls << QStringLiteral("terminate");
        return 0;
    }
    QString pageImagePath() const override { return image; }
    std::function<void(TFpTextRecord&, int32_t&)> fillText = [](TFpTextRecord&, int32_t&) {};
};

// Each test gets a program folder, a temp folder and one page image reading "page one", which the
// AW500 run copies under its image number.
class VendorPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        settings.appPath = folder.path();
        settings.tempPath = folder.path() + QStringLiteral("temp/");
        settings.today = aDay;
        QDir().mkpath(settings.tempPath);
        device.image = folder.file(QStringLiteral("temp1.tif"));
        writeFile(device.image, "page one");
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // One press; returns how it ended: "" completed, "silent", or the exception's text.
    QString pressAw500() {
        try {
            vendorscan::runAw500(host, state, device, settings);
        } catch (const SilentAbort&) {
            return QStringLiteral("silent");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    TestProgramFolder folder;
    ScriptedMessageService messages;
    FakeHost host;
    scanrun::ScanRunState state;
    FakeAw500 device;
    vendorscan::VendorSettings settings;
};

}  // namespace

// Each row sets the load, version, initialize and scan results. It then checks the messages shown,
// whether a window opened, and that terminate runs exactly once, as the last call, whenever
// initialize was reached. Some initialize failures still open a window: codes 1, 4, 10 and 20 only
// warn.
TEST_F(VendorPathTest, Aw500ResultsAndTheLibraryAlwaysTerminated) {
    using devices::LoadResult;
    const QString none;
    const struct {
        LoadResult load;
        int32_t version, init, scan;
        QStringList texts;
        bool window;
        bool initReached;
    } cases[] = {
        {LoadResult::NoLibrary, 710, 0, 0, {QStringLiteral("加载函数库出错!")}, false, false},
        {LoadResult::EntryMissing, 710, 0, 0, {QStringLiteral("加载库函数出错!")}, false, false},
        {LoadResult::Loaded, 709, 0, 0, {QStringLiteral("版本号不正确!")}, false, false},
        {LoadResult::Loaded, 710, 99, 0, {QStringLiteral("扫描仪初始化出错！")}, false, true},
        {LoadResult::Loaded, 710, 0, 0, {}, true, true},
        {LoadResult::Loaded, 710, 1, 0, {QStringLiteral("没有扫描仪或没有正确连接")}, true, true},
        {LoadResult::Loaded, 710, 4, 0, {QStringLiteral("扫描仪卡纸")}, true, true},
        {LoadResult::Loaded, 710, 10, 0, {QStringLiteral("没有驱动程序或没有正确设置")}, true, true},
        {LoadResult::Loaded, 710, 20, 0, {QStringLiteral("OCR识别系统文件不齐全无法正常工作")}, true, true},
        {LoadResult::Loaded, 710, 0, 1, {QStringLiteral("没有扫描仪或没有正确连接")}, false, true},
        {LoadResult::Loaded, 710, 0, 2, {QStringLiteral("扫描仪中没有新发票")}, false, true},
        {LoadResult::Loaded, 710, 0, 4, {QStringLiteral("扫描仪卡纸")}, true, true},
        {LoadResult::Loaded, 710, 0, 5, {QStringLiteral("复印的发票")}, true, true},
        {LoadResult::Loaded, 710, 0, 7, {QStringLiteral("白纸")}, true, true},
        {LoadResult::Loaded, 710, 0, 10, {QStringLiteral("无法识别的发票")}, true, true},
        {LoadResult::Loaded, 710, 0, 3, {QStringLiteral("扫描识别出错!错误号:3")}, false, true},
        {LoadResult::Loaded, 710, 0, -1, {QStringLiteral("扫描识别出错!错误号:-1")}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("load %1 version %2 init %3 scan %4")
                         .arg(int(c.load))
                         .arg(c.version)
                         .arg(c.init)
                         .arg(c.scan)
                         .toStdString());
        messages.clear();
        // A fresh host at image number 7 per row: an opened window must take 7 and move the number
        // to 8, and a run with no window must leave it at 7.
        host = FakeHost();
        host.next = 7;
        device.calls.clear();
        device.loadResult = c.load;
        device.version = c.version;
        device.initResult = c.init;
        device.scanResult = c.scan;

        EXPECT_EQ(pressAw500(), QString());
        EXPECT_EQ(messages.texts(), c.texts);
        EXPECT_EQ(device.calls.count(QStringLiteral("terminate")), c.initReached ? 1 : 0);
        if (c.initReached) {
            EXPECT_EQ(device.calls.last(), QStringLiteral("terminate"));
        }
        ASSERT_EQ(host.windows.size(), c.window ? 1 : 0);
        EXPECT_EQ(host.next, c.window ? 8 : 7);
        if (!c.window) continue;
        // The library's page image is copied into the qvScanTempFile folder under the four-digit
        // image number, so every window has its own file.
        const QString copy = settings.tempPath + QStringLiteral("qvScanTempFile/qv0007.tif");
        EXPECT_EQ(host.windows[0].name, QStringLiteral("frm_scan0007"));
        EXPECT_EQ(host.windows[0].imagePath, copy);
        EXPECT_EQ(readAll(copy), QByteArray("page one"));
        ASSERT_TRUE(host.windows[0].page);
        EXPECT_EQ(host.windows[0].page->code, QStringLiteral("1100253130"));
        EXPECT_EQ(host.windows[0].page->cipherLines[3], QStringLiteral("345678901234567890123"));
        // The progress text carries 8, the image number that follows the one just used.
        EXPECT_EQ(host.progress, QStringLiteral("正在扫描第8张..."));
    }
}

// A failed version call is thrown as the run's error before any scanner call, so no message box
// appears and nothing needs terminating.
TEST_F(VendorPathTest, Aw500VersionCallThatFailsEndsTheRunWithItsErrorBeforeTheScanner) {
    device.version = FP_VERSION_CALL_FAILED;
    EXPECT_EQ(pressAw500(), QStringLiteral("获取版本出错！"));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(device.calls, QStringList{QStringLiteral("version")});
    EXPECT_TRUE(host.windows.isEmpty());
}

// A leftover file under the same image number is overwritten with the new page and is not kept.
TEST_F(VendorPathTest, Aw500ReplacesAnEarlierCopyOfTheSameNumber) {
    const QString copy = settings.tempPath + QStringLiteral("qvScanTempFile/qv0001.tif");
    writeFile(copy, "stale");
    EXPECT_EQ(pressAw500(), QString());
    EXPECT_EQ(readAll(copy), QByteArray("page one"));
}

// Kind 1 with an unreadable count: the run ends with the conversion error quoting 'AB'. Terminate
// still comes last, and the window already filled with the buyer name stays open.
TEST_F(VendorPathTest, Aw500GoodsCountThatIsNoNumberEndsTheRunWithTheWindowKept) {
    device.fillText = [](TFpTextRecord& text, int32_t& kind) {
        kind = 1;
        putGbk(text.goodsCount, QStringLiteral("AB"));
        putUtf16(text.buyerName, QStringLiteral("购方"));
    };
    const QString ended = pressAw500();
    EXPECT_TRUE(ended.contains(QLatin1String("'AB'"))) << ended.toStdString();
    EXPECT_EQ(device.calls.last(), QStringLiteral("terminate"));
    ASSERT_EQ(host.windows.size(), 1);
    EXPECT_EQ(host.windows[0].name, QStringLiteral("frm_scan0001"));
    EXPECT_EQ(host.windows[0].page->buyerName, QStringLiteral("购方"));
    EXPECT_TRUE(host.windows[0].page->goods.isEmpty());
    // The number stays the page's.
    EXPECT_EQ(host.next, 2);
}

// --- Epson -----------------------------------------------------------------------------------------

namespace {

// EPTwain and EPTax1 as doubles: each scan writes `pages` page files, named as the library names
// them (the first path, then the next free number), and calls back once per page.
class FakeEpson : public devices::EpsonDevice {
public:
    // Two pages per scan by default. The pages counter is set to 0 where only the scan result or
    // the arguments matter.
    int pages = 2;
    int32_t result = EPSON_SCAN_OK;
    bool scannerLoads = true;
    devices::LoadResult recognizer = devices::LoadResult::Loaded;
    QList<int32_t> answers;  // what the callback answered, per page
    QList<QList<int32_t>> arguments;
    QStringList recognized;
    QString goodsCount = QStringLiteral("1");
    QStringList goodsNames;  // the goods lines' names; unit "个", quantity the line's number

    bool loadScanner(const QString&) override { return scannerLoads; }
    // The twelve integer arguments are recorded, without the path and the callback. The page
    // number is read from the first path's base name after its two-letter prefix, and each page's
    // file holds its own path, so tests can tell the pages apart.
    int32_t EpsonScan(int32_t first, int32_t resolution, int32_t brightness, int32_t contrast, int32_t a5, int32_t a6,
                      int32_t width, int32_t height, char* firstImagePath, int32_t rotation, int32_t a11, int32_t a12,
                      int32_t feeder, EpsonPageCallback_t callback) override {
        arguments << QList<int32_t>{first, resolution, brightness, contrast, a5,  a6,
                                    width, height,     rotation,   a11,      a12, feeder};
        QFileInfo path(QString::fromLocal8Bit(firstImagePath));
        int n = path.completeBaseName().mid(2).toInt();
        for (int i = 0; i < pages; ++i) {
            QString file;
            // The first page always takes the given path. Later pages skip numbers whose files
            // already exist. For example, from qv0040.bmp with qv0041.bmp present, the second page
            // becomes qv0042.bmp.
            do {
                file = path.dir().filePath(QStringLiteral("qv%1.bmp").arg(n++, 4, 10, QLatin1Char('0')));
            } while (i > 0 && QFile::exists(file));
            QFile f(file);
            if (f.open(QIODevice::WriteOnly)) f.write(file.toUtf8());
            f.close();
            answers << callback(QFile::encodeName(file).constData());
        }
        return result;
    }
    devices::LoadResult loadRecognizer(const QString&) override { return recognizer; }
    // Each recognized image path is logged, and each page gets a number from the count of pages
    // recognized so far, padded to 8 digits. Every page is a barcode page with the cipher "12+-".
    int32_t HZTaxReco(THZTaxRecoRecord* record, TFpTextRecord* text, char* cipher) override {
        recognized << QString::fromLocal8Bit(record->imagePath);
        putGbk(record->code, QStringLiteral("3200261130"));
        putGbk(record->number, QString::number(recognized.size()).rightJustified(8, QLatin1Char('0')));
        record->barcodeKind = 1;
        putGbk(text->goodsCount, goodsCount);
        for (int i = 0; i < goodsNames.size() && i < FP_GOODS_LINES; ++i) {
            putUtf16(text->goods[i].name, goodsNames[i]);
            putUtf16(text->goods[i].unit, QStringLiteral("个"));
            putGbk(text->goods[i].quantity, QString::number(i + 1));
        }
        std::memcpy(cipher, "12+-", 4);
        return 0;
    }
};

class EpsonPathTest : public VendorPathTest {
protected:
    // One press; "" when it completed, "silent" for a silent stop, else the exception's text.
    QString pressEpson() {
        try {
            vendorscan::runEpson(host, state, epson, settings);
        } catch (const SilentAbort&) {
            return QStringLiteral("silent");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    FakeEpson epson;
};

}  // namespace

// Starting from image number 40, two runs of two pages give windows 40 to 43 and leave 44 next.
// The sheet counter moves 1 to 5 on its own. Each window's image is the file the recognizer read,
// and the barcode cipher stays "12+-" without letter conversion.
TEST_F(EpsonPathTest, TwoRunsOfTwoPagesTakeImageNumbersAndKeepTheirImages) {
    host.next = 40;
    EXPECT_EQ(pressEpson(), QString());
    EXPECT_EQ(pressEpson(), QString());
    // The run's one numbering names the windows, as for every other scanner.
    EXPECT_EQ(host.names(), (QStringList{QStringLiteral("frm_scan0040"), QStringLiteral("frm_scan0041"),
                                         QStringLiteral("frm_scan0042"), QStringLiteral("frm_scan0043")}));
    EXPECT_EQ(host.next, 44);
    // The page counter still counts the sheets for the status bar.
    EXPECT_EQ(host.sheetNo, 5);
    EXPECT_EQ(host.progress, QStringLiteral("正在扫描第5张..."));
    QStringList images;
    for (const FakeHost::Window& w : host.windows) images << w.imagePath;
    // The library names its files from the first page's image number.
    EXPECT_EQ(QFileInfo(images.first()).fileName(), QStringLiteral("qv0040.bmp"));
    images.removeDuplicates();
    EXPECT_EQ(images.size(), 4);
    EXPECT_EQ(epson.recognized, images);
    for (const FakeHost::Window& w : host.windows) {
        EXPECT_EQ(readAll(w.imagePath), w.imagePath.toUtf8()) << "each window's image is its own page";
        ASSERT_TRUE(w.page);
        EXPECT_TRUE(w.page->barcodeMode);
        EXPECT_EQ(w.page->barcodeCipher, QStringLiteral("12+-"));
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The numbering restarts at 1 while qv0001 and qv0002 from the first run still exist. Four
// distinct images show that the second run gave the library a first path not already taken, since
// the library writes its first page there whatever exists.
TEST_F(EpsonPathTest, ANumberingStartingAgainDoesNotOverwriteEarlierPages) {
    EXPECT_EQ(pressEpson(), QString());
    // A new sign-in starts the numbering again while the pages of the first run are still in the folder.
    host.next = 1;
    EXPECT_EQ(pressEpson(), QString());
    QStringList images;
    for (const FakeHost::Window& w : host.windows) images << w.imagePath;
    images.removeDuplicates();
    EXPECT_EQ(images.size(), 4);
}

// No pages are written, so only the scan's return value is tested. A cancel stops silently, and
// any other value, including 0, shows its number in a message before the silent stop.
TEST_F(EpsonPathTest, ScanResults) {
    const struct {
        int32_t result;
        QString ended;
        QStringList texts;
    } cases[] = {
        {EPSON_SCAN_OK, QString(), {}},
        {EPSON_SCAN_CANCELLED, QStringLiteral("silent"), {}},
        {0, QStringLiteral("silent"), {QStringLiteral("扫描出错!0")}},
        {-1, QStringLiteral("silent"), {QStringLiteral("扫描出错!-1")}},
        {2, QStringLiteral("silent"), {QStringLiteral("扫描出错!2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        messages.clear();
        epson.pages = 0;
        epson.result = c.result;
        EXPECT_EQ(pressEpson(), c.ended);
        EXPECT_EQ(messages.texts(), c.texts);
    }
}

// Brightness and contrast follow the preset: -50/50 for "1", -100/100 for "2", the settings' own
// 12/-7 for "3", and 0/0 for "0". The rows with adfMode 1 also pass 1656 by 2835, rotation 90 and
// feeder 1.
TEST_F(EpsonPathTest, ParametersFollowPresetAndScanMode) {
    const struct {
        const char* preset;
        int adfMode;
        QList<int32_t> arguments;  // the fourteen but the path and the callback
    } cases[] = {
        {"1", 0, {2, 300, -50, 50, 0, 0, 2835, 1656, 0, 1, 1, 0}},
        {"2", 1, {2, 300, -100, 100, 0, 0, 1656, 2835, 90, 1, 1, 1}},
        {"3", 1, {2, 300, 12, -7, 0, 0, 1656, 2835, 90, 1, 1, 1}},
        {"0", 0, {2, 300, 0, 0, 0, 0, 2835, 1656, 0, 1, 1, 0}},
    };
    settings.brightness = 12;
    settings.contrast = -7;
    epson.pages = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        settings.scanPara = QLatin1String(c.preset);
        settings.adfMode = c.adfMode;
        epson.arguments.clear();
        EXPECT_EQ(pressEpson(), QString());
        ASSERT_EQ(epson.arguments.size(), 1);
        EXPECT_EQ(epson.arguments[0], c.arguments);
    }
}

TEST_F(EpsonPathTest, PageFailuresStayOnTheirSideOfTheCallback) {
    // The recognizer lacks its entry: told once, the page keeps its number and its window shows the
    // image with empty fields, later pages are refused, and the run stops without a second message.
    epson.recognizer = devices::LoadResult::EntryMissing;
    // The recognizer's missing entry is told once. The first page keeps image number 1 and its
    // window opens with empty fields, while the sheet counter stays at 1. Both callback calls
    // answer 1.
    EXPECT_EQ(pressEpson(), QStringLiteral("silent"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("加载识别函数出错!")});
    EXPECT_EQ(epson.answers, (QList<int32_t>{1, 1}));
    EXPECT_EQ(host.names(), QStringList{QStringLiteral("frm_scan0001")});
    ASSERT_TRUE(host.windows[0].page);
    EXPECT_TRUE(host.windows[0].page->code.isEmpty());
    EXPECT_EQ(host.next, 2);
    EXPECT_EQ(host.sheetNo, 1);

    // An error while a page is filled is reported once the scan call has returned.
    messages.clear();
    host = FakeHost();
    epson.answers.clear();
    epson.recognizer = devices::LoadResult::Loaded;
    // The fill throws inside the callback. The error waits until the scan call has returned, is
    // then shown with its text, and the run stops silently.
    host.onFill = [](const RecognizedPage&) { throw std::runtime_error("disk full"); };
    EXPECT_EQ(pressEpson(), QStringLiteral("silent"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("扫描出错!disk full")});
    EXPECT_EQ(epson.answers, (QList<int32_t>{1, 1}));

    // Without a run the callback does nothing.
    EXPECT_EQ(vendorscan::EpsonImageCallback("/tmp/none.bmp"), 1);
}

// With no recognizer library, each of the two pages shows the load message and opens no window,
// and the run still completes. An unreadable goods count afterwards gives one message and a window
// with the code but no goods.
TEST_F(EpsonPathTest, RecognizerMissingOrGoodsUnreadable) {
    epson.recognizer = devices::LoadResult::NoLibrary;
    EXPECT_EQ(pressEpson(), QString());
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("加载库函数出错!"), QStringLiteral("加载库函数出错!")}));
    EXPECT_TRUE(host.windows.isEmpty());

    messages.clear();
    epson.recognizer = devices::LoadResult::Loaded;
    epson.goodsCount = QStringLiteral("AB");
    epson.pages = 1;
    EXPECT_EQ(pressEpson(), QString());
    EXPECT_EQ(messages.texts(), QStringList{goodsUnreadableText()});
    ASSERT_EQ(host.windows.size(), 1);
    EXPECT_TRUE(host.windows[0].page->goods.isEmpty());
    EXPECT_EQ(host.windows[0].page->code, QStringLiteral("3200261130"));
}

// A 65-character name overflows the grid. One message appears with the application title as
// caption, and the window keeps the first line and the code.
TEST_F(EpsonPathTest, AGoodsLineTheWindowCannotTakeIsReportedAndThePageStillFilled) {
    epson.pages = 1;
    epson.goodsCount = QStringLiteral("2");
    epson.goodsNames = {QStringLiteral("货物1"), QString(65, QChar(u'货'))};
    EXPECT_EQ(pressEpson(), QString());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("识别出错！")});
    EXPECT_EQ(messages.last().caption, applicationTitle());
    ASSERT_EQ(host.windows.size(), 1);
    ASSERT_TRUE(host.windows[0].page);
    EXPECT_EQ(host.windows[0].page->goods.size(), 1);
    EXPECT_EQ(host.windows[0].page->code, QStringLiteral("3200261130"));
}
