// The AW500 and Epson scanners as an operator meets them: the stand-in libraries of the program
// folder over a stack of two prepared sheets, the scan button, the review windows they fill, and an
// Epson page stored after a later run with the image of its own page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <cstring>

#include "Unit_mdi.h"
#include "Unit_scan.h"
#include "connection.h"
#include "datamodule.h"
#include "fakesheetscanner.h"
#include "gbk.h"
#include "imageview.h"
#include "libraryfill.h"
#include "scanrun.h"
#include "scanwindows_fixture.h"
#include "sheetcode.h"

namespace {

const QString staged = QStringLiteral(STAGED_APP_DIR "/");

bool copyInto(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

devices::SheetRecord sampleSheet(int n) {
    QFile file(QStringLiteral(SHEET_SAMPLES));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return devices::parseSheetList(QString::fromUtf8(file.readAll())).value(n - 1);
}

class VendorRoad : public ScanWindowsFixture {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(copyInto(staged + QStringLiteral("syscfg.ini"), folder.file(QStringLiteral("syscfg.ini"))));
        for (const char* file : {"HongGuang/libscanreco.so", "Epson/libEPTwain.so", "Epson/libEPTax1.so"}) {
            const QString relative = QLatin1String(file);
            ASSERT_TRUE(QDir(folder.path()).mkpath(relative.section(QLatin1Char('/'), 0, 0)));
            ASSERT_TRUE(copyInto(staged + relative, folder.file(relative))) << file;
        }
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sheets")));
        for (int n : {1, 2}) {
            const QString name = QStringLiteral("sheets/sheet%1.bmp").arg(n, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(QFile::link(staged + name, folder.file(name)));
        }
        Options options;
        options.taxId = sampleSheet(1).buyerId;
        options.realRecognition = true;
        startScanWindows(options);
    }

    QString text(Tfrm_scan* w, const char* name) const { return w->findChild<QLineEdit*>(QLatin1String(name))->text(); }

    // The window shows what sheet n carries, and the image it was read from.
    void expectSheet(Tfrm_scan* w, int n, bool aw500) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(w);
        const devices::SheetRecord s = sampleSheet(n);
        EXPECT_EQ(text(w, "edit_fpdm"), s.code);
        EXPECT_EQ(text(w, "edit_fphm"), s.number);
        EXPECT_EQ(text(w, "edit_year") + text(w, "edit_month") + text(w, "edit_day"), s.date);
        EXPECT_EQ(text(w, "edit_nsdjh"), s.buyerId);
        EXPECT_EQ(text(w, "edit_xfdjh"), s.sellerId);
        EXPECT_EQ(text(w, "edit_je"), s.amount);
        EXPECT_EQ(text(w, "edit_se"), s.tax);
        EXPECT_EQ(text(w, "edit_mw1") + text(w, "edit_mw2") + text(w, "edit_mw3") + text(w, "edit_mw4"), s.cipher);
        EXPECT_EQ(text(w, "edt_MacNo"), aw500 ? s.machineNo : QString());
        EXPECT_EQ(text(w, "edit_print_fphm"), aw500 ? s.printNumber : QString());
        EXPECT_TRUE(w->findChild<TImgEdit*>(QStringLiteral("OCRImage"))->ImageDisplayed());
        EXPECT_TRUE(QFile::exists(w->ScanImageFile));
    }

    Tfrm_scan* window(const QString& name) const { return qobject_cast<Tfrm_scan*>(mw->childWindow(name)); }

    // Type 2 through the feeder: twelve blank sheets, of which ten open and pages 11 and 12 wait.
    // Their windows recognize nothing; the libraries' pages are filled from their records anyway.
    void scanTwelveTypeTwoSheets() {
        Tfrm_scan::setRecognizerHook([](Tfrm_scan&, scanrun::Recognizer) {});
        scanloop::setSheetScanner(sheets);
        sheets->sheets = 12;
        dm->ScanType = QStringLiteral("2");
        mw->AdfMode = 1;
        pressScan();
        ASSERT_EQ(reviewWindows(), names(1, 10));
        for (int n : {11, 12})
            ASSERT_EQ(scanrun::scanRunState().page(n)->state, scanrun::ScanRunState::PageState::Waiting) << n;
        messages.clear();
    }

    // Every open review window is named after the page it shows: the number in its name is the
    // number in its page image's name.
    void expectEveryWindowNamedAfterItsPage() {
        for (const QString& name : reviewWindows()) {
            SCOPED_TRACE(name.toStdString());
            Tfrm_scan* w = window(name);
            ASSERT_TRUE(w);
            EXPECT_EQ(QFileInfo(w->ScanImageFile).completeBaseName().right(4), name.right(4));
            EXPECT_EQ(scanrun::scanRunState().page(name.right(4).toInt())->state,
                      scanrun::ScanRunState::PageState::Open);
        }
    }

    int storedCount() const {
        return dm->ADOConnection1->scalar(QStringLiteral("SELECT COUNT(*) FROM dktemp")).toInt();
    }

    std::shared_ptr<FakeSheetScanner> sheets = std::make_shared<FakeSheetScanner>();
};

}  // namespace

TEST_F(VendorRoad, Aw500ReadsOneSheetPerPress) {
    dm->ScanType = QStringLiteral("24");
    pressScan();
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(reviewWindows(), names(1, 2));
    EXPECT_EQ(mw->NextImageNo, 3);
    for (int n : {1, 2}) {
        Tfrm_scan* w = review(n);
        expectSheet(w, n, true);
        EXPECT_EQ(w->ScanImageFile,
                  dm->TempPath + QStringLiteral("qvScanTempFile/qv%1.tif").arg(n, 4, 10, QLatin1Char('0')));
    }
}

TEST_F(VendorRoad, EpsonRunsNumberTheirPagesAndAnEarlierPageIsStoredWithItsOwnImage) {
    dm->ScanType = QStringLiteral("25");
    mw->AdfMode = 1;
    pressScan();
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(reviewWindows(), names(1, 4));
    EXPECT_EQ(mw->ScanSheetNo, 5);
    EXPECT_EQ(mw->NextImageNo, 5);
    QStringList images;
    for (int n = 1; n <= 4; ++n) {
        expectSheet(review(n), (n - 1) % 2 + 1, false);
        images << review(n)->ScanImageFile;
    }
    images.removeDuplicates();
    EXPECT_EQ(images.size(), 4);

    // The first run's first page, stored after the second run, archives its own page.
    const QString page = review(1)->ScanImageFile;
    press(1, "RzBitBtn_ok");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const devices::SheetRecord s = sampleSheet(1);
    QFile archived(dm->PicturePath + QLatin1Char('/') + s.code + s.number + QStringLiteral(".bmp"));
    QFile original(page);
    ASSERT_TRUE(archived.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_TRUE(archived.readAll() == original.readAll());
    EXPECT_EQ(reviewWindows(), names(2, 4));
}

TEST_F(VendorRoad, BarcodeInvoiceShowsItsCipherNamesAndGoodsLines) {
    TFpHeadRecord head;
    TFpTextRecord text;
    capture::ClearFpRecords(head, text);
    const QByteArray cipher = "1+2-*" + QByteArray(103, '7') + "<>";
    std::memcpy(head.cipher, cipher.constData(), size_t(cipher.size()));
    std::memcpy(head.machineNo, "499000001000", 12);
    std::memcpy(text.goodsCount, "3", 1);
    const QString buyer = QStringLiteral("购方公司");
    for (qsizetype i = 0; i < buyer.size(); ++i) text.buyerName[i] = buyer.at(i).unicode();
    for (int line = 0; line < 3; ++line) {
        text.goods[line].name[0] = QChar(u'甲' + line).unicode();
        text.goods[line].unit[0] = u'个';
        text.goods[line].quantity[0] = char('1' + line);
    }

    auto* w = new Tfrm_scan;
    mw->addChild(w);
    w->fill(capture::fillFromAw500(head, text, 1, QDate(2026, 6, 1)).page);

    EXPECT_EQ(w->BarcodeMode, 1);
    EXPECT_EQ(w->findChild<QPlainTextEdit*>(QStringLiteral("memBarCodeCryptograph"))->toPlainText(),
              QStringLiteral("1A2BC") + QString(103, QLatin1Char('7')) + QStringLiteral("<>"));
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("pnlBarCodeCryptograph"))->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("PnlOldCryptograph"))->isVisible());
    for (const char* name : {"tedBuyerName", "tedSellerName", "grdGoods"})
        EXPECT_TRUE(w->findChild<QWidget*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_EQ(this->text(w, "tedBuyerName"), buyer);
    EXPECT_EQ(this->text(w, "edt_MacNo"), QStringLiteral("499000001000"));
    const QAbstractItemModel* goods = w->findChild<QTableView*>(QStringLiteral("grdGoods"))->model();
    ASSERT_EQ(goods->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(goods->index(row, 0).data().toInt(), row + 1);
        EXPECT_EQ(goods->index(row, 1).data().toString(), QString(QChar(u'甲' + row)));
        EXPECT_EQ(goods->index(row, 2).data().toString(), QStringLiteral("个"));
        EXPECT_EQ(goods->index(row, 3).data().toString(), QString::number(row + 1));
    }
}

TEST_F(VendorRoad, EpsonPagesAmongWaitingPagesKeepTheirOwnNumbersAndTheWaitingPagesStillOpen) {
    scanTwelveTypeTwoSheets();

    dm->ScanType = QStringLiteral("25");
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // The Epson pages take the numbers after the waiting ones, never theirs.
    QStringList expected = names(1, 10) + names(13, 14);
    EXPECT_EQ(reviewWindows(), expected);
    expectSheet(review(13), 1, false);
    expectSheet(review(14), 2, false);
    EXPECT_EQ(mw->NextImageNo, 15);

    // Both Epson pages are stored, each as its own invoice.
    press(13, "RzBitBtn_ok");
    press(14, "RzBitBtn_ok");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedCount(), 2);
    for (int n : {1, 2}) {
        const devices::SheetRecord s = sampleSheet(n);
        EXPECT_EQ(
            dm->ADOConnection1
                ->scalar(QStringLiteral("SELECT COUNT(*) FROM dktemp WHERE fpdm = ? AND fphm = ?"), {s.code, s.number})
                .toInt(),
            1)
            << n;
    }
    ASSERT_EQ(reviewWindows(), names(1, 10));

    // Back on type 2, closing windows 1 to 3 opens the two waiting pages.
    dm->ScanType = QStringLiteral("2");
    for (int n : {1, 2, 3}) press(n, "RzBitBtn_close");
    ASSERT_EQ(reviewWindows(), names(4, 12));
    for (int n : {11, 12})
        EXPECT_EQ(review(n)->ScanImageFile, dm->TempPath + QStringLiteral("qv%1.bmp").arg(n, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(scanrun::scanRunState().waitingCount(), 0);
    expectEveryWindowNamedAfterItsPage();
}

TEST_F(VendorRoad, Aw500AndEpsonPagesWhileTypeTwoPagesWaitAreEachNamedAfterTheirOwnPage) {
    scanTwelveTypeTwoSheets();

    dm->ScanType = QStringLiteral("24");
    pressScan();
    dm->ScanType = QStringLiteral("25");
    pressScan();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(reviewWindows(), names(1, 10) + names(13, 15));
    expectSheet(review(13), 1, true);
    expectSheet(review(14), 1, false);
    expectSheet(review(15), 2, false);
    expectEveryWindowNamedAfterItsPage();

    // Closing library pages under their own types hands nothing on; the waiting pages wait on.
    for (int n : {13, 14}) press(n, "RzBitBtn_close");
    EXPECT_EQ(scanrun::scanRunState().waitingCount(), 2);

    // Under type 2, once fewer than ten windows are open, each close opens a waiting page.
    dm->ScanType = QStringLiteral("2");
    for (int n : {15, 1, 2}) press(n, "RzBitBtn_close");
    EXPECT_EQ(reviewWindows(), names(3, 12));
    expectEveryWindowNamedAfterItsPage();
}

TEST_F(VendorRoad, NoPageIsStrandedWhenEveryWindowClosesUnderTheEpsonTypeAndTypeTwoScansAgain) {
    scanTwelveTypeTwoSheets();
    dm->ScanType = QStringLiteral("25");
    pressScan();
    ASSERT_EQ(reviewWindows(), names(1, 10) + names(13, 14));
    messages.clear();

    // Every window closes while the Epson type is chosen: as windows free up, the two waiting
    // pages take them, lowest first, each with its own image.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14}) press(n, "RzBitBtn_close");
    ASSERT_EQ(reviewWindows(), names(11, 12));
    for (int n : {11, 12})
        EXPECT_EQ(review(n)->ScanImageFile, dm->TempPath + QStringLiteral("qv%1.bmp").arg(n, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(scanrun::scanRunState().waitingCount(), 0);
    expectEveryWindowNamedAfterItsPage();

    // Back on type 2 a run of three sheets opens them at once: nothing waits behind a free window.
    dm->ScanType = QStringLiteral("2");
    sheets->sheets += 3;
    pressScan();
    EXPECT_EQ(reviewWindows(), names(11, 12) + names(15, 17));
    EXPECT_EQ(scanrun::scanRunState().waitingCount(), 0);
    expectEveryWindowNamedAfterItsPage();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("共扫描3张")))
        << messages.texts().join(QLatin1Char('|')).toStdString();
}
